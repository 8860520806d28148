#!/usr/bin/env bash
# The objects of the SIMD level files (raster/pixel_loops_LEVEL.cpp, built
# with their level's flags) share no code: they define no weak or unique
# symbol, which the linker would keep one copy of for the whole module, so
# that a copy built for one level could run on a CPU without it.
#   check_level_objects.sh ARCHIVE LEVEL...    (NM from the environment)
set -euo pipefail
archive=$1
shift
nm_tool=${NM:-nm}

failures=0
for level in "$@"; do
  member="pixel_loops_${level}.cpp.o"
  if ! symbols=$("${nm_tool}" --defined-only "${archive}" 2>/dev/null | awk -v member="${member}:" '
      /:$/ { inside = ($0 == member); found = found || inside; next }
      inside && NF >= 2 { print }
      END { if (!found) exit 3 }'); then
    echo "FAIL: ${archive} holds no ${member}" >&2
    failures=$((failures + 1))
    continue
  fi
  # nm's types: W, w, V, v weak; u unique global.
  shared=$(awk '$(NF - 1) ~ /^[WwVvu]$/' <<<"${symbols}")
  if [ -n "${shared}" ]; then
    echo "FAIL: ${member} defines symbols the linker may share with other objects:" >&2
    echo "${shared}" >&2
    failures=$((failures + 1))
  else
    echo "${member}: $(wc -l <<<"${symbols}") symbols, none weak or unique"
  fi
done
[ "${failures}" -eq 0 ]
