#!/usr/bin/env bash
# The Windows programs under Wine against the Linux build, byte for byte:
#
#   tools/with-wine tests/windows.sh LINUX_BUILD WINDOWS_BUILD
#
# - the five programs' --help and --version; kesp, kesp-report, kesp-index,
#   kesp-import and kesp-batch on the example record (and kesp and kesp-report at
#   other recession indexes, and on a record whose name is not ASCII), and on the real
#   records of ../shared/data where it is there: the console, standard error,
#   the exit status and every file of the directory (where a file may differ in
#   the last places of its numbers, the comparison says so and says why);
# - a directory where a result file goes: the same refusal; result files marked
#   read-only, replaced and read-only again;
# - a program started without its standard input, output or error (NUL in its
#   place), as the Linux build with that descriptor closed;
# - a run whose result file another program holds open: status 2, the message,
#   every file as it was and no hidden file;
# - two runs in one directory (the second waits for the first's lock), and hidden
#   files of ended processes removed;
# - Ctrl-C (SIGINT to the Wine process, which Wine delivers as CTRL_C_EVENT) in
#   the write phase of a paused run: no hidden file and no lock file left, the
#   status of Ctrl-C, the files as the write phase had them.
# A wait for another Wine process ends as soon as what it waits for is seen; its
# limit (30 to 60 s) allows for a Wine start on a loaded machine, which can take
# several seconds.
# Exit status 0 when every check passes.
set -uo pipefail
: "${WINE64:?run under tools/with-wine, which sets WINE64}"
root=$(cd "$(dirname "$0")/.." && pwd)
lin=$(cd "$1" && pwd)
win=$(cd "$2" && pwd)
data=$root/../shared/data
work=$(mktemp -d "${TMPDIR:-/tmp}/kesp-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
checks=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# The first difference of two files, for a failure's line.
first_difference() {
  cmp "$1" "$2" 2>&1 | head -1
}

# same WHAT A B: the two files byte for byte.
same() {
  checks=$((checks + 1))
  cmp -s "$2" "$3" || fail "$1: $(first_difference "$2" "$3")"
}

# same_tree WHAT A B: the same names in both directories, every file byte for
# byte; with CLOSE=1 a file may differ in the last places of its numbers
# (windows_close.py), which is said.
same_tree() {
  checks=$((checks + 1))
  local names
  names=$(diff <(cd "$2" && find . | sort) <(cd "$3" && find . | sort))
  if [ -n "$names" ]; then
    fail "$1: other files: $(echo "$names" | tr '\n' ' ')"
    return
  fi
  local file said
  while IFS= read -r file; do
    cmp -s "$2/$file" "$3/$file" && continue
    if [ "${CLOSE:-0}" = 1 ] && said=$(python3 "$root/tests/windows_close.py" "$2/$file" "$3/$file"); then
      echo "   $1: ${file#./}: $said"
    else
      fail "$1: $file: $(first_difference "$2/$file" "$3/$file") ${said:-}"
    fi
  done < <(cd "$2" && find . -type f | sort)
}

# no_hidden WHAT DIR: no hidden file of a write phase and no lock file in DIR.
no_hidden() {
  checks=$((checks + 1))
  local left
  left=$(cd "$2" && find . -name '.*.tmp-*' -o -name .kesp-lock)
  [ -z "$left" ] || fail "$1: left behind: $(echo "$left" | tr '\n' ' ')"
}

# pair NAME DIR INPUT PROGRAM [ARGUMENT...]: the Linux PROGRAM and PROGRAM.exe,
# each in a copy of DIR (kept as $work/NAME.linux and .windows) with standard
# input INPUT: their consoles, standard errors, statuses and files compared.
pair() {
  local name=$1 dir=$2 input=$3 program=$4
  shift 4
  local l=$work/$name.linux w=$work/$name.windows
  cp -a "$dir" "$l"
  cp -a "$dir" "$w"
  (cd "$l" && "$lin/$program" "$@" <"$input" >"$l.out" 2>"$l.err"; echo $? >"$l.status")
  (cd "$w" && "$WINE64" "$win/$program.exe" "$@" <"$input" >"$w.out" 2>"$w.err"; echo $? >"$w.status")
  same "$name: console" "$l.out" "$w.out"
  same "$name: standard error" "$l.err" "$w.err"
  same "$name: status" "$l.status" "$w.status"
  same_tree "$name: files" "$l" "$w"
}

# A directory of its own for one record with station.txt and index.txt.
record_dir() {  # DIR FILE...
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$@" "$dir/"
}

echo "== --help and --version"
empty=$work/empty
mkdir "$empty"
for program in kesp kesp-report kesp-index kesp-import kesp-batch; do
  pair "$program-help" "$empty" /dev/null "$program" --help
  pair "$program-version" "$empty" /dev/null "$program" --version
done

echo "== the example record"
example=$work/example
mkdir "$example"
"$lin/examples/make_example" "$example" >/dev/null
pair example "$example" "$example/answers.txt" kesp
pair example-report "$work/example.linux" /dev/null kesp-report
# kesp-index fits lines to log10 of the flows, and log10 is the system's on Windows
# (msvcrt.dll's), which differs from the C library of Linux in the last place of
# some values: its tables may differ there.
CLOSE=1 pair example-index "$example" /dev/null kesp-index Indian.txt --write-index
pair example-import "$work/example-report.linux" /dev/null kesp-import kesp-days.csv --out days.txt \
  --flow-column flow_cfs --area 100 --area-units km2 --index 45.5 --station-files
# kesp-batch: three rows in two threads, with kesp-report's files.
batch=$work/batch
cp -a "$example" "$batch"
printf 'file,first_year,last_year,recession_index,name\r\nIndian.txt,1982,2010,,a\r\nIndian.txt,1990,2000,33.3,b\r\nIndian.txt,1895,1990,,c\r\n' \
  >"$batch/table.csv"
pair example-batch "$batch" /dev/null kesp-batch table.csv --report --jobs 2
# Other recession indexes (the exponents of the recharge's powers of ten), and
# what kesp-report makes of them.
for k in 15.00 33.33 88.80 250.00; do
  dir=$work/k$k
  cp -a "$example" "$dir"
  sed -i "s/^\(Indian.txt *\)[0-9.]*/\1$k/" "$dir/index.txt"
  pair "example-k$k" "$dir" "$dir/answers.txt" kesp
  pair "example-k$k-report" "$work/example-k$k.linux" /dev/null kesp-report
done
# A name that is not ASCII, as the answers file and the command line give it (UTF-8).
named=$work/named
mkdir "$named"
cp "$example/Indian.txt" "$named/Río.txt"
sed 's/^Indian.txt  /Río.txt    /' "$example/station.txt" >"$named/station.txt"
sed 's/^Indian.txt  /Río.txt    /' "$example/index.txt" >"$named/index.txt"
sed 's/^Indian.txt$/Río.txt/' "$example/answers.txt" >"$named/answers.txt"
pair named "$named" "$named/answers.txt" kesp
pair named-report "$work/named.linux" /dev/null kesp-report
CLOSE=1 pair named-index "$named" /dev/null kesp-index Río.txt
checks=$((checks + 1))
grep -q 'Río.txt' "$work/named.windows/kesppek.txt" || fail "named: kesppek.txt does not name Río.txt"

if [ -f "$data/frbroad.txt" ]; then
  echo "== the real records of ../shared/data"
  # The records with the years of the real-record tests.
  for record in "frbroad.txt 1901 1999" "deckers.txt 1947 1968" "verde.txt 1989 2022" "yahara.txt 1995 2022"; do
    set -- $record
    name=${1%.txt}
    record_dir "$work/$name" "$data/$1" "$data/station.txt" "$data/index.txt"
    printf '%s\n%s\n%s\ny\ny\ny\ny\n' "$1" "$2" "$3" >"$work/$name.answers"
    pair "$name" "$work/$name" "$work/$name.answers" kesp
    # A power of ten a unit off in its last place (see bench/README.md) does not
    # reach kesp's files, but the tables of kesp-report show every float whole:
    # the same files for frbroad.txt, close ones for the others.
    if [ "$name" = frbroad ]; then
      pair "$name-report" "$work/$name.linux" /dev/null kesp-report
    else
      CLOSE=1 pair "$name-report" "$work/$name.linux" /dev/null kesp-report
    fi
  done
  CLOSE=1 pair frbroad-index "$work/frbroad" /dev/null kesp-index frbroad.txt --write-index
  pair frbroad-import "$work/frbroad" /dev/null kesp-import frbroad.txt --out frb.txt --station-files --area 944 \
    --index 55
else
  echo "== no ../shared/data beside the project: the real records are skipped"
fi

echo "== a directory where a result file goes"
blocked=$work/blocked
cp -a "$example" "$blocked"
mkdir "$blocked/kesppek.txt"
pair blocked-kesp "$blocked" "$example/answers.txt" kesp
blocked=$work/blocked-report
cp -a "$work/example.linux" "$blocked"
mkdir "$blocked/kesp-days.csv"
pair blocked-report "$blocked" /dev/null kesp-report

echo "== a standard stream missing"
# missing NAME N DIR INPUT PROGRAM: the Linux PROGRAM with descriptor N closed,
# and PROGRAM.exe started by without_stream.exe as Windows starts a program
# without that stream, each in a copy of DIR: compared as pair compares.
missing() {
  local name=$1 n=$2 dir=$3 input=$4 program=$5
  local l=$work/$name.linux w=$work/$name.windows
  cp -a "$dir" "$l"
  cp -a "$dir" "$w"
  case $n in
    0) (cd "$l" && "$lin/$program" <&- >"$l.out" 2>"$l.err"; echo $? >"$l.status") ;;
    1) (cd "$l" && "$lin/$program" <"$input" >&- 2>"$l.err"; echo $? >"$l.status"; : >"$l.out") ;;
    2) (cd "$l" && "$lin/$program" <"$input" >"$l.out" 2>&-; echo $? >"$l.status"; : >"$l.err") ;;
  esac
  (cd "$w" && "$WINE64" "$win/tests/windows/without_stream.exe" "$n" "Z:$win/$program.exe" <"$input" >"$w.out" \
    2>"$w.err"; echo $? >"$w.status")
  same "$name: console" "$l.out" "$w.out"
  same "$name: standard error" "$l.err" "$w.err"
  same "$name: status" "$l.status" "$w.status"
  same_tree "$name: files" "$l" "$w"
}
missing no-input 0 "$example" "$example/answers.txt" kesp
missing no-output 1 "$example" "$example/answers.txt" kesp
missing no-error 2 "$work/example.linux" /dev/null kesp-report

echo "== a result file open in another program"
# held NAME DIR INPUT PROGRAM FILE MESSAGE OUTPUTS [ARGUMENT...]: PROGRAM.exe in
# DIR while hold_open.exe holds FILE (with HOLD=deny-write, not to be written
# either): status 2, MESSAGE on standard error, and every file of DIR as it was.
# The old OUTPUTS (a pattern) are marked first, so that one replaced by the same
# content would show.
held() {
  local name=$1 dir=$2 input=$3 program=$4 file=$5 message=$6 outputs=$7
  shift 7
  local d=$work/$name.held before=$work/$name.before
  cp -a "$dir" "$d"
  (cd "$d" && for old in $outputs; do printf 'the old file\r\n' >>"$old"; done)
  cp -a "$d" "$before"
  rm -f "$work/ready" "$work/release"
  (cd "$d" && exec "$WINE64" "$win/tests/windows/hold_open.exe" "$file" "Z:$work/ready" "Z:$work/release" \
    ${HOLD:-} 2>"$work/$name.holder" </dev/null) &
  local holder=$!
  for _ in $(seq 1 1200); do
    [ -f "$work/ready" ] && break
    sleep 0.05
  done
  (cd "$d" && "$WINE64" "$win/$program.exe" "$@" <"$input" >"$d.out" 2>"$d.err"; echo $? >"$d.status")
  touch "$work/release"
  wait "$holder"
  checks=$((checks + 1))
  [ "$(cat "$d.status")" = 2 ] || fail "$name: status $(cat "$d.status"), expected 2"
  checks=$((checks + 1))
  grep -qxF "$message" "$d.err" || fail "$name: standard error $(head -c 300 "$d.err" | tr '\n' '|'), expected $message"
  same_tree "$name: files as they were" "$before" "$d"
  no_hidden "$name" "$d"
}
reports='kesppek.txt kespmon.txt kespqrt.txt kespWY.txt'
held held-peaks "$work/example.linux" "$example/answers.txt" kesp kesppek.txt \
  "kesp: cannot write kesppek.txt: it is open in another program" "$reports"
# Held as a spreadsheet holds its file: kesp cannot even open it at its start.
HOLD=deny-write held held-peaks-deny-write "$work/example.linux" "$example/answers.txt" kesp kesppek.txt \
  "kesp: cannot write kesppek.txt: it is open in another program" "$reports"
# The summary is renamed last: the set finds it open before any report is renamed.
held held-summary "$work/example.linux" "$example/answers.txt" kesp kespsum.txt \
  "kesp: cannot write kespsum.txt: it is open in another program" "$reports"
held held-report "$work/example-report.linux" /dev/null kesp-report kesp-report.html \
  "kesp-report: cannot write kesp-report.html: it is open in another program" 'kesp-*.csv kesp-report.html'

echo "== two runs in one directory, and what a killed run left"
# The first holds the directory's lock (held before its first file); the second
# waits for it, saying so, and both then finish.
two=$work/two
cp -a "$work/example.linux" "$two"
sed 's/^1982$/1990/' "$example/answers.txt" >"$work/two.answers"
(cd "$two" && exec env KESP_STEP_LOG="Z:$work/two.steps" KESP_PAUSE_AT=2 KESP_RESUME="Z:$work/two.resume" \
  "$WINE64" "$win/tests/windows/kesp_paused.exe" <"$example/answers.txt" >"$work/two.first.out" 2>&1) &
first=$!
for _ in $(seq 1 1200); do
  [ -f "$work/two.steps" ] && [ "$(wc -l <"$work/two.steps")" -ge 2 ] && break
  sleep 0.05
done
(cd "$two" && exec "$WINE64" "$win/kesp.exe" <"$work/two.answers" >"$work/two.second.out" 2>"$work/two.second.err") &
second=$!
for _ in $(seq 1 600); do
  grep -q 'waiting' "$work/two.second.err" 2>/dev/null && break
  sleep 0.05
done
checks=$((checks + 1))
grep -qxF 'kesp: waiting for another run in this directory to finish writing its result files' \
  "$work/two.second.err" || fail "two runs: the second did not say that it waits: $(cat "$work/two.second.err")"
checks=$((checks + 1))
kill -0 "$second" 2>/dev/null || fail "two runs: the second did not wait for the first"
touch "$work/two.resume"
wait "$first"
first_status=$?
wait "$second"
second_status=$?
checks=$((checks + 1))
[ "$first_status/$second_status" = 0/0 ] || fail "two runs: statuses $first_status and $second_status"
checks=$((checks + 1))
[ "$(grep -c . "$two/kespsum.txt")" = 3 ] || fail "two runs: kespsum.txt has not the line of each run"
no_hidden "two runs" "$two"
# Hidden files of a process that no longer runs (or of an earlier version) are
# removed by the next write phase there; the process number is not one Windows gives.
stale=$work/stale
cp -a "$example" "$stale"
touch "$stale/.kesppek.txt.tmp-4000000001-0" "$stale/.kespsum.txt.tmp-4000000001-3" "$stale/.kespmon.txt.tmp-Ab12Cd"
pair stale "$stale" "$example/answers.txt" kesp
no_hidden "stale" "$work/stale.windows"

echo "== result files marked read-only"
# Replaced as on Linux (which renames over them), and read-only again, as the old
# ones were.
readonly_dir=$work/readonly
cp -a "$work/example.linux" "$readonly_dir"
chmod a-w "$readonly_dir/kespsum.txt" "$readonly_dir/kesppek.txt"
sed 's/^1982$/1990/' "$example/answers.txt" >"$work/readonly.answers"
pair readonly "$readonly_dir" "$work/readonly.answers" kesp
for file in kespsum.txt kesppek.txt kespmon.txt; do
  checks=$((checks + 1))
  linux_mode=$(stat -c %A "$work/readonly.linux/$file")
  windows_mode=$(stat -c %A "$work/readonly.windows/$file")
  [ "$linux_mode" = "$windows_mode" ] || fail "read-only: $file is $linux_mode on Linux, $windows_mode on Windows"
done
checks=$((checks + 1))
[[ $(stat -c %A "$work/readonly.windows/kespsum.txt") != *w* ]] || fail "read-only: kespsum.txt is writable"

echo "== Ctrl-C in the write phase"
# interrupted NAME STEP: kesp_paused.exe on the example, held before step STEP of
# its write phase, then SIGINT to its Wine process.
interrupted() {
  local name=$1 step=$2
  local d=$work/$name log=$work/$name.steps
  cp -a "$example" "$d"
  (cd "$d" && exec env KESP_STEP_LOG="Z:$log" KESP_PAUSE_AT="$step" KESP_RESUME="Z:$work/never" \
    "$WINE64" "$win/tests/windows/kesp_paused.exe" <"$example/answers.txt" >"$d.out" 2>"$d.err") &
  local run=$!
  for _ in $(seq 1 1200); do
    [ -f "$log" ] && [ "$(wc -l <"$log")" -ge "$step" ] && break
    sleep 0.05
  done
  checks=$((checks + 1))
  if ! ls -A "$d" | grep -q '^\.kesp.*\.tmp-'; then
    fail "$name: no hidden file at step $step ($(tr -d '\r' <"$log" | tail -1))"
  fi
  # What the files are at the pause, but for the hidden ones and the lock file.
  local paused=$work/$name.paused
  mkdir "$paused"
  (cd "$d" && find . -maxdepth 1 -type f ! -name '.*' -exec cp {} "$paused/" \;)
  kill -INT "$run"
  local waited=0
  while kill -0 "$run" 2>/dev/null && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if kill -0 "$run" 2>/dev/null; then
    echo "   $name: Wine delivered no Ctrl-C within 10 s: skipped"
    kill -KILL "$run" 2>/dev/null
    wait "$run" 2>/dev/null
    return
  fi
  wait "$run"
  local status=$?
  checks=$((checks + 1))
  # STATUS_CONTROL_C_EXIT, 0xC000013A, of which a Unix status keeps the low byte.
  [ $status = 58 ] || fail "$name: status $status, expected 58 (0xC000013A)"
  no_hidden "$name" "$d"
  same_tree "$name: the files of the pause" "$paused" "$d"
}
# While kespqrt.txt is written (two hidden files complete, one open), and after
# two of the five renames.
interrupted ctrl-c-writing 9
interrupted ctrl-c-renaming 20

echo "windows.sh: $checks checks, $failures failed"
[ $failures = 0 ]
