#!/usr/bin/env bash
# Short bounded libFuzzer runs over the parsers of what comes from outside, in
# their own clang build (build-fuzz/, only the fuzz targets): the XML parser with
# the announcement and box-reply handling, the CMS replies of every request type, the record archives, the user-defaults file, the
# search history file and pictures from the network.
# VEXO_FUZZ_SECONDS is the time of each target; VEXO_FUZZ_TARGETS picks targets.
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${VEXO_FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_TO_RUN=${VEXO_FUZZ_SECONDS:-12}
TARGETS=(${VEXO_FUZZ_TARGETS:-xml_announcement cms_reply record_archive user_defaults search_history peer_picture})

cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXO_BUILD_FUZZ=ON -DVEXO_BUILD_TESTS=OFF -DVEXO_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target "${TARGETS[@]/#/fuzz_}" --parallel "${VEXO_FUZZ_JOBS:-$(nproc)}"

# Work on copies so the seed corpora in the repository stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in "${TARGETS[@]}"; do
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$target"/* "$corpus"/
  dict=fuzz/$target.dict
  case $target in
    xml_announcement) max_len=8192 ;;
    search_history) max_len=4096 dict=fuzz/xml_announcement.dict ;; # a property list is XML
    peer_picture) max_len=16384 ;;
    *) max_len=65536 ;; # the seven-day guide is about 30 KB
  esac
  options=(-max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -timeout=10 -max_len="$max_len"
           -artifact_prefix="$BUILD_DIR/$target-" -print_final_stats=1)
  [[ -e $dict ]] && options+=(-dict="$dict")
  log="$BUILD_DIR/fuzz_$target.log"
  status=0
  "$BUILD_DIR"/fuzz/fuzz_"$target" "${options[@]}" "$corpus" >"$log" 2>&1 || status=$?
  if ((status != 0)); then
    tail -n 60 "$log"
    echo "fuzz $target: failed (status $status); the input is saved under $BUILD_DIR/"
    exit "$status"
  fi
  echo "fuzz $target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, no failure in ${SECONDS_TO_RUN}s"
done
