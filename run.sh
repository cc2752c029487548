#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the example project with the engine.
# QORVEX_BUILD picks another build folder (default: build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
build="${QORVEX_BUILD:-build}"
tools/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target runvale
exec "$build/bin/runvale" "$PWD/examples/demo.xmd"
