#!/usr/bin/env bash
# Configures a build folder with CMake only when it needs it: when it has no
# cache yet, or its cache holds another value for one of the -DNAME=VALUE
# options given. A configured folder is left as it is (configuring again
# costs seconds every run); `cmake --build` reconfigures by itself when a
# CMakeLists.txt changed.
# Usage (from the source folder): tools/configure-build.sh <build folder> [-DNAME=VALUE...]
set -euo pipefail
dir="$1"; shift
cache="$dir/CMakeCache.txt"
configure=0
if [ ! -f "$cache" ]; then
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
[ "$configure" -eq 0 ] || cmake -S . -B "$dir" "$@" >/dev/null
