#!/bin/sh
# Copies the Golos Text variable font (Latin and Latin Extended) from the pinned npm
# package into the given folder, under the names the entry page's style sheet uses.
# The font files are not kept in the tree; the build calls this before packing ui/.
# Usage: fontes.sh OUTPUT_DIR [NODE_MODULES_DIR]
set -eu

saida=${1:?usage: fontes.sh OUTPUT_DIR [NODE_MODULES_DIR]}
raiz=$(cd "$(dirname "$0")/../.." && pwd)
modulos=${2:-$raiz/node_modules}
pacote=$modulos/@fontsource-variable/golos-text/files

if [ ! -f "$pacote/golos-text-latin-wght-normal.woff2" ]; then
    echo "fontes.sh: $pacote not found; run 'npm ci' in $raiz first" >&2
    exit 1
fi

mkdir -p "$saida"
cp "$pacote/golos-text-latin-wght-normal.woff2" "$saida/golos-text-latin.woff2"
cp "$pacote/golos-text-latin-ext-wght-normal.woff2" "$saida/golos-text-latin-ext.woff2"
