#!/usr/bin/env bash
# The folder layering check on small trees: each case plants one include in
# a tree of the program's folders and expects the check to refuse it (with
# a line naming the file and the header) or to let it pass.
# $1: the source folder. KALVOR_TEST_SCRATCH_ROOT: where to work (ctest passes it).
set -uo pipefail
source="$1"
check="$source/tools/check-folder-layering.cmake"
fail() { echo "folder layering check: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d "$KALVOR_TEST_SCRATCH_ROOT/kalvor-test-home-$$-XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with one header in every checked folder, each including nothing.
make_tree() {
  local file
  rm -rf "$work/tree"
  for file in platform/Clock.h res/Dialog.h view/DialogView.h view/DialogTemplate.h common/Text.h \
              xml/Document.h app/Dialog.h app/Dialog.cpp ui/Window.h tools/devsim/Simulator.h \
              tools/devsim/Md5.h tests/support/Helper.h; do
    mkdir -p "$work/tree/$(dirname "$file")" && : >"$work/tree/$file"
  done
}

# file | include line | expected: "refused <included file>" or "passes"
cases='
common/Text.h|#include "app/Dialog.h"|refused app/Dialog.h
platform/Clock.h|#include "common/Text.h"|refused common/Text.h
platform/Clock.h|#include "res/Dialog.h"|refused res/Dialog.h
xml/Document.h|#include "common/Text.h"|refused common/Text.h
common/Text.h|#include <view/DialogView.h>|refused view/DialogView.h
app/Dialog.h|#include "view/DialogTemplate.h"|refused view/DialogTemplate.h
app/Dialog.cpp|#include "../ui/Window.h"|refused ui/Window.h
app/Dialog.cpp|  #  include "tests/support/Helper.h"|refused tests/support/Helper.h
view/DialogView.h|#include "xml/Document.h"|refused xml/Document.h
tools/devsim/Simulator.h|#include "common/Text.h"|refused common/Text.h
ui/Window.h|#include "tools/devsim/Md5.h"|refused tools/devsim/Md5.h
app/Dialog.cpp|#include "Dialog.h"|passes
app/Dialog.h|#include "view/DialogView.h"|passes
app/Dialog.h|#include "xml/Document.h"|passes
ui/Window.h|#include "app/Dialog.h"|passes
ui/Window.h|#include "view/DialogTemplate.h"|passes
view/DialogTemplate.h|#include "platform/Clock.h"|passes
common/Text.h|#include "platform/Clock.h"|passes
tools/devsim/Simulator.h|#include "devsim/Md5.h"|passes
common/Text.h|#include <string>|passes
common/Text.h|// #include "app/Dialog.h"|passes
'
while IFS='|' read -r file line expected; do
  [ -n "$file" ] || continue
  make_tree
  printf '%s\n' "$line" >"$work/tree/$file"
  output="$(cmake -DROOT="$work/tree" -P "$check" 2>&1)"
  status=$?
  case "$expected" in
    passes)
      [ "$status" -eq 0 ] || fail "$file with '$line' was refused: $output" ;;
    refused\ *)
      [ "$status" -ne 0 ] || fail "$file with '$line' passed: $output"
      grep -qF "$file: includes ${expected#refused }" <<<"$output" ||
        fail "$file with '$line': no line names it: $output" ;;
  esac
done <<<"$cases"
[ "$failures" -eq 0 ]
