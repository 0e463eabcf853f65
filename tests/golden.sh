#!/bin/sh
# Compares the program with the golden cases beside the project; skipped (77)
# where they are absent.
python=$1 golden=$2 binary=$3
if [ ! -f "$golden/check.py" ]; then
  echo "no golden cases at $golden: skipped"
  exit 77
fi
"$python" "$golden/check.py" "$binary"
