#!/bin/sh
# Copies the smile trainer's tables from its work folder into
# smileblink/models under the names the smile detector loads.
set -eu
work=${1:?usage: install_smile_tables.sh WORK_DIR}
models=$(cd "$(dirname "$0")/../../smileblink/models" && pwd)
for pair in smile26:cascSmile26_Save_Mem smile27:cascSmile27_Save_Mem smile28:cascSmile28_Save_Mem \
            smile30:cascSmile30_Save_Mem kid:cascKidSmile_Save_Mem state:cascSmile_state_Save_Mem \
            yaw:casYaw_RotationNeg_Orient9_Weak10_Mouth_Wipe_Save_Mem; do
  cp "$work/${pair%%:*}.bin" "$models/${pair#*:}.bin"
done
