#!/usr/bin/env bash
# Times msh renaming 1,000 and 16,000 base files (best of three runs each) and prints both
# times and their ratio.
# The renaming must stay linear: 16 times the files may take at most 20 times as long.
#   bash bench/renamer_bench.sh [path/to/msh]
set -euo pipefail

msh=$(realpath "${1:-build/renamer/msh}")
[ -x "$msh" ] || { echo "msh not found at $msh (build it first, or give its path)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes count base files named month by month from January 1600 (mm_yyyy), each a few lines.
make_bases() {
  local dir=$1 count=$2 i
  mkdir -p "$dir"
  for ((i = 0; i < count; i++)); do
    printf -v name '%02d_%04d.kvb' $((i % 12 + 1)) $((1600 + i / 12))
    printf -- '------ 01-05-2001 10:00:00 XX01\r\nFILE.ZIP "%s" 1024 2:1/1 2:1/1\r\n' \
      "$name" >"$dir/$name"
  done
}

# Renames the bases of a fresh directory; prints the seconds the run took.
time_run() {
  local count=$1 dir="$work/run$1" start end code renamed
  make_bases "$dir/bases" "$count"
  sync
  start=$(date +%s%N)
  code=0
  (cd "$dir" && "$msh" bases >/dev/null) || code=$?
  end=$(date +%s%N)
  renamed=$(find "$dir/bases" -name '[0-9][0-9][0-9][0-9]_[0-9][0-9].kvb' | wc -l)
  if [ "$code" -ne 0 ] || [ "$renamed" -ne "$count" ]; then
    echo "msh failed on $count files: exit code $code, $renamed renamed" >&2
    exit 1
  fi
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# The best of three runs of each size, each in a fresh directory: one run is at the mercy of
# whatever else the machine is doing.
best_of_three() {
  local count=$1 best="" run t
  for run in 1 2 3; do
    t=$(time_run "$count")
    rm -rf "$work/run$count"
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%s' "$best"
}

small=$(best_of_three 1000)
large=$(best_of_three 16000)
ratio=$(awk -v s="$small" -v l="$large" 'BEGIN { printf "%.1f", l / s }')
echo "msh rename  1000 files: ${small} s"
echo "msh rename 16000 files: ${large} s"
echo "ratio 16000/1000: ${ratio} (limit 20)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 20) }' || { echo "renaming is not linear" >&2; exit 1; }
