#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds, from its kept inputs; a crash input
# is left in fuzz/regressions/<target>/ to become a regression test.
set -euo pipefail
bin=$(cd "${1:-build-fuzz/fuzz}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
for target in line_reader field_splitter number_readers pictures record_check; do
  corpus=$(mktemp -d)
  cp -R "$here/regressions/$target/." "$corpus/" 2>/dev/null || true
  scratch=$(mktemp -d)
  echo "== $target for ${seconds}s"
  (cd "$scratch" && "$bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$here/regressions/$target/" "$corpus" 2>&1 | tail -n 3)
  rm -rf "$corpus" "$scratch"
done
