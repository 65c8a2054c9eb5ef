#!/bin/sh
# What a sysop who only wants the tools builds: the project configured without its tests, and
# with GoogleTest out of reach, builds and installs the programs, their manual pages, the
# package's documentation (its changelog signed by the maintainer named), the guide and the
# examples, and no file of the build ever read a header of GoogleTest.
#   build_without_googletest.sh <source directory> <cmake>
set -eu
source=$1
cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

maintainer='Jane Sysop <jane@fido.example.net>'
"$cmake" -S "$source" -B "$work/build" --no-warn-unused-cli -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DKV_MAINTAINER="$maintainer" >/dev/null
"$cmake" --build "$work/build" -j 4 >/dev/null
DESTDIR="$work/stage" "$cmake" --install "$work/build" >/dev/null

# The compiler's own list of the headers each object was built from.
read_gtest=$(find "$work/build" -name '*.o.d' -exec grep -l 'include/gtest/' {} + || true)
if [ -n "$read_gtest" ]; then
  echo "built from GoogleTest's headers:"; echo "$read_gtest"; exit 1
fi
if [ -n "$(find "$work/build" -name '*_test' -type f)" ]; then
  echo "test programs were built:"; find "$work/build" -name '*_test' -type f; exit 1
fi

cd "$work/stage"
find . -type f | sort > "$work/installed"
{
  echo ./usr/bin/msh
  echo ./usr/bin/vettrix
  echo ./usr/share/doc/kavoria-tools/changelog.gz
  echo ./usr/share/doc/kavoria-tools/copyright
  echo ./usr/share/doc/kavoria-tools/GUIDE.md
  # The example units are installed made from their templates (name.service.in).
  (cd "$source/examples" && find . -type f | sed 's#^\./#./usr/share/doc/kavoria-tools/examples/#; s#\.in$##')
  echo ./usr/share/man/man1/msh.1.gz
  echo ./usr/share/man/man1/vettrix.1.gz
} | sort > "$work/expected"
if ! diff -u "$work/expected" "$work/installed"; then
  echo "installed files differ from what was expected"; exit 1
fi
./usr/bin/vettrix --version | head -1 | grep -qx 'vettrix 2.10'
signed=$(gzip -dc ./usr/share/doc/kavoria-tools/changelog.gz | grep '^ -- ')
if [ "$(printf '%s\n' "$signed" | grep -vc "^ -- $maintainer  ")" != 0 ]; then
  echo "the changelog is not signed by $maintainer:"; echo "$signed"; exit 1
fi
./usr/bin/msh --version | head -1 | grep -qx 'msh 2.10'
echo "built and installed without GoogleTest: $(wc -l < "$work/installed") files"
