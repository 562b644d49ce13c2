#!/bin/sh
# Checks the version resource of vtcollect.exe (its Properties, Details in
# the Explorer): the file and product versions, as numbers and as texts, are
# the project version; the product is vtcollect; the copyright is that of
# LICENSE. Each fault is printed; the status is 1 when there is one.
# Run with: sh version_resource.sh EXE VERSION LICENSE
set -eu
exe=$1
version=$2
licence=$3
failed=0
fault() {
  echo "$exe: $*"
  failed=1
}

# The texts of the resource are UTF-16: each name is followed by its value.
texts=$(strings -a -el -n 1 "$exe")
value_of() { printf '%s\n' "$texts" | sed -n "/^$1\$/{n;p;q}"; }
holder=$(sed -n 's/^Copyright (c) \([0-9][0-9]* .*\)$/\1/p' "$licence" | head -n 1)
[ -n "$holder" ] || fault "no line 'Copyright (c) YEAR HOLDER' in $licence"
for expected in "FileVersion=$version" "ProductVersion=$version" "ProductName=vtcollect" \
                "LegalCopyright=Copyright (C) $holder, MIT License" "OriginalFilename=vtcollect.exe"; do
  name=${expected%%=*}
  actual=$(value_of "$name")
  [ "$actual" = "${expected#*=}" ] || fault "$name is '$actual', not '${expected#*=}'"
done
[ -n "$(value_of FileDescription)" ] || fault "no FileDescription"

# The numbers (VS_FIXEDFILEINFO, after its signature FEEF04BD): the file and
# the product version as major.minor.patch.0, each a 32-bit pair of 16-bit
# halves, the high half first in the version and last in the bytes.
at=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$exe" | head -n 1 | cut -d: -f1)
if [ -z "$at" ]; then
  fault "no VS_FIXEDFILEINFO"
else
  set -- $(od -An -tu2 -j $((at + 8)) -N 16 "$exe")
  file_version="$2.$1.$4.$3"
  product_version="$6.$5.$8.$7"
  [ "$file_version" = "$version.0" ] || fault "the file version number is $file_version, not $version.0"
  [ "$product_version" = "$version.0" ] ||
    fault "the product version number is $product_version, not $version.0"
fi
exit $failed
