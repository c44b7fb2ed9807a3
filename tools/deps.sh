#!/usr/bin/env bash
# Installs the Debian packages a set needs, when they are missing (file: for cpack -G DEB).
#   tools/deps.sh play   what building and playing the game needs (tools/play.sh)
#   tools/deps.sh test   that, and what the tests, the sanitizers, the benchmarks and CI need (tools/test.sh)
# The Java VM is optional when playing: with a JDK the program builds its stand-in activity and runs it,
# without one every activity method answers "not found".
set -euo pipefail
set_name="${1:-test}"
play=(build-essential cmake ninja-build pkg-config ca-certificates libcurl4-openssl-dev libpugixml-dev
      libstb-dev zlib1g-dev libjpeg-dev libsdl2-dev libsdl2-mixer-dev libmp3lame-dev librsvg2-dev libcairo2-dev
      libfontconfig-dev fonts-noto-core
      fonts-noto-cjk)
test=(clang libclang-rt-dev clang-format clang-tidy libgtest-dev libgmock-dev libbenchmark-dev
      default-jdk-headless openssl xvfb xdotool x11-utils openbox file lintian appstream desktop-file-utils)
# Installed where this release's archive has them; the tests run without them.
optional_test=(openjdk-17-jre-zero)
case "$set_name" in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${test[@]}") ;;
  *)
    echo "usage: tools/deps.sh play|test" >&2
    exit 2
    ;;
esac
# Debian and its derivatives (Ubuntu, Mint, Raspberry Pi OS...): the packages come through apt. Elsewhere
# this script can only say what to install.
if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "tools/deps.sh: this system has no apt (it is not Debian or a derivative)." >&2
  echo "Install by hand what these Debian packages hold, then run the build with cmake as CONTRIBUTING.md says:" >&2
  echo "  ${packages[*]}" >&2
  exit 1
fi
if [[ "$set_name" == test ]]; then
  for p in "${optional_test[@]}"; do
    apt-cache show "$p" >/dev/null 2>&1 && packages+=("$p")
  done
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=""
  [[ $(id -u) == 0 ]] || sudo_cmd="sudo"
  # Another install may hold the package lock for a while: wait for it rather than fail.
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 update -qq
  $sudo_cmd apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi
