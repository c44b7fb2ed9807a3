#!/usr/bin/env bash
# The game library as the phone's activity loads it: it exports its load hook and nothing else, and (given a
# Java launcher) the hook binds the activity's natives when the activity loads the library in a plain VM.
#   loaded_library_test.sh NM LIBRARY [JAVA CLASS_PATH]
set -euo pipefail
nm=$1
library=$2
exports=$("$nm" -D --defined-only "$library" | awk '{print $NF}')
if [[ "$exports" != "JNI_OnLoad" ]]; then
  echo "$library exports more than its load hook:" >&2
  echo "$exports" | head -20 >&2
  exit 1
fi
if [[ $# -ge 4 ]]; then
  out=$("$3" -Xcheck:jni -Dpanipuri.library="$library" -cp "$4" org.panipuri.test.BridgeProbe 2>&1)
  if [[ "$out" != "natives bound" ]]; then
    echo "the activity's natives, with the game library loaded by the VM: $out" >&2
    exit 1
  fi
fi
echo "exports: $exports"
[[ $# -ge 4 ]] && echo "loaded by a plain VM, its load hook bound the natives"
exit 0
