#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests: headlessly, and those labelled "desktop" on an
# X server of their own (Xvfb) with real input (xdotool).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
export QT_QPA_PLATFORM=offscreen
cd build && ctest --output-on-failure -j"$(nproc)"
