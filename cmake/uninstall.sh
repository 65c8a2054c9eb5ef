#!/bin/sh
# make uninstall: removes the files that the last make install from the build put (CMake's
# install_manifest.txt), under the same DESTDIR and PREFIX, then the directories that that
# install made (install_directories.txt, see install.sh), each only when it is empty. No
# other file or directory is touched.
#   uninstall.sh <build directory> <prefix>
set -eu
build=$1
prefix=${2%/}
destdir=${DESTDIR-}
manifest=$build/install_manifest.txt
record=$build/install_directories.txt

if [ ! -f "$manifest" ] || [ ! -f "$record" ]; then
  echo "make uninstall: nothing to remove: no make install from $build is recorded there"
  exit 1
fi
installed_into=$(head -n 1 "$record")
if [ "$installed_into" != "DESTDIR=$destdir" ]; then
  installed_into=${installed_into#DESTDIR=}
  echo "make uninstall: the last make install from $build went to" \
    "${installed_into:-the system (no DESTDIR)}, not to ${destdir:-the system (no DESTDIR)};" \
    "run make uninstall with its DESTDIR"
  exit 1
fi
# CMake ends the manifest's last line without a line end.
while IFS= read -r file || [ -n "$file" ]; do
  case $file in
    "$prefix"/*) ;;
    *) echo "make uninstall: the last make install from $build put $file, outside PREFIX=$prefix;" \
         "run make uninstall with its PREFIX"
       exit 1 ;;
  esac
done < "$manifest"

while IFS= read -r file || [ -n "$file" ]; do
  if [ -f "$destdir$file" ] || [ -L "$destdir$file" ]; then
    echo "-- Removing: $destdir$file"
    rm -f -- "$destdir$file"
  fi
done < "$manifest"
# The deepest first, so that a directory emptied by the removal of its own is removed too.
sed 1d "$record" | LC_ALL=C sort -r | while IFS= read -r directory; do
  if [ -d "$destdir$directory" ] && [ -z "$(ls -A -- "$destdir$directory")" ]; then
    echo "-- Removing: $destdir$directory/"
    rmdir -- "$destdir$directory"
  fi
done
rm -f -- "$manifest" "$record"
