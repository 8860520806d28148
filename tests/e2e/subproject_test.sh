#!/usr/bin/env bash
# Configures a parent project that adds this tree with add_subdirectory, and
# checks that the tree brings none of its own tests, tools, examples or
# benchmarks and no -Werror; then builds the parent and runs its one test.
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

run cmake -S "$parent" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
  -DTARNWICK_SOURCE_DIR="$source" "$@"

tests=$(cd "$work/build" && ctest -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ "$tests" = parent_host ] || fail "the parent's ctest -N lists: $(echo $tests)"
if grep -E -e '-Werror( |$)' "$work/build/build.ninja" >/dev/null; then fail "the tree builds with -Werror"; fi
for target in vexa-draw one_image tarnwick_bench tests_host; do
  if grep -E "^build [^:]*/$target(:| )" "$work/build/build.ninja" >/dev/null; then fail "the tree builds $target"; fi
done

run cmake --build "$work/build"
(cd "$work/build" && run ctest --output-on-failure)
