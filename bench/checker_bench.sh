#!/usr/bin/env bash
# Times vettrix /A over a valid corpus of 100,000 and 1,000,000 lines in 12 base files, with
# its output going to a file, against wc -l over the same files, and prints the ratio and the
# peak memory of vettrix. Targets: within 8 times wc -l, under 8 MiB whatever the size.
# Then the area case: vettrix /A --files over one area of eight files of 256 MiB and a base
# recording exactly them, in the page cache, against one cat of the same files to /dev/null, on
# all processors and on one. Targets: below 1.0 times cat on all, within 1.15 on one, under
# 8 MiB.
#   bash bench/checker_bench.sh [path/to/vettrix]
# Exits 1 when a run fails or logs a fault, 2 when a target is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
vettrix=$(realpath "${1:-build/checker/vettrix}")
[ -x "$vettrix" ] || { echo "vettrix not found at $vettrix (build it first, or give its path)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The peak memory of a command must be taken from a small parent: a child forked from a big
# one (python, say) starts with the parent's resident size as its own peak. This one runs a
# command a few times in a directory, standard output to a file, and prints the best wall
# time in seconds, the peak resident size in KiB and the last exit code.
cat >"$work/measure.cpp" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// measure RUNS OUTPUT DIRECTORY COMMAND [ARGUMENT...]
int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const int runs = atoi(argv[1]);
  double best = 1e30;
  long peak = 0;
  int code = 0;
  for (int run = 0; run < runs; ++run) {
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
      const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || chdir(argv[3]) != 0 || dup2(out, 1) < 0) _exit(126);
      execvp(argv[4], argv + 4);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) return 2;
    clock_gettime(CLOCK_MONOTONIC, &end);
    const double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    if (seconds < best) best = seconds;
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  printf("%.4f %ld %d\n", best, peak, code);
  return 0;
}
EOF
"${CXX:-c++}" -O2 -o "$work/measure" "$work/measure.cpp"

status=0
for lines in 100000 1000000; do
  dir="$work/corpus$lines"
  python3 "$here/make_corpus.py" "$dir" "$lines" 12
  bases=("$dir"/bases/*.kvb)
  cat "${bases[@]}" >/dev/null  # both timings start from a warm page cache

  read -r wc_time _ _ < <("$work/measure" 5 "$work/wc.out" "$dir" wc -l "${bases[@]}")
  read -r v_time v_peak v_code < <("$work/measure" 5 "$work/vettrix.out" "$dir" "$vettrix" /A)

  counted=$(awk 'END { print $1 }' "$work/wc.out")
  if [ "$v_code" -ne 0 ] || [ -e "$dir/vettrix.log" ] || [ "$counted" -ne "$lines" ]; then
    echo "vettrix failed on $lines lines: exit code $v_code," \
      "check log $([ -e "$dir/vettrix.log" ] && echo written || echo absent)" >&2
    exit 1
  fi
  ratio=$(awk -v v="$v_time" -v w="$wc_time" 'BEGIN { printf "%.1f", v / w }')
  peak_mib=$(awk -v k="$v_peak" 'BEGIN { printf "%.2f", k / 1024 }')
  bytes=$(cat "${bases[@]}" | wc -c)
  echo "$lines lines ($bytes bytes) in 12 base files, best of 5:"
  echo "  wc -l       ${wc_time} s"
  echo "  vettrix /A  ${v_time} s, $(wc -c <"$work/vettrix.out") bytes of output to a file"
  echo "  ratio ${ratio} (target 8)   peak memory ${peak_mib} MiB (target under 8)"
  awk -v r="$ratio" 'BEGIN { exit !(r <= 8) }' || { echo "  slower than the target" >&2; status=2; }
  awk -v m="$peak_mib" 'BEGIN { exit !(m < 8) }' || { echo "  more memory than the target" >&2; status=2; }
  rm -rf "$dir"
done

# The area case.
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
echo "the area case: $bytes bytes in 8 files of one area, one base, best of 5:"
for where in "all processors" "one processor"; do
  pin=()
  limit=1.0
  if [ "$where" = "one processor" ]; then
    pin=(taskset -c 0)
    limit=1.15
  fi
  read -r cat_time _ _ < <("$work/measure" 5 /dev/null "$dir" "${pin[@]}" cat "${files[@]}")
  read -r v_time v_peak v_code < <("$work/measure" 5 "$work/vettrix.out" "$dir" "${pin[@]}" \
    "$vettrix" /A --files --areas=fido.cfg)
  if [ "$v_code" -ne 0 ] || [ -e "$dir/vettrix.log" ]; then
    echo "vettrix --files failed: exit code $v_code," \
      "check log $([ -e "$dir/vettrix.log" ] && echo written || echo absent)" >&2
    exit 1
  fi
  ratio=$(awk -v v="$v_time" -v c="$cat_time" 'BEGIN { printf "%.2f", v / c }')
  peak_mib=$(awk -v k="$v_peak" 'BEGIN { printf "%.2f", k / 1024 }')
  echo "  $where:"
  echo "    cat >/dev/null            ${cat_time} s"
  echo "    vettrix /A --files        ${v_time} s"
  echo "    ratio ${ratio} (target below $limit)   peak memory ${peak_mib} MiB (target under 8)"
  if [ "$where" = "all processors" ]; then
    awk -v r="$ratio" 'BEGIN { exit !(r < 1.0) }' || { echo "    slower than the target" >&2; status=2; }
  else
    awk -v r="$ratio" 'BEGIN { exit !(r <= 1.15) }' || { echo "    slower than the target" >&2; status=2; }
  fi
  awk -v m="$peak_mib" 'BEGIN { exit !(m < 8) }' || { echo "    more memory than the target" >&2; status=2; }
done
rm -rf "$dir"
exit $status
