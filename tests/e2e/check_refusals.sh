#!/usr/bin/env bash
# Runs a host program with the host library refusing one request for storage,
# each of its requests in turn (VEXA_FAIL_ALLOCATIONS=N,1). Every run must
# either exit 0 having printed the picture that the last LINES lines of
# EXPECTED hold, or fail with a line on standard error: never a wrong picture
# reported as a whole one.
#
# The runs go on until N reaches the first request from which refusing every
# one (N,-1) no longer changes what the program prints: from there on the
# program asks for nothing it needs.
#
# usage: check_refusals.sh EXPECTED LINES PROGRAM [ARGUMENTS...]
set -euo pipefail

expected=$1
lines=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa10-refusals.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The first request the program can do without, and every one after it.
last=
for n in $(seq 0 2000); do
  if VEXA_FAIL_ALLOCATIONS="$n,-1" "$@" >"$work/out" 2>/dev/null && cmp -s "$work/out" "$expected"; then
    last=$n
    break
  fi
done
if [ -z "$last" ]; then
  echo "$* never printed what $expected holds with its requests for storage refused from some point on" >&2
  exit 1
fi

tail -n "$lines" "$expected" >"$work/picture"
wrong=0
for n in $(seq 0 "$last"); do
  code=0
  VEXA_FAIL_ALLOCATIONS="$n,1" "$@" >"$work/out" 2>"$work/err" || code=$?
  if [ "$code" -eq 0 ]; then
    if ! tail -n "$lines" "$work/out" | cmp -s - "$work/picture"; then
      echo "request $n refused: exit 0 with another picture:" >&2
      tail -n "$lines" "$work/out" | diff -u "$work/picture" - >&2 || true
      wrong=$((wrong + 1))
    fi
  elif [ ! -s "$work/err" ]; then
    echo "request $n refused: exit $code without a word on standard error" >&2
    wrong=$((wrong + 1))
  fi
done
echo "$((last + 1)) runs, each with one request for storage refused; $wrong wrong"
[ "$wrong" -eq 0 ]
