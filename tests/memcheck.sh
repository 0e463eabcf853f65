#!/bin/sh
# Whole runs of kesp and kesp-report under valgrind's memcheck, which finds a read
# of memory never written: the example, and a record with gaps read over periods
# before, across and after them. The programs are built without -static here, so
# that memcheck sees every allocation. Skipped (77) without valgrind.
valgrind=$1 kesp=$2 report=$3 generator=$4
command -v "$valgrind" >/dev/null 2>&1 || { echo "no valgrind: skipped"; exit 77; }
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
check() {  # what, then the command; its own status is not checked, memcheck's is
  what=$1; shift
  if ! "$valgrind" -q --error-exitcode=99 --exit-on-first-error=yes "$@" >/dev/null 2>"$dir/memcheck.log"; then
    [ $? -eq 99 ] && { echo "memcheck found an error in $what:"; cat "$dir/memcheck.log"; exit 1; }
  fi
  return 0
}
"$generator" "$dir" >/dev/null || exit 1
cd "$dir" || exit 1
check "the example" "$kesp" < answers.txt
check "kesp-report on the example" "$report"
# The days of April 1985 taken out of the record.
grep -v '1985-04-' Indian.txt > gaps.txt && mv gaps.txt Indian.txt
for years in "1982 1984" "1984 1986" "1986 1990"; do
  set -- $years
  printf 'Indian.txt\n%s\n%s\ny\ny\ny\n\n' "$1" "$2" > answers.txt
  check "a record with a gap, $1-$2" "$kesp" < answers.txt
done
echo "memcheck: no error"
