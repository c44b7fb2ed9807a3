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
for f in bin/panipuri share/applications/org.panipuri.panipuri.desktop \
         share/icons/hicolor/256x256/apps/org.panipuri.panipuri.png share/icons/hicolor/scalable/apps/org.panipuri.panipuri.svg \
         share/man/man6/panipuri.6.gz share/doc/panipuri/changelog.gz \
         share/metainfo/org.panipuri.panipuri.metainfo.xml share/panipuri/assets/Loding_Salon_Title.png; do
  [[ -e "$work/root/opt/panipuri/$f" ]] || { echo "not installed: $f" >&2; exit 1; }
done
# Nothing installed names the folder it was built in (the program finds its files beside itself), and the
# program's library path is relative, with no empty element (which would search the current folder).
if named="$(grep -rlF "$build" "$work/root")"; then
  echo "installed files name the build folder $build:" >&2
  echo "$named" >&2
  exit 1
fi
runpath="$(readelf -d "$bin" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')"
case ":$runpath:" in
  *::* | *:/*) echo "the program's RUNPATH \"$runpath\" has an empty or absolute element" >&2; exit 1 ;;
esac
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
