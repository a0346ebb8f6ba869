#!/bin/sh
# Makes words.txt.gz, the spelling check's built-in word list, from
# Debian's wamerican-huge (SCOWL size 70). Only this script needs the
# package; the program embeds the committed list at build time.
#
#   apt-get install wamerican-huge && sh spelling/data/make-words.sh
#
# Kept: entries that begin with a lower-case letter (capitalized entries are
# names, which the check never questions), without the possessive "'s"
# forms (the check derives those), sorted byte-wise, one a line, compressed
# with gzip -9n so the bytes do not change from run to run. The package
# version the list was made from is written to VERSION beside it.
set -eu
here=$(dirname "$0")
src=/usr/share/dict/american-english-huge
version=$(dpkg-query -W -f '${Version}' wamerican-huge)
perl -CSD -ne 'chomp; print "$_\n" if /^\p{Ll}/ && !/\x27s\z/' "$src" |
  LC_ALL=C sort -u | gzip -9n > "$here/words.txt.gz"
lines=$(gzip -dc "$here/words.txt.gz" | wc -l)
printf 'wamerican-huge %s\n%s entries\n' "$version" "$lines" > "$here/VERSION"
