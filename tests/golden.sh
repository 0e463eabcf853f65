#!/bin/sh
# Compares the program with the golden cases beside the project. Where they are
# absent the test is skipped (77), but it fails in CI (KESP_IN_CI or CI set), where
# they must be there.
python=$1 golden=$2 binary=$3
if [ ! -f "$golden/check.py" ]; then
  if [ -n "${KESP_IN_CI:-}${CI:-}" ]; then
    echo "no golden cases at $golden, and they are required in CI"
    exit 1
  fi
  echo "no golden cases at $golden: skipped"
  exit 77
fi
"$python" "$golden/check.py" "$binary"
