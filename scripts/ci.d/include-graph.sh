#!/usr/bin/env bash
# The folders of src/ in one direction: no circle, no folder including one of a
# later layer, no widgets in the core (tools/include-graph/include_graph.py).
set -euo pipefail
cd "$(dirname "$0")/../.."

python3 tools/include-graph/test_include_graph.py
python3 tools/include-graph/include_graph.py
