#!/usr/bin/env bash
# Runs the benchmarks built in BUILD_DIR (make bench) and prints the table;
# see run.py.
set -euo pipefail
exec python3 "$(dirname "$0")/run.py" "${1:-build-bench}"
