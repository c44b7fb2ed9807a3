#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when they are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev libcurl4-openssl-dev libpugixml-dev libstb-dev zlib1g-dev openjdk-17-jdk-headless openssl
          clang-format libsdl2-dev libsdl2-mixer-dev xvfb librsvg2-dev libcairo2-dev libfontconfig-dev
          fonts-noto-core fonts-noto-cjk)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}" >&2
  sudo_cmd=""
  [[ $(id -u) == 0 ]] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
