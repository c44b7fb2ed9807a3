#!/usr/bin/env bash
# What a distribution checks before it takes the game: makes the .deb of a build folder and runs lintian
# on it (an error fails), and validates the AppStream file as a software centre would (pedantic, offline).
#   packaging/validate.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: packaging/validate.sh BUILD_DIR}" && pwd)"
for tool in lintian appstreamcli cpack; do
  command -v "$tool" >/dev/null || { echo "packaging/validate.sh: no $tool (tools/deps.sh test installs it)" >&2; exit 1; }
done
appstreamcli validate --pedantic --no-net "$build"/packaging/*.metainfo.xml
cd "$build"
rm -f panipuri_*.deb
cpack -G DEB >/dev/null
deb="$(ls panipuri_*.deb)"
# lintian as root says so on stderr; its findings go to stdout.
lintian --fail-on error --info --display-experimental --pedantic "$deb"
echo "packaging/validate.sh: $deb and its AppStream file pass"
