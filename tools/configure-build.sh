#!/usr/bin/env bash
# Configures a build folder with CMake only when it needs it: when it has no
# cache yet, when its last configure did not finish (a failed configure still
# writes the cache, but no build files), or when its cache holds another
# value for one of the -DNAME=VALUE options given. A configured folder is
# left as it is (configuring again costs seconds every run); `cmake --build`
# reconfigures by itself when a CMakeLists.txt changed.
# Usage (from the source folder): tools/configure-build.sh <build folder> [-DNAME=VALUE...]
set -euo pipefail
dir="$1"; shift
cache="$dir/CMakeCache.txt"
# Made only after a configure that ended well, removed before each one.
finished="$dir/configure-finished"
configure=0
if [ ! -f "$cache" ] || [ ! -f "$finished" ]; then
  configure=1
else
  for option in "$@"; do
    case "$option" in
      -D*=*) ;;
      *) configure=1; break ;;   # anything else cannot be checked against the cache
    esac
    setting="${option#-D}"
    name="${setting%%=*}"
    name="${name%%:*}"
    wanted="${setting#*=}"
    # Cache lines read NAME:TYPE=VALUE.
    if ! grep -qxF "$name:$(sed -n "s/^$name:\([A-Z]*\)=.*/\1/p" "$cache" | head -n 1)=$wanted" "$cache"; then
      configure=1
      break
    fi
  done
fi
if [ "$configure" -eq 1 ]; then
  rm -f "$finished"
  cmake -S . -B "$dir" "$@" >/dev/null
  : >"$finished"
fi
