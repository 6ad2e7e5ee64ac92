#!/usr/bin/env bash
# Installs what is missing, builds and runs every test. VEXO_SANITIZE=1 builds
# with AddressSanitizer and UBSan into build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

if [[ ${VEXO_SANITIZE:-0} == 1 ]]; then
  export VEXO_BUILD_DIR=${VEXO_BUILD_DIR:-build-asan}
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  bash scripts/build.sh -DVEXO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
  export VEXO_BUILD_DIR=${VEXO_BUILD_DIR:-build}
  bash scripts/build.sh
fi

export QT_QPA_PLATFORM=offscreen
cd "$VEXO_BUILD_DIR"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
cd - >/dev/null

# Further checks of their own (short fuzz runs and the like), each a script here.
for extra in scripts/ci.d/*.sh; do
  [[ -e $extra ]] || continue
  bash "$extra"
done
