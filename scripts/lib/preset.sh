# Sourced by the scripts that build one preset and run what it built
# (scripts/bench, bench-threads, fuzz-ci, test-threads), from the top of the
# tree.

# build_preset PACKAGES PRESET [TARGET...]: installs what scripts/install-deps
# PACKAGES names and lacks, configures PRESET and builds it (or only the
# targets given), one job per CPU this process may use.
build_preset() {
  local packages=$1 preset=$2
  shift 2
  scripts/install-deps "${packages}"
  cmake --preset "${preset}" >/dev/null
  local targets=()
  for target in "$@"; do targets+=(--target "${target}"); done
  cmake --build --preset "${preset}" -j "$(nproc)" "${targets[@]+"${targets[@]}"}"
}

# take_readme_flag ARG...: readme=true when --readme is among the arguments,
# and the others, in order, in the array passed_on.
take_readme_flag() {
  readme=false
  passed_on=()
  for arg in "$@"; do
    if [[ "${arg}" == --readme ]]; then readme=true; else passed_on+=("${arg}"); fi
  done
}
