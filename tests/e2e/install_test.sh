#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds a host program outside
# the project against that prefix twice, through the CMake package and through
# pkg-config, and runs both: each loads the installed module and makes a
# renderer with it.
#
# usage: install_test.sh BUILD_DIR CONSUMER_SOURCE_DIR CXX_COMPILER [SANITIZERS]
# In a cross build TARNWICK_TARGET_RUNNER names the program that runs the
# target's programs (qemu-user); the target's dynamic loader then lists the
# libraries in place of ldd, told to through qemu's QEMU_SET_ENV.
set -euo pipefail

build=$1
consumer=$2
cxx=$3
sanitizers=${4:-}
flags=()
if [ -n "$sanitizers" ]; then flags=("-fsanitize=$sanitizers"); fi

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
runner=()
if [ -n "${TARNWICK_TARGET_RUNNER:-}" ]; then runner=("$TARNWICK_TARGET_RUNNER"); fi
libraries_of() {
  if ((${#runner[@]})); then QEMU_SET_ENV=LD_TRACE_LOADED_OBJECTS=1 "${runner[@]}" "$1"; else ldd "$1"; fi
}
uses_installed_library() {
  libraries_of "$1" | grep -F "libvexa10.so.10 => $prefix/" >/dev/null || {
    libraries_of "$1" >&2
    echo "$1 does not use the installed libvexa10" >&2
    exit 1
  }
}

run cmake --install "$build" --prefix "$prefix"

# Through the CMake package.
run cmake -S "$consumer" -B "$work/cmake-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="${flags[*]}"
run cmake --build "$work/cmake-build"
uses_installed_library "$work/cmake-build/consumer"
"${runner[@]}" "$work/cmake-build/consumer"

# Through pkg-config, looking nowhere but the prefix.
pc_file=$(find "$prefix" -name vexa10.pc -print -quit)
[ -n "$pc_file" ] || { echo "no vexa10.pc under $prefix" >&2; exit 1; }
export PKG_CONFIG_LIBDIR
PKG_CONFIG_LIBDIR=$(dirname "$pc_file")
unset PKG_CONFIG_PATH
read -r -a pc_flags < <(pkg-config --cflags --libs vexa10)
libdir=$(pkg-config --variable=libdir vexa10)
moduledir=$(pkg-config --variable=moduledir vexa10)
case "$(realpath "$moduledir")" in
  "$(realpath "$prefix")"/*) ;;
  *) echo "pkg-config gives the module directory $moduledir, outside $prefix" >&2; exit 1 ;;
esac
run "$cxx" "${flags[@]}" -o "$work/pc-consumer" "$consumer/consumer.cpp" "${pc_flags[@]}" \
  -DVEXA10_MODULE_DIR="\"$moduledir\"" -Wl,-rpath,"$(realpath "$libdir")"
uses_installed_library "$work/pc-consumer"
"${runner[@]}" "$work/pc-consumer"
