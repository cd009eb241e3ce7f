#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
# The end-to-end tests start their own Xvfb and private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/instalar.sh
VELKORA_CMAKE_EXTRA="-DVELKORA_WERROR=ON ${VELKORA_CMAKE_EXTRA:-}" scripts/compilar.sh
cd build
ctest --output-on-failure --timeout 1800 "$@"
