#!/usr/bin/env bash
# Configures and builds everything into build/ (the client, the loopback test build, the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE=/usr/bin/python3 \
  ${VELKORA_CMAKE_EXTRA:-} >/dev/null
cmake --build build "$@"
