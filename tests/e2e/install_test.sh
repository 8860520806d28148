#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds the example host
# programs outside the project against that prefix twice, through the CMake
# package and through pkg-config, and runs each with its output compared to
# the expected one. Checks that the versions agree (header, soname, both
# packages), that the pkg-config flags hold nothing but paths and libraries,
# and, when the build has vexa-draw, that the installed program draws with the
# installed module and that its manual page covers its options.
#
# usage: install_test.sh BUILD_DIR EXAMPLES_DIR CXX_COMPILER [SANITIZERS]
# In a cross build TARNWICK_TARGET_RUNNER names the program that runs the
# target's programs (qemu-user); the target's dynamic loader then lists the
# libraries in place of ldd, told to through qemu's QEMU_SET_ENV.
set -euo pipefail

build=$1
examples=$2
cxx=$3
sanitizers=${4:-}
flags=()
if [ -n "$sanitizers" ]; then flags=("-fsanitize=$sanitizers"); fi
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa10-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
run() {
  if ! "$@" >"$work/step.log" 2>&1; then
    cat "$work/step.log" >&2
    echo "failed: $*" >&2
    exit 1
  fi
}
fail() {
  echo "$*" >&2
  exit 1
}
runner=()
if [ -n "${TARNWICK_TARGET_RUNNER:-}" ]; then runner=("$TARNWICK_TARGET_RUNNER"); fi
libraries_of() {
  if ((${#runner[@]})); then QEMU_SET_ENV=LD_TRACE_LOADED_OBJECTS=1 "${runner[@]}" "$1"; else ldd "$1"; fi
}
uses_installed_library() {
  libraries_of "$1" | grep -F "libvexa10.so.10 => $prefix/" >/dev/null || {
    libraries_of "$1" >&2
    fail "$1 does not use the installed libvexa10"
  }
}
example_names=()
for expected in "$examples"/expected/*.txt; do example_names+=("$(basename "$expected" .txt)"); done
[ ${#example_names[@]} -gt 0 ] || fail "no expected outputs in $examples/expected"
check_example() {
  uses_installed_library "$1"
  bash "$here/check_output.sh" "$examples/expected/$(basename "$1").txt" "${runner[@]}" "$1"
}

run cmake --install "$build" --prefix "$prefix"

# Through the CMake package.
run cmake -S "$examples" -B "$work/cmake-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="${flags[*]}"
run cmake --build "$work/cmake-build"
for name in "${example_names[@]}"; do check_example "$work/cmake-build/$name"; done

# Through pkg-config, looking nowhere but the prefix. The flags are paths and
# the library only: the C++ standard is the program's own choice.
pc_file=$(find "$prefix" -name vexa10.pc -print -quit)
[ -n "$pc_file" ] || fail "no vexa10.pc under $prefix"
export PKG_CONFIG_LIBDIR
PKG_CONFIG_LIBDIR=$(dirname "$pc_file")
unset PKG_CONFIG_PATH
read -r -a pc_flags < <(pkg-config --cflags --libs vexa10)
for flag in "${pc_flags[@]}"; do
  case "$flag" in
    -I* | -L* | -lvexa10) ;;
    *) fail "pkg-config gives $flag, which is neither a path nor the library" ;;
  esac
done
libdir=$(pkg-config --variable=libdir vexa10)
moduledir=$(pkg-config --variable=moduledir vexa10)
case "$(realpath "$moduledir")" in
  "$(realpath "$prefix")"/*) ;;
  *) fail "pkg-config gives the module directory $moduledir, outside $prefix" ;;
esac
mkdir "$work/pc-build"
for name in "${example_names[@]}"; do
  run "$cxx" -std=c++20 "${flags[@]}" -o "$work/pc-build/$name" "$examples/$name.cpp" "${pc_flags[@]}" \
    -DVEXA10_MODULE_DIR="\"$moduledir\"" -Wl,-rpath,"$(realpath "$libdir")"
  check_example "$work/pc-build/$name"
done

# One version: the header's, the installed library's own (VX_Version), the
# soname's, and both packages'.
printf '%s\n' '#include <cstdio>' '#include "vexa/vexa.h"' \
  'int main() { std::printf("%s %d %d\n", VEXA_VERSION_STRING, VEXA_VERSION, VX_Version()); }' >"$work/version.cpp"
run "$cxx" -std=c++20 "${flags[@]}" -o "$work/version" "$work/version.cpp" "${pc_flags[@]}" -Wl,-rpath,"$(realpath "$libdir")"
read -r version header_number library_number < <("${runner[@]}" "$work/version")
[ "$header_number" = "$library_number" ] ||
  fail "the installed library reports version $library_number (VX_Version), its header $header_number"
[ "$(pkg-config --modversion vexa10)" = "$version" ] ||
  fail "vexa10.pc gives version $(pkg-config --modversion vexa10), the header $version"
[ -f "$libdir/libvexa10.so.$version" ] || fail "no libvexa10.so.$version in $libdir"
soname=$("${READELF:-readelf}" -d "$libdir/libvexa10.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libvexa10.so.${version%%.*}" ] || fail "the library's soname is $soname, its version $version"
grep -F "set(PACKAGE_VERSION \"$version\")" "$(dirname "$(find "$prefix" -name vexa10-config-version.cmake)")"/vexa10-config-version.cmake >/dev/null ||
  fail "the CMake package's version is not $version"

# The installed vexa-draw, with its default module: the installed one.
if [ -x "$build/tools/vexa-draw" ]; then
  draw=$prefix/bin/vexa-draw
  [ -x "$draw" ] || fail "vexa-draw is not installed in $prefix/bin"
  uses_installed_library "$draw"
  (cd "$work" && run "${runner[@]}" "$draw" -o drawn.png)
  [ "$(head -c 8 "$work/drawn.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
    fail "the installed vexa-draw wrote no PNG file"
  page=$(find "$prefix" -path '*/man1/vexa-draw.1' -print -quit)
  [ -n "$page" ] || fail "no manual page vexa-draw.1 under $prefix"
  for option in $("${runner[@]}" "$draw" --help | grep -o -- '--[a-z]*' | sort -u); do
    grep -F -- "${option//-/\\-}" "$page" >/dev/null || fail "the manual page does not describe $option"
  done
fi
