#!/bin/sh
# Installs the build into a temporary prefix, as the README's install step
# does, gives it a site's quorvin.ini beside the program, and prints the
# demo's certificate with the installed files from another folder.
#   install_prints_certificate.sh BUILD_DIR CHILD
set -eu
build=$1
child=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/tessaly"
test -f "$prefix/share/tessaly/tsl_Language.dat"
test -f "$prefix/share/tessaly/reports/rt_Certificate.rpt"
cp "$child" "$prefix/bin/"
printf '[TSL]\nLanguage=deutsch\n' > "$prefix/bin/quorvin.ini"
mkdir "$tmp/elsewhere" "$tmp/config"
cd "$tmp/elsewhere"
export QUORVIN_CONFIG_DIR="$tmp/config" ODBCINI="$tmp/odbc.ini" QT_QPA_PLATFORM=offscreen
"$prefix/bin/tessaly-db" create --sqlite "$tmp/lab.db" --demo --dsn Lab --odbcini "$tmp/odbc.ini" >/dev/null
out=$("$prefix/bin/$(basename "$child")" Lab "$tmp/certificate.pdf")
echo "$out"
echo "$out" | grep -qx "language $prefix/share/tessaly/tsl_Language.dat"
echo "$out" | grep -qx "language deutsch: Hinweis"
echo "$out" | grep -qx "report $prefix/share/tessaly/reports/rt_Certificate.rpt"
head -c 5 "$tmp/certificate.pdf" | grep -q '%PDF-'
# The site's file is read, never written.
test "$(cat "$prefix/bin/quorvin.ini")" = "$(printf '[TSL]\nLanguage=deutsch')"
echo "printed from the installed files"
