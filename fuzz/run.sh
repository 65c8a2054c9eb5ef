#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds, from its kept inputs; a crash input
# is left in fuzz/regressions/<target>/ to become a regression test.
set -euo pipefail
bin=$(cd "${1:-build-fuzz/fuzz}" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
# Archives to start the description member's fuzzing from, made here by Debian's tools (zip,
# bsdtar of libarchive-tools) rather than kept as binary files; without the tools it starts
# from its kept inputs alone.
archive_seeds() {
  local into=$1 work
  work=$(mktemp -d)
  (cd "$work" && printf 'Best tool v1.0\r\n for "sysops" \260\261\r\n\032' > FILE_ID.DIZ &&
    printf 'Sdi text' > DESC.SDI && printf 'MZ tool' > tool.exe &&
    zip -q "$into/seed.zip" tool.exe FILE_ID.DIZ &&
    zip -q -0 "$into/seed-stored.zip" DESC.SDI FILE_ID.DIZ &&
    bsdtar --format 7zip -cf "$into/seed.7z" tool.exe FILE_ID.DIZ &&
    bsdtar -cf "$into/seed.tar" tool.exe FILE_ID.DIZ &&
    bsdtar -czf "$into/seed.tgz" DESC.SDI &&
    bsdtar -cjf "$into/seed.tar.bz2" FILE_ID.DIZ &&
    bsdtar -cJf "$into/seed.tar.xz" FILE_ID.DIZ) >/dev/null 2>&1 ||
    echo "(zip or bsdtar missing: no archive seeds)"
  rm -rf "$work"
}

targets="line_reader field_splitter number_readers pictures record_check"
[ -x "$bin/fuzz_description_member" ] && targets="$targets description_member"
for target in $targets; do
  corpus=$(mktemp -d)
  cp -R "$here/regressions/$target/." "$corpus/" 2>/dev/null || true
  [ "$target" = description_member ] && archive_seeds "$corpus"
  scratch=$(mktemp -d)
  echo "== $target for ${seconds}s"
  (cd "$scratch" && "$bin/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$here/regressions/$target/" "$corpus" 2>&1 | tail -n 3)
  rm -rf "$corpus" "$scratch"
done
