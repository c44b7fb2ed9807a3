#!/usr/bin/env bash
# Installs what the web build and its browser tests need, when it is missing: Debian's emscripten,
# zopfli (the pictures are recompressed for the page with its zopflipng) and chromium, the pugixml source for the WebAssembly build (from Debian's own source package: its headers are
# the ones libpugixml-dev installs), and playwright-core from npm into tests/web/node_modules.
# Usage: web/deps.sh [--no-browser]   (--no-browser: only what the build needs)
set -euo pipefail
cd "$(dirname "$0")/.."
browser=1
[[ "${1:-}" == "--no-browser" ]] && browser=0

sudo_cmd=""
[[ $(id -u) == 0 ]] || sudo_cmd="sudo"
packages=(emscripten libpugixml-dev dpkg-dev zopfli)
((browser)) && packages+=(chromium nodejs npm)
missing=()
for p in "${packages[@]}"; do
  # node may come from another package than Debian's nodejs; npm along with it.
  if [[ $p == nodejs ]] && command -v node >/dev/null; then continue; fi
  if [[ $p == npm ]] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  # Another install may hold the package lock for a while: wait for it rather than fail.
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi

# pugixml's source, the version of the installed headers, unpacked into build/web-deps/pugixml.
deps=build/web-deps
if [[ ! -f $deps/pugixml/src/pugixml.cpp ]]; then
  version=$(dpkg-query -W -f='${Version}' libpugixml-dev)
  apt_dir=$deps/apt
  mkdir -p "$apt_dir/lists/partial"
  # The source package comes from the same archive as the machine's binary packages.
  : >"$apt_dir/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >>"$apt_dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk '/^Types:/{t=$0} /^URIs:/{u=$2} /^Suites:/{$1=""; s=$0} /^Components:/{$1=""; c=$0}
         /^$/{if (t ~ /deb/ && u != "") {split(s, a, " "); for (i in a) print "deb-src " u " " a[i] c}; u=""}
         END{if (t ~ /deb/ && u != "") {split(s, a, " "); for (i in a) print "deb-src " u " " a[i] c}}' \
      "$f" >>"$apt_dir/sources.list"
  done
  opts=(-o "Dir::Etc::SourceList=$PWD/$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$PWD/$apt_dir/lists" -o Debug::NoDropPrivs=1 -o APT::Sandbox::User=root)
  apt-get -qq "${opts[@]}" update
  (cd "$apt_dir" && apt-get -qq "${opts[@]}" source --download-only "pugixml=$version" >/dev/null)
  orig=$(ls "$apt_dir"/pugixml_*.orig.tar.* | head -1)
  rm -rf "$deps/pugixml" && mkdir -p "$deps/pugixml"
  tar -xf "$orig" -C "$deps/pugixml" --strip-components=1
  rm -f "$apt_dir"/pugixml_*
  echo "pugixml source in $deps/pugixml" >&2
fi

# playwright-core, project-local, at the version the tests were written against.
if ((browser)) && [[ ! -d tests/web/node_modules/playwright-core ]]; then
  # npm says why it failed (no network, an untrusted certificate) on the error output.
  (cd tests/web && npm install --no-audit --no-fund --loglevel=error >/dev/null)
fi
