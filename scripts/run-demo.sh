#!/usr/bin/env bash
# Runs Vexo HD against the demo peers on 127.0.0.1: installs what is missing,
# builds the client, its web module and the demo peers (not the tests,
# benchmarks or fuzz targets), makes the demo streams once, starts
# vexo-demo-cms and vexo-demo-box in the background and the client in the
# foreground. The peers stop when the client exits. Each stage says what it
# does as it starts.
#
#   bash scripts/run-demo.sh
#
# Without a display ($DISPLAY and $WAYLAND_DISPLAY unset) it runs the whole
# demo under Xvfb instead, where nothing is visible. To take a screenshot there:
#   xvfb-run -a -s "-screen 0 1024x768x24 -fbdir /tmp" bash scripts/run-demo.sh &
#   ffmpeg -y -i /tmp/Xvfb_screen0 shot.png
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "run-demo: $*"; }

if [[ -z ${VEXO_DEMO_DEPS_CHECKED:-} ]]; then
  say "checking the Debian packages (installing what is missing) ..."
  bash scripts/install-deps.sh
fi

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  say "no display: running under Xvfb (1024x768), where the window is not visible."
  say "Run this script from a desktop session to see it; see its header for screenshots."
  VEXO_DEMO_DEPS_CHECKED=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

build=${VEXO_BUILD_DIR:-build}
say "configuring the build in $build/ ..."
cmake -S . -B "$build" -G Ninja >/dev/null
say "building the client, its web module and the demo peers (some minutes the first time) ..."
cmake --build "$build" --parallel "$(nproc)" --target vexo-hd vexo-hd-webengine vexo-demo-cms vexo-demo-box
say "making the demo streams where missing (about 10 s, once) ..."
bash scripts/make-demo-streams.sh

say "starting the demo CMS and the demo box ..."
logs=$(mktemp -d "${TMPDIR:-/tmp}/vexo-demo.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$logs"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# Outside a desktop session (Xvfb, a console login) there is no runtime folder:
# the programs get a private one of the run's, as a session would give them.
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  mkdir -m 700 "$logs/runtime"
  export XDG_RUNTIME_DIR="$logs/runtime"
fi

"$build/tools/demo-cms/vexo-demo-cms" --port 0 --quiet >"$logs/cms.log" 2>&1 &
pids+=($!)
cms_url=""
for _ in $(seq 1 100); do
  cms_url=$(sed -n 's/^Vexo demo CMS on \(http:\/\/127\.0\.0\.1:[0-9]*\).*/\1/p' "$logs/cms.log" | head -n 1)
  [[ -n $cms_url ]] && break
  if ! kill -0 "${pids[0]}" 2>/dev/null; then
    say "the demo CMS did not start:" >&2
    cat "$logs/cms.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ -z $cms_url ]]; then
  say "the demo CMS did not report its address" >&2
  exit 1
fi
cms_host=${cms_url#http://}
# The demo CMS sends no SMS: show its codes here.
tail -n +1 -f --pid="${pids[0]}" "$logs/cms.log" | grep --line-buffered "SMS" &

"$build/tools/demo-box/vexo-demo-box" --http-port 0 >"$logs/box.log" 2>&1 &
pids+=($!)
# What the box receives from the remote-control screen.
tail -n +1 -f --pid="${pids[1]}" "$logs/box.log" | sed -u 's/^/vexo-demo-box: /' &

say "demo CMS on $cms_url, demo box announcing to UDP ports 3300 to 3309, display ${DISPLAY:-$WAYLAND_DISPLAY}"
say "starting the client; close its window to stop the demo"
VEXO_CMS_IN_HOST=$cms_host VEXO_CMS_OUT_HOST=$cms_host "$build/src/vexo-hd" "$@"
