#!/usr/bin/env bash
# Configures a parent project that adds this tree with add_subdirectory, and
# checks that the tree brings none of its own tests, tools, examples or
# benchmarks and no -Werror; then builds the parent and runs its one test.
# Installs the parent: with TARNWICK_INSTALL on (its default) the install
# holds the library, its headers, the module and both package files beside
# the parent's program; with it off, the parent's program alone. Then the
# same parent adds the tree with FetchContent, and its install must hold
# the same.
#
# usage: subproject_test.sh SOURCE_DIR PARENT_DIR CXX_COMPILER [CMAKE_ARGUMENTS...]
# (a cross build passes its toolchain file and target there)
set -euo pipefail

source=$1
parent=$2
cxx=$3
shift 3

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa10-subproject.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}
run() {
  if ! "$@" >"$work/step.log" 2>&1; then
    cat "$work/step.log" >&2
    fail "failed: $*"
  fi
}

configure() {  # BUILD_DIR [CMAKE_ARGUMENTS...]
  local build_dir=$1
  shift
  run cmake -S "$parent" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
    -DTARNWICK_SOURCE_DIR="$source" "${arguments[@]}" "$@"
}
arguments=("$@")
# The files of an install, relative to its prefix, each on a line.
installed() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | sort); }
expect_tree_installed() {  # PREFIX HOW
  local files
  files=$(installed "$1")
  for pattern in 'bin/parent_host' 'lib[^/]*/libvexa10\.so\.10$' 'lib[^/]*/vexa10/modules/tarnwick10\.vxm$' \
    'lib[^/]*/cmake/vexa10/vexa10-config\.cmake$' 'lib[^/]*/cmake/vexa10/vexa10-targets\.cmake$' \
    'lib[^/]*/pkgconfig/vexa10\.pc$' 'include/vexa/vexa\.h$' 'share/doc/vexa10/LICENSE$'; do
    grep -E "^$pattern" <<<"$files" >/dev/null || fail "$2: the install lacks $pattern; it holds: $(echo $files)"
  done
}

configure "$work/build"

tests=$(cd "$work/build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ "$tests" = parent_host ] || fail "the parent's ctest -N lists: $(echo $tests)"
if grep -E -e '-Werror( |$)' "$work/build/build.ninja" >/dev/null; then fail "the tree builds with -Werror"; fi
for target in vexa-draw one_image tarnwick_bench tests_host; do
  if grep -E "^build [^:]*/$target(:| )" "$work/build/build.ninja" >/dev/null; then fail "the tree builds $target"; fi
done

run cmake --build "$work/build"
(cd "$work/build" && run ctest --output-on-failure)

run cmake --install "$work/build" --prefix "$work/installed"
expect_tree_installed "$work/installed" "add_subdirectory"

configure "$work/build" -DTARNWICK_INSTALL=OFF
run cmake --build "$work/build"
run cmake --install "$work/build" --prefix "$work/parent-only"
[ "$(installed "$work/parent-only")" = bin/parent_host ] ||
  fail "with TARNWICK_INSTALL off the install holds: $(installed "$work/parent-only" | tr '\n' ' ')"

configure "$work/fetched" -DPARENT_USES_FETCHCONTENT=ON
run cmake --build "$work/fetched"
(cd "$work/fetched" && run ctest --output-on-failure)
run cmake --install "$work/fetched" --prefix "$work/fetched-installed"
expect_tree_installed "$work/fetched-installed" "FetchContent"
