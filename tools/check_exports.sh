#!/usr/bin/env bash
# Checks what liboptasnap.so exports: every defined dynamic symbol must be
# a function declared in a public header (<folder>/include, the Android
# stand-ins excepted) or one of the JNI entry points. A library with the JNI
# bridge (jni) exports both entry points; one built without jni.h (c-only)
# exports neither.
# Usage: check_exports.sh <nm> <library> <source dir> [jni|c-only]
set -euo pipefail
nm_bin=$1 lib=$2 src=$3 bridge=${4:-jni}

declared=$(find "$src" -path "$src/build" -prune -o -path "$src/androidshim" -prune -o \
             -path '*/include/*' -name '*.h' -print0 |
           xargs -0 -r grep -ohE '\b[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' |
           sed -E 's/[[:space:]]*\($//' | sort -u)
exported=$("$nm_bin" -D --defined-only "$lib" | awk '{print $NF}' | sort -u)

bad=0
count=0
for sym in $exported; do
  count=$((count + 1))
  case "$sym" in JNI_OnLoad|JNI_OnUnload) continue ;; esac
  if ! grep -qxF "$sym" <<<"$declared"; then
    echo "exported but not a public function: $sym"
    bad=1
  fi
done
for sym in JNI_OnLoad JNI_OnUnload; do
  if grep -qxF "$sym" <<<"$exported"; then
    [ "$bridge" = jni ] || { echo "exported without the JNI bridge: $sym"; bad=1; }
  else
    [ "$bridge" != jni ] || { echo "JNI entry point not exported: $sym"; bad=1; }
  fi
done
echo "$count exported symbols checked"
exit $bad
