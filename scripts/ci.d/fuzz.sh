#!/usr/bin/env bash
# Short bounded libFuzzer runs over the parsers of what comes from outside (the
# XML parser with the announcement and reply handling, the HTTP reply reader,
# the search history reader),
# in their own clang build (build-fuzz/, only the fuzz targets).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${VEXO_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_TO_RUN=${VEXO_FUZZ_SECONDS:-20}

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXO_BUILD_FUZZ=ON -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target fuzz_xml_announcement fuzz_http_reply fuzz_search_history --parallel "${VEXO_FUZZ_JOBS:-2}"

# run_target NAME CORPUS [libFuzzer options...]
run_target() {
  local name=$1 seeds=$2
  shift 2
  # Work on a copy so the seed corpus in the repository stays as it is.
  local corpus
  corpus=$(mktemp -d)
  cp "$seeds"/* "$corpus"/
  local log="$BUILD_DIR/$name.log" status=0
  "$BUILD_DIR/fuzz/$name" \
    -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$BUILD_DIR/" -print_final_stats=1 "$@" \
    "$corpus" >"$log" 2>&1 || status=$?
  rm -rf "$corpus"
  if ((status != 0)); then
    tail -n 60 "$log"
    echo "fuzz: $name failed (status $status); the input is saved under $BUILD_DIR/"
    exit "$status"
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log"
  echo "fuzz: $name: no failure in ${SECONDS_TO_RUN}s"
}

run_target fuzz_xml_announcement fuzz/corpus/xml_announcement -max_len=8192 -dict=fuzz/xml.dict
run_target fuzz_http_reply fuzz/corpus/http_reply -max_len=4096
run_target fuzz_search_history fuzz/corpus/search_history -max_len=4096 -dict=fuzz/xml.dict
