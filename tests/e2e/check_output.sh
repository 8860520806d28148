#!/usr/bin/env bash
# Runs a program and compares what it prints with a file of expected output;
# on a difference shows both. Fails too when the program fails.
#
# usage: check_output.sh EXPECTED PROGRAM [ARGUMENTS...]
set -euo pipefail

expected=$1
shift
actual=$(mktemp "${TMPDIR:-/tmp}/vexa10-output.XXXXXX")
trap 'rm -f "$actual"' EXIT
if ! "$@" >"$actual"; then
  echo "failed: $*" >&2
  exit 1
fi
if ! diff -u "$expected" "$actual" >&2; then
  echo "$* does not print what $expected holds" >&2
  exit 1
fi
