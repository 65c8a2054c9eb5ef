#!/bin/sh
# make install then make uninstall, into a DESTDIR, leave it as it was: every file and every
# directory that the install made is removed, and nothing else (a file of another program in
# the same directories, a directory that was there before, empty or not, stays). A second
# install over the first changes nothing of that; an uninstall with another PREFIX or DESTDIR
# than the install's is refused with every file left.
#   install_uninstall.sh <source directory> <build directory of its own>
set -eu
source=$1
build=$2
# The make test that runs this must not hand its own variables (BUILD, SANITIZE, ...) down.
unset MAKEFLAGS MFLAGS MAKELEVEL DESTDIR
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ulimit -f 200000  # 100 MB in blocks of 512: what an install runaway may write

run_make() {
  make -C "$source" --no-print-directory BUILD="$build" JOBS=4 "$@" >"$work/make.log" 2>&1 || {
    echo "make $*: failed:"; cat "$work/make.log"; return 1
  }
}
listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }
fail() { echo "$*"; exit 1; }

# Into an empty DESTDIR: empty again after.
run_make install PREFIX=/usr/local DESTDIR="$work/empty"
[ -x "$work/empty/usr/local/bin/vettrix" ] || fail "make install put no /usr/local/bin/vettrix"
run_make uninstall PREFIX=/usr/local DESTDIR="$work/empty"
left=$(listing "$work/empty")
[ -z "$left" ] || fail "make uninstall left in an empty DESTDIR: $left"

# Into a DESTDIR that holds another program's files, twice, under another PREFIX.
other=$work/other
mkdir -p "$other/opt/kv/bin" "$other/opt/kv/share/man/man1" "$other/opt/kv/share/doc/mine"
echo mine > "$other/opt/kv/bin/mine"
echo mine > "$other/opt/kv/share/doc/mine/README"
listing "$other" > "$work/before"
run_make install PREFIX=/opt/kv DESTDIR="$other"
run_make install PREFIX=/opt/kv DESTDIR="$other"
[ -x "$other/opt/kv/bin/msh" ] || fail "make install PREFIX=/opt/kv put no /opt/kv/bin/msh"
listing "$other" > "$work/installed"

# An uninstall that names another PREFIX or DESTDIR than the install's removes nothing.
for wrong in "PREFIX=/usr/local DESTDIR=$other" "PREFIX=/opt/kv DESTDIR=$work/empty"; do
  # shellcheck disable=SC2086 # two words, of paths without blanks
  if make -C "$source" --no-print-directory BUILD="$build" uninstall $wrong >"$work/make.log" 2>&1; then
    fail "make uninstall $wrong succeeded after make install PREFIX=/opt/kv DESTDIR=$other"
  fi
  grep -q '^make uninstall: the last make install from ' "$work/make.log" ||
    fail "make uninstall $wrong did not say why it refused: $(cat "$work/make.log")"
  listing "$other" | diff -u "$work/installed" - ||
    fail "make uninstall $wrong changed the DESTDIR"
done

run_make uninstall PREFIX=/opt/kv DESTDIR="$other"
listing "$other" | diff -u "$work/before" - ||
  fail "make uninstall did not leave the DESTDIR as it was before make install"
[ "$(cat "$other/opt/kv/bin/mine")" = mine ] || fail "make uninstall changed another program's file"
echo "make install then make uninstall: the DESTDIR is as before" \
  "($(($(wc -l < "$work/installed") - $(wc -l < "$work/before"))) entries put and removed)"
