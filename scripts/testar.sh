#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors and runs the whole test suite.
# The end-to-end tests start their own Xvfb and private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/instalar.sh
VELKORA_CMAKE_EXTRA="-DVELKORA_WERROR=ON ${VELKORA_CMAKE_EXTRA:-}" scripts/compilar.sh
# The committed style, by the pinned distribution clang-format.
git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror
# No clang-tidy finding in the checks the project keeps (each is an error there); only the findings are shown.
if ! run-clang-tidy-14 -p build -quiet -j"$(nproc)" "$PWD/(app|base|platform|src)/" >build/clang-tidy.log 2>&1; then
  grep -vE '^(/usr/bin/)?clang-tidy-14 |^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' build/clang-tidy.log || true
  echo "clang-tidy: findings above (all of it in build/clang-tidy.log)" >&2
  exit 1
fi
# Another process on the test build's port would fail every test that talks to the fake service.
/usr/bin/python3 tools/porta_livre.py "$(sed -n 's/^VELKORA_BASE_TESTE:[A-Z]*=//p' build/CMakeCache.txt)"
# A short fuzzing run of every reader of outside input: no crash, no hang, no broken rule.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELKORA_FUZZ=ON \
  -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build-fuzz --target fuzz
while read -r alvo maximo; do
  echo "fuzz: $(basename "$alvo")"
  "$alvo" -max_total_time="${VELKORA_FUZZ_SEGUNDOS:-20}" -max_len="$maximo" </dev/null 2>&1 | tail -n 3
done < build-fuzz/tests/fuzz/alvos.txt

cd build
ctest --output-on-failure --timeout 1800 "$@"
