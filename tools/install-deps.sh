#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the simulator need,
# but only those that are missing. Runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang
  libcurl4-openssl-dev libwxgtk3.2-dev libmicrohttpd-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev librapidxml-dev libssl-dev
  xvfb xauth openbox xdotool x11-apps x11-utils imagemagick libxml2-utils inotify-tools
  fonts-wqy-microhei
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
