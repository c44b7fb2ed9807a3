#!/usr/bin/env bash
# The installed program plays on its own: installs the build into a temporary prefix (DESTDIR), moves the
# build folder out of the way, and plays the autoplay headless with the installed program; its trace and
# summary must be the build's own.   install_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
away="$build.away-$$"
restore() {
  [[ -d "$away" ]] && mv "$away" "$build"
  rm -rf "$work"
}
trap restore EXIT
cd "$work"

"$build/desktop/panipuri" --headless --autoplay --no-jvm --trace "$work/built.jsonl" >"$work/built.summary"
DESTDIR="$work/root" cmake --install "$build" --prefix /opt/panipuri >/dev/null
mv "$build" "$away"
bin="$work/root/opt/panipuri/bin/panipuri"
for f in bin/panipuri share/applications/org.panipuri.PaniPuri.desktop \
         share/icons/hicolor/256x256/apps/org.panipuri.PaniPuri.png \
         share/metainfo/org.panipuri.PaniPuri.metainfo.xml share/panipuri/assets/Loding_Salon_Title.png; do
  [[ -e "$work/root/opt/panipuri/$f" ]] || { echo "not installed: $f" >&2; exit 1; }
done
"$bin" --version
"$bin" --headless --autoplay --no-jvm --trace "$work/installed.jsonl" >"$work/installed.summary"
cmp "$work/built.summary" "$work/installed.summary"
cmp "$work/built.jsonl" "$work/installed.jsonl"
grep -q '"ev":"scene","name":"MainScreen"' "$work/installed.jsonl"
# No picture went missing: a missing one is logged.
if grep -q 'missing picture\|unreadable picture' "$work/installed.jsonl"; then
  echo "the installed program misses pictures" >&2
  exit 1
fi
echo "installed program played: $(cat "$work/installed.summary")"
