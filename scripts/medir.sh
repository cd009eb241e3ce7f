#!/usr/bin/env bash
# Benchmarks, not tests: builds the release program for the loopback origin and prints tables
# of start time, memory, idle CPU and the bridge's round trip beside WebKitGTK's MiniBrowser.
# Every figure in the default environment and again with compositing off for both programs.
# Arguments go to bench/medir.py (--vezes N, --oculto-segundos S, --cpu-segundos S,
# --caminhos ambos|padrao|sem-compositing, --rapido).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/instalar.sh
cmake -S . -B build-medir -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKORA_TESTES=OFF \
  -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build-medir --target velkora-tandrel-teste
exec /usr/bin/python3 bench/medir.py --binario build-medir/velkora-tandrel-teste "$@"
