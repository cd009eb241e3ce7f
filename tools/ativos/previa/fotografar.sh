#!/bin/sh
# Screenshots of the entry page with headless Chromium: fotografar.sh PORT OUT_DIR [WIDTHxHEIGHT]
# Expects servir.py running on PORT.
set -eu
porta=$1; saida=$2; tamanho=${3:-1440,900}
mkdir -p "$saida"
for app in painel pro auto tandrel; do
  for cenario in form loading offline update dialog erro busy; do
    chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
      --disable-component-update --no-first-run --disable-sync --hide-scrollbars --disable-threaded-animation --disable-gpu-compositing \
      --window-size="$tamanho" --virtual-time-budget=2500 \
      --screenshot="$saida/$app-$cenario.png" \
      "http://127.0.0.1:$porta/index.html?app=$app&cenario=$cenario" >/dev/null 2>&1 || true
  done
done
