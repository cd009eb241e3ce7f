#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/instalar.sh
scripts/compilar.sh --target velkora-tandrel
exec build/velkora-tandrel "$@"
