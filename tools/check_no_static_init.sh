#!/usr/bin/env bash
# The library runs no static constructors: its .init_array holds at most
# the toolchain's own frame_dummy entry (8 bytes).
# Usage: check_no_static_init.sh <readelf> <library>
set -euo pipefail
size=$("$1" -W -S "$2" | awk '$2 == ".init_array" {print $6}')
size=$((16#${size:-0}))
echo ".init_array: $size bytes"
[ "$size" -le 8 ] || { echo "static constructors found in $2"; exit 1; }
