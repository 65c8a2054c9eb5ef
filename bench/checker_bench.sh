#!/usr/bin/env bash
# Times vettrix /A over a corpus of 1,000,000 lines in 12 base files, with its output going to a
# file, against wc -l over the same files in the same run (the two in turn, each pair in
# shuffled order, medians of the pairs' ratios), and prints each ratio and the peak memory of
# vettrix: held to one processor, to two (beside it, two runs at once over half the bases each,
# what the two processors give at best), on all of them, and over the same corpus with one
# line in ten faulty (on one processor against the clean corpus, and on all); then on all
# processors over a tenth of the corpus, whose peak memory must be the same; then the area
# case (below).
#   bash bench/checker_bench.sh [path/to/vettrix]
# Targets: one processor within 4 times wc -l; two processors 1.8 times as fast as one; all
# processors within wc -l where there are 8 or more; faults on one processor within 1.5 times
# its clean time; peak memory under 4 MiB clean, under 6 MiB with faults.
# Exits 1 when a run fails or its check log is not what the corpus holds, 2 when a target is
# missed. RUNS (default 9) sets how many pairs each figure is the median of.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
vettrix=$(realpath "${1:-build/checker/vettrix}")
[ -x "$vettrix" ] || { echo "vettrix not found at $vettrix (build it first, or give its path)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset not found (util-linux)" >&2; exit 1; }
runs=${RUNS:-9}
processors=$(nproc)
# The one and two processors to hold runs to: the last this run may use, which the tests'
# runs held to one processor (the first) leave alone.
read -r one_cpu two_cpus < <(python3 -c 'import os; c = sorted(os.sched_getaffinity(0))
print(c[-1], ",".join(map(str, c[-2:])))')

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peak memory of a command must be taken from a small parent: a child forked from a big
# one (python, say) starts with the parent's resident size as its own peak. This one runs two
# commands in turn in a directory, standard output to a file each, the first of each pair
# changing from pair to pair, and prints the median wall times in seconds of both, the median
# of the pairs' ratios (second / first), the second's peak resident size in KiB over all its
# runs, and the last exit code of each. The first run of each is a warm-up, not counted.
cat >"$work/pair.cpp" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

struct Ran {
  double seconds;
  long peak;
  int code;
};

static Ran RunOnce(const char* output, const char* directory, char** command) {
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) exit(2);
  if (child == 0) {
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(directory) != 0 || dup2(out, 1) < 0) _exit(126);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) exit(2);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

static double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// pair RUNS DIRECTORY OUTPUT_A OUTPUT_B WORDS_OF_A A... B...
int main(int argc, char** argv) {
  if (argc < 8) return 2;
  const int runs = atoi(argv[1]);
  const int wordsOfA = atoi(argv[5]);
  if (runs < 1 || wordsOfA < 1 || 6 + wordsOfA >= argc) return 2;
  std::vector<char*> a(argv + 6, argv + 6 + wordsOfA), b(argv + 6 + wordsOfA, argv + argc);
  a.push_back(nullptr);
  b.push_back(nullptr);
  std::vector<double> timesA, timesB, ratios;
  long peak = 0;
  int codeA = 0, codeB = 0;
  srand(1999);
  for (int run = 0; run <= runs; ++run) {
    Ran ranA{}, ranB{};
    if (rand() % 2) {
      ranA = RunOnce(argv[3], argv[2], a.data());
      ranB = RunOnce(argv[4], argv[2], b.data());
    } else {
      ranB = RunOnce(argv[4], argv[2], b.data());
      ranA = RunOnce(argv[3], argv[2], a.data());
    }
    codeA = ranA.code;
    codeB = ranB.code;
    peak = std::max(peak, ranB.peak);
    if (run == 0) continue;
    timesA.push_back(ranA.seconds);
    timesB.push_back(ranB.seconds);
    ratios.push_back(ranB.seconds / ranA.seconds);
  }
  printf("%.4f %.4f %.3f %ld %d %d\n", Median(timesA), Median(timesB), Median(ratios), peak, codeA,
         codeB);
  return 0;
}
EOF
"${CXX:-c++}" -O2 -o "$work/pair" "$work/pair.cpp"

status=0
miss() {
  echo "  missed: $*" >&2
  status=2
}
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.2f", k / 1024 }'; }

# The corpus in directory $1: $2 lines, and --faults 0.1 when $3 is "faulty". Sets faults
# (the faulty lines written, 0 for a clean corpus) and bases.
make_corpus() {
  local made
  if [ "$3" = faulty ]; then
    made=$(python3 "$here/make_corpus.py" "$1" "$2" 12 --faults 0.1)
    faults=${made#faults }
  else
    python3 "$here/make_corpus.py" "$1" "$2" 12
    faults=0
  fi
  bases=("$1"/bases/*.kvb)
  cat "${bases[@]}" >/dev/null  # every timing starts from a warm page cache
}

# Checks that the last run over directory $1 found the $2 faults the corpus holds: exit code 0,
# no check log for none, and one entry a fault otherwise.
check_run() {
  local code=$3 entries=0
  [ -e "$1/vettrix.log" ] && entries=$(grep -c '#File: ' "$1/vettrix.log" || true)
  if [ "$code" -ne 0 ] || { [ "$2" -eq 0 ] && [ -e "$1/vettrix.log" ]; } || [ "$entries" -ne "$2" ]; then
    echo "vettrix failed over $1: exit code $code, $entries check log entries for $2 faults" >&2
    exit 1
  fi
}

# One figure: vettrix /A against wc -l over the corpus in $1 with $2 faults, on the processors
# $3 ("all" or a list for taskset); prints a row and sets ratio, seconds and peak.
figure() {
  local dir=$1 expected=$2 cpus=$3 label=$4 pin=()
  [ "$cpus" = all ] || pin=(taskset -c "$cpus")
  read -r wc_time seconds ratio peak _ code < <("$work/pair" "$runs" "$dir" "$work/wc.out" \
    "$work/vettrix.out" $((${#pin[@]} + 2 + ${#bases[@]})) "${pin[@]}" wc -l "${bases[@]}" "${pin[@]}" "$vettrix" /A)
  check_run "$dir" "$expected" "$code"
  printf '  %-34s %7.4f s   wc -l %7.4f s   ratio %5.2f   peak %s MiB\n' "$label" "$seconds" \
    "$wc_time" "$ratio" "$(mib "$peak")"
}

lines=1000000
clean="$work/clean" faulty="$work/faulty"
make_corpus "$clean" $lines clean
echo "$lines lines ($(cat "${bases[@]}" | wc -c) bytes) in 12 base files, $processors processors" \
  "(one: $one_cpu, two: $two_cpus), medians of $runs pairs against wc -l in the same run:"

figure "$clean" 0 "$one_cpu" "one processor"
at_most "$ratio" 4 || miss "one processor at $ratio times wc -l (target 4)"
at_most "$peak" 4095 || miss "peak memory $(mib "$peak") MiB (target under 4)"

if [ "$processors" -ge 2 ]; then
  figure "$clean" 0 "$two_cpus" "two processors"
  # One processor against two, paired in the same way.
  read -r _ _ share _ _ code < <("$work/pair" "$runs" "$clean" "$work/one.out" "$work/two.out" \
    5 taskset -c "$one_cpu" "$vettrix" /A taskset -c "$two_cpus" "$vettrix" /A)
  check_run "$clean" 0 "$code"
  speedup=$(awk -v s="$share" 'BEGIN { printf "%.2f", 1 / s }')
  echo "    two processors against one, paired: $share of the time, $speedup times as fast"
  at_most 1.8 "$speedup" || miss "two processors only $speedup times as fast as one (target 1.8)"
  at_most "$peak" 4095 || miss "peak memory $(mib "$peak") MiB (target under 4)"
  # What the two processors give at best at this hour: two runs at once, each held to one of
  # them over half the bases, against one run over all of them (the processors of a virtual
  # machine may share their host's cores with each other and with other machines).
  for half in 1 2; do
    mkdir -p "$work/half$half/bases"
    cp "$clean/kvra.ini" "$work/half$half/"
  done
  for n in "${!bases[@]}"; do
    ln "${bases[$n]}" "$work/half$((n % 2 + 1))/bases/"
  done
  cat >"$work/halves.sh" <<HALVES
(cd "$work/half1" && exec taskset -c ${two_cpus%,*} "$vettrix" /A >/dev/null) &
first=\$!
(cd "$work/half2" && exec taskset -c ${two_cpus#*,} "$vettrix" /A >/dev/null) &
second=\$!
wait \$first && wait \$second
HALVES
  read -r _ _ share _ _ code < <("$work/pair" "$runs" "$clean" "$work/one.out" "$work/two.out" \
    5 taskset -c "$one_cpu" "$vettrix" /A sh "$work/halves.sh")
  check_run "$work/half1" 0 "$code"
  check_run "$work/half2" 0 "$code"
  speedup=$(awk -v s="$share" 'BEGIN { printf "%.2f", 1 / s }')
  echo "    two runs at once over half the bases each, against one: $share of the time," \
    "$speedup times as fast (what the two processors give at best)"
  rm -rf "$work/half1" "$work/half2"
fi

figure "$clean" 0 all "all $processors processors"
if [ "$processors" -ge 8 ]; then
  at_most "$ratio" 1.0 || miss "all processors at $ratio times wc -l (target 1.0)"
fi
at_most "$peak" 4095 || miss "peak memory $(mib "$peak") MiB (target under 4)"

make_corpus "$faulty" $lines faulty
echo "the same with one line in ten faulty ($faults faults):"
figure "$faulty" "$faults" "$one_cpu" "one processor"
# The clean corpus checked from the same directory, through a configuration of its own; it
# leaves the check log alone.
printf 'BASEPATH "%s/bases"\r\n' "$clean" >"$faulty/clean.ini"
read -r _ _ cost _ _ code < <("$work/pair" "$runs" "$faulty" "$work/clean.out" "$work/faulty.out" \
  6 taskset -c "$one_cpu" "$vettrix" -C:clean.ini /A taskset -c "$one_cpu" "$vettrix" /A)
check_run "$faulty" "$faults" "$code"
echo "    faulty against clean on one processor, paired: $cost times the clean time"
at_most "$cost" 1.5 || miss "faults on one processor at $cost times the clean time (target 1.5)"
at_most "$peak" 6143 || miss "peak memory $(mib "$peak") MiB with faults (target under 6)"
figure "$faulty" "$faults" all "all $processors processors"
at_most "$peak" 6143 || miss "peak memory $(mib "$peak") MiB with faults (target under 6)"
rm -rf "$faulty"
rm -rf "$clean"

make_corpus "$work/small" $((lines / 10)) clean
echo "a tenth of it, $((lines / 10)) lines:"
figure "$work/small" 0 all "all $processors processors"
at_most "$peak" 4095 || miss "peak memory $(mib "$peak") MiB (target under 4)"
# The area case: vettrix /A --files over one area of eight files of 256 MiB and a base recording
# exactly them, in the page cache, against one cat of the same files to /dev/null, paired, on
# all processors and on one. Targets: below 1.0 times cat on all, within 1.15 on one, under
# 8 MiB.
dir="$work/areas"
mkdir -p "$dir/bases" "$dir/files/bench"
for n in 1 2 3 4 5 6 7 8; do
  head -c $((256 * 1024 * 1024)) /dev/urandom >"$dir/files/bench/file$n.bin"
done
printf 'FileArea BENCH %s\n' "$dir/files/bench" >"$dir/fido.cfg"
printf 'BASEPATH bases\r\n' >"$dir/kvra.ini"
python3 - "$dir" <<'PY'
import os, sys, zlib
root = sys.argv[1]
lines = ["------ 01-04-2026 10:00:00 XX10"]
for n in range(1, 9):
    name = "file%d.bin" % n
    crc = 0
    with open(os.path.join(root, "files/bench", name), "rb") as f:
        while piece := f.read(1 << 20):
            crc = zlib.crc32(piece, crc)
    size = os.path.getsize(os.path.join(root, "files/bench", name))
    lines.append('BENCH %s "A file of the bench" %d 2:345/6 2:345/7 %08x' % (name, size, crc))
with open(os.path.join(root, "bases/04_2026.kvb"), "w", newline="") as base:
    base.write("".join(line + "\r\n" for line in lines))
PY
files=("$dir"/files/bench/*.bin)
cat "${files[@]}" >/dev/null  # in the page cache
bytes=$(cat "${files[@]}" | wc -c)
echo "the area case: $bytes bytes in 8 files of one area, one base, medians of $runs pairs:"
for where in "all processors" "one processor"; do
  pin=()
  limit=1.0
  if [ "$where" = "one processor" ]; then
    pin=(taskset -c "$one_cpu")
    limit=1.15
  fi
  read -r cat_time v_time ratio v_peak _ v_code < <("$work/pair" "$runs" "$dir" /dev/null \
    "$work/vettrix.out" $((${#pin[@]} + 1 + ${#files[@]})) "${pin[@]}" cat "${files[@]}" \
    "${pin[@]}" "$vettrix" /A --files --areas=fido.cfg)
  if [ "$v_code" -ne 0 ] || [ -e "$dir/vettrix.log" ]; then
    echo "vettrix --files failed: exit code $v_code," \
      "check log $([ -e "$dir/vettrix.log" ] && echo written || echo absent)" >&2
    exit 1
  fi
  printf '  %-34s %7.4f s   cat %7.4f s   ratio %5.2f   peak %s MiB\n' "$where" "$v_time" \
    "$cat_time" "$ratio" "$(mib "$v_peak")"
  at_most "$ratio" "$limit" || miss "the area case on $where at $ratio times cat (target $limit)"
  at_most "$v_peak" 8191 || miss "the area case's peak memory $(mib "$v_peak") MiB (target under 8)"
done
rm -rf "$dir"
exit $status
