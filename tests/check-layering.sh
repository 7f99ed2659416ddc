#!/bin/sh
# The processor sits on top of the layers: nothing in the hardware link, the controls, the filters, the
# framework modules or the model includes its header. Lists the files that do and fails if there are any.
cd "${1:?source root}" || exit 2
found="$(grep -rlE '#include[[:space:]]*[<"]([^">]*/)?Main\.h[">]' hardware controls dsp modules plugin/ParamsManager*)"
[ -z "$found" ] || { echo "includes plugin/Main.h:"; echo "$found"; exit 1; }
