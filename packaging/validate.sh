#!/usr/bin/env bash
# What a distribution checks before it takes the game: makes the .deb of a build folder, runs lintian on it
# (an error fails), and validates the package's own AppStream file as a software centre would (pedantic,
# offline) and its launcher entry.   packaging/validate.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: packaging/validate.sh BUILD_DIR}" && pwd)"
for tool in lintian appstreamcli desktop-file-validate cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "packaging/validate.sh: no $tool (tools/deps.sh test installs it)" >&2; exit 1; }
done
cd "$build"
rm -f panipuri_*.deb
cpack -G DEB >/dev/null
deb="$(ls panipuri_*.deb)"
# lintian as root says so on stderr; its findings go to stdout.
lintian --fail-on error --info --pedantic "$deb"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
shopt -s nullglob
metainfo=("$unpacked"/usr/share/metainfo/*.metainfo.xml)
launchers=("$unpacked"/usr/share/applications/*.desktop)
if ((${#metainfo[@]} != 1 || ${#launchers[@]} != 1)); then
  echo "packaging/validate.sh: the package must hold one AppStream file and one launcher entry" >&2
  exit 1
fi
appstreamcli validate --pedantic --no-net "${metainfo[0]}"
desktop-file-validate "${launchers[0]}"
echo "packaging/validate.sh: $deb, its AppStream file and its launcher entry pass"
