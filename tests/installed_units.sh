#!/bin/sh
# The example systemd units as make install puts them: each service starts the program where
# the install put it (PREFIX/bin; the package's /usr/bin), and systemd-analyze verify finds
# nothing to say of the units, run on copies that start the staged program instead. Where
# systemd-analyze is missing, that part is skipped (exit code 77), with its reason.
#   installed_units.sh <source directory> <build directory of its own>
set -eu
source=$1
build=$2
# The make test that runs this must not hand its own variables (BUILD, SANITIZE, ...) down.
unset MAKEFLAGS MFLAGS MAKELEVEL DESTDIR
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ulimit -f 200000  # 100 MB in blocks of 512: what an install runaway may write
fail() { echo "$*"; exit 1; }

prefix=/opt/kavoria
stage=$work/stage
make -C "$source" --no-print-directory BUILD="$build" JOBS=4 install PREFIX=$prefix \
  DESTDIR="$stage" >"$work/make.log" 2>&1 || { echo "make install failed:"; cat "$work/make.log"; exit 1; }
examples=$stage$prefix/share/doc/kavoria-tools/examples

# The services start the installed programs, the package's too (configured alone: the path
# is all that is looked at).
"${CMAKE:-cmake}" -S "$source" -B "$work/package" -DBUILD_TESTING=OFF -DKV_PACKAGE=ON >/dev/null
for unit in vettrix-check vettrix-repair; do
  for expected in "$examples/$unit.service $prefix/bin/vettrix" \
                  "$work/package/examples/$unit.service /usr/bin/vettrix"; do
    file=${expected% *}
    program=${expected#* }
    [ -f "$file" ] || fail "$file is missing"
    starts=$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$file")
    [ "$starts" = "$program" ] || fail "$file starts '$starts', not $program"
  done
done

if ! command -v systemd-analyze >/dev/null; then
  echo "skipped: systemd-analyze is missing (Debian package systemd); the units are not verified"
  exit 77
fi
# The copies start the staged program, and the manual page is looked for among the staged.
mkdir "$work/units"
for file in "$examples"/*.service "$examples"/*.timer; do
  sed "s#^ExecStart=$prefix/#ExecStart=$stage$prefix/#" "$file" > "$work/units/${file##*/}"
done
man=--man=yes
if ! command -v man >/dev/null; then
  echo "man is missing (Debian package man-db): Documentation= is not verified"
  man=--man=no
fi
cd "$work/units"
said=$(MANPATH=$stage$prefix/share/man systemd-analyze verify "$man" ./*.service ./*.timer 2>&1) ||
  fail "systemd-analyze verify failed: $said"
[ -z "$said" ] || fail "systemd-analyze verify warns: $said"
echo "systemd-analyze verify: $(ls | tr '\n' ' ')pass"
