#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
# The end-to-end tests start their own Xvfb and private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/instalar.sh
VELKORA_CMAKE_EXTRA="-DVELKORA_WERROR=ON ${VELKORA_CMAKE_EXTRA:-}" scripts/compilar.sh
# A short fuzzing run of the profile reader: no crash, no hang, always a profile.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELKORA_FUZZ=ON \
  -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build-fuzz --target perfil_fuzz
build-fuzz/tests/fuzz/perfil_fuzz -max_total_time="${VELKORA_FUZZ_SEGUNDOS:-20}" -max_len=4096 2>&1 | tail -n 3

# Another process on the test build's port would fail every test that talks to the fake service.
/usr/bin/python3 tools/porta_livre.py "$(sed -n 's/^VELKORA_BASE_TESTE:[A-Z]*=//p' build/CMakeCache.txt)"

cd build
ctest --output-on-failure --timeout 1800 "$@"
