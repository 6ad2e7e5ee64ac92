#!/usr/bin/env bash
# A short bounded libFuzzer run over the XML parser and the announcement and
# reply handling, in its own clang build (build-fuzz/, only the fuzz targets).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${VEXO_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_TO_RUN=${VEXO_FUZZ_SECONDS:-20}

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXO_BUILD_FUZZ=ON -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target fuzz_xml_announcement --parallel "${VEXO_FUZZ_JOBS:-2}"

# Work on a copy so the seed corpus in the repository stays as it is.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/xml_announcement/* "$corpus"/

log="$BUILD_DIR/fuzz_xml_announcement.log"
status=0
"$BUILD_DIR"/fuzz/fuzz_xml_announcement \
  -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 -max_len=8192 \
  -dict=fuzz/xml.dict -artifact_prefix="$BUILD_DIR/" -print_final_stats=1 \
  "$corpus" >"$log" 2>&1 || status=$?
if ((status != 0)); then
  tail -n 60 "$log"
  echo "fuzz: failed (status $status); the input is saved under $BUILD_DIR/"
  exit "$status"
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log"
echo "fuzz: no failure in ${SECONDS_TO_RUN}s"
