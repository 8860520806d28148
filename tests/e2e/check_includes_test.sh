#!/usr/bin/env bash
# scripts/check-includes passes on the tree, and fails, naming the file, on
# a copy of it with one include that runs upwards planted in a folder.
#   check_includes_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
check=${source_dir}/scripts/check-includes

"${check}" "${source_dir}" >/dev/null

scratch=$(mktemp -d)
trap 'rm -rf "${scratch}"' EXIT
# file to plant in | the include
plants=(
  'raster/row_bands.cpp|module/renderer.h'
  'raster/runs.h|mask/mask_cache.h'
  'mask/select_mask.cpp|raster/pixel_loops.h'
  'host/src/image.cpp|mask/mask_layout.h'
  'tests/support/call_log.cpp|module/renderer.h'
)
failures=0
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  header=${plant#*|}
  rm -rf "${scratch:?}"/*
  for folder in host mask raster module tools examples tests/support; do
    mkdir -p "${scratch}/$(dirname "${folder}")"
    cp -r "${source_dir}/${folder}" "${scratch}/${folder}"
  done
  echo "#include \"${header}\"" >>"${scratch}/${file}"
  if output=$("${check}" "${scratch}" 2>&1); then
    echo "FAIL: an include of ${header} in ${file} passed the check" >&2
    failures=$((failures + 1))
  elif ! grep -q "^${file}:" <<<"${output}"; then
    echo "FAIL: the check failed without naming ${file}:" >&2
    echo "${output}" >&2
    failures=$((failures + 1))
  fi
done
[ "${failures}" -eq 0 ] && echo "every planted upward include fails the check"
[ "${failures}" -eq 0 ]
