#!/bin/sh
# make install: cmake --install of the build, into DESTDIR when it is set. First the same
# install into a scratch directory shows which directories it makes; those of them that are
# not there yet are written to install_directories.txt in the build, beside CMake's
# install_manifest.txt of the files, so that make uninstall removes them again (when they are
# empty) and no directory that was there before.
#   install.sh <build directory>
set -eu
build=$1
destdir=${DESTDIR-}
record=$build/install_directories.txt
preview=$build/install-preview
rm -rf "$preview"
DESTDIR=$preview cmake --install "$build" >/dev/null

# The record's first line is the DESTDIR it was made for; an earlier record for the same one
# keeps its directories, which the earlier install made. It is written before the install,
# so that what an install that fails half-way made is removed as well.
{
  if [ -f "$record" ] && [ "$(head -n 1 "$record")" = "DESTDIR=$destdir" ]; then
    sed 1d "$record"
  fi
  (cd "$preview" && find . -mindepth 1 -type d) | sed 's#^\.##' | while IFS= read -r directory; do
    [ -d "$destdir$directory" ] || printf '%s\n' "$directory"
  done
} > "$record.new"
{ printf 'DESTDIR=%s\n' "$destdir"; LC_ALL=C sort -u "$record.new"; } > "$record"
rm -rf "$preview" "$record.new"

cmake --install "$build"
