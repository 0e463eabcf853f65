#!/usr/bin/env bash
# kesp-batch against single runs of kesp: ROWS rows (default 1,000) of 30-year
# records made by the example generator, each in a folder of its own, run by
# kesp-batch; against the median wall time of one kesp run, started as a program,
# times ROWS over the processors. Both in new folders and in folders that hold
# the results of an earlier run. Also the batch's peak memory with all the
# processors' threads and with one, and a batch with --resume, which only checks
# the stamps. Needs kesp, kesp-batch and make_example built in BUILD_DIR
# (cmake --build build) and GNU time (/usr/bin/time).
#
#   bench/batch.sh [BUILD_DIR] [ROWS] [WORK_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
rows=${2:-1000}
work=${3:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
cores=$(nproc)

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The inputs: records of 30 years, starting in different years; the period is the
# 29 years after the first, as the generator's answers.txt asks.
echo "file,first_year,last_year,name" > table.csv
for ((i = 0; i < rows; i++)); do
    first=$((1900 + i % 80))
    mkdir -p "in/st$i"
    "$build/examples/make_example" "in/st$i" "$first" $((first + 29)) > /dev/null
    years=$(sed -n '2p;3p' "in/st$i/answers.txt" | tr -d '\r' | paste -sd,)
    echo "in/st$i/Indian.txt,$years,st$i" >> table.csv
done
sync

# One run of kesp in a new copy of a row's folder, and a second run there, over
# the results of the first: the medians of 51, after one not counted. Each waits
# for the disk to write what came before.
single() {
    sync
    local start=$EPOCHREALTIME
    "$build/kesp" < answers.txt > /dev/null
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}
: > new.txt
: > again.txt
for ((s = 0; s <= 51; s++)); do
    rm -rf single && cp -r "in/st$(((s * 7919) % rows))" single && cd single
    new=$(single)
    again=$(single)
    cd ..
    ((s > 0)) && echo "$new" >> new.txt && echo "$again" >> again.txt
done
oneNew=$(median < new.txt)
oneAgain=$(median < again.txt)

# The batch's wall seconds and peak memory (KB), after the disk has written what
# came before; the medians of 5, in a new folder each time and in the same again.
batch() {  # OUT ARGS...
    local out=$1
    shift
    sync
    /usr/bin/time -f '%e %M' -o time.txt "$build/kesp-batch" table.csv --out "$out" "$@" 2> batch-err.txt || true
    cat time.txt
}
: > batch-new.txt
: > batch-again.txt
: > batch-resumed.txt
for ((k = 0; k < 5; k++)); do
    read -r wall memory <<< "$(batch "out-new-$k")"
    echo "$wall" >> batch-new.txt
    read -r wall _ <<< "$(batch out-new-0)"
    echo "$wall" >> batch-again.txt
    read -r wall _ <<< "$(batch out-new-0 --resume)"
    echo "$wall" >> batch-resumed.txt
done
read -r one memoryOne <<< "$(batch out-one --jobs 1)"

expectedNew=$(awk -v m="$oneNew" -v n="$rows" -v c="$cores" 'BEGIN { printf "%.3f", m * n / c }')
expectedAgain=$(awk -v m="$oneAgain" -v n="$rows" -v c="$cores" 'BEGIN { printf "%.3f", m * n / c }')
new=$(median < batch-new.txt)
again=$(median < batch-again.txt)
echo "rows: $rows, processors: $cores, inputs in $work"
echo "one kesp run, new folder: $(ratio "$oneNew" 0.001) ms; x rows / processors: $expectedNew s"
echo "kesp-batch, new folders: $new s, $(ratio "$new" "$expectedNew") times that; peak memory $memory KB"
echo "one kesp run over its results: $(ratio "$oneAgain" 0.001) ms; x rows / processors: $expectedAgain s"
echo "kesp-batch over its results: $again s, $(ratio "$again" "$expectedAgain") times that"
echo "kesp-batch --resume, every row finished: $(median < batch-resumed.txt) s"
echo "kesp-batch --jobs 1, new folders: $one s; peak memory $memoryOne KB"
