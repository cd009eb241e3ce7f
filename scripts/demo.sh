#!/usr/bin/env bash
# Tries the client on this desktop against the fake service on loopback: installs what is
# missing, builds the loopback test build, starts the fake service with a demo account and the
# client with fresh folders under a temporary directory, so the user's own profile stays as it
# is. The fake service stops when the client exits. Arguments go to the client.
set -euo pipefail
cd "$(dirname "$0")/.."

EMAIL="demo@velkora.com.br"
SENHA="velkora123"
PORTA=18931  # the origin compiled into the test build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: precisa de uma sessão gráfica (DISPLAY ou WAYLAND_DISPLAY)" >&2
  exit 1
fi

scripts/instalar.sh
scripts/compilar.sh --target velkora-tandrel-teste
binario="$PWD/build/velkora-tandrel-teste"

casa="$(mktemp -d "${TMPDIR:-/tmp}/velkora-demo.XXXXXX")"
servico_pid=""
entrada=""
saida=""

encerrar() {
  # The fake service ends when its stdin closes; the signal is for one that hangs.
  if [ -n "$entrada" ]; then exec {entrada}>&- 2>/dev/null || true; fi
  if [ -n "$saida" ]; then exec {saida}<&- 2>/dev/null || true; fi
  if [ -n "$servico_pid" ]; then
    for _ in $(seq 50); do
      kill -0 "$servico_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$servico_pid" 2>/dev/null || true
    wait "$servico_pid" 2>/dev/null || true
  fi
  rm -rf "$casa"
}
trap encerrar EXIT
trap 'exit 130' INT TERM

# Ctrl+C is for the client; the fake service ends through its stdin afterwards.
coproc SERVICO { trap '' INT; exec python3 -u tests/servico/servico_falso.py --porta "$PORTA" --conta "$EMAIL:$SENHA"; }
servico_pid=$SERVICO_PID
# Bash forgets the coprocess's descriptors once it ends, so keep them at once.
entrada=${SERVICO[1]:-}
saida=${SERVICO[0]:-}

linha=""
if [ -z "$saida" ] || ! read -r -t 15 linha <&"$saida" || [[ "$linha" != PRONTO* ]]; then
  echo "demo: o serviço falso não subiu na porta $PORTA (está ocupada?)" >&2
  exit 1
fi

echo "Serviço falso em http://127.0.0.1:$PORTA/"
echo "Entre com:  e-mail $EMAIL   senha $SENHA"
echo "Pastas do app em $casa (apagadas ao sair)"

# Changing HOME must not lose the X server's cookie, which defaults to ~/.Xauthority.
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
  export XAUTHORITY="$HOME/.Xauthority"
fi

codigo=0
HOME="$casa" XDG_CONFIG_HOME="$casa/.config" XDG_DATA_HOME="$casa/.local/share" \
  XDG_CACHE_HOME="$casa/.cache" XDG_STATE_HOME="$casa/.local/state" \
  "$binario" "$@" {entrada}>&- {saida}<&- || codigo=$?
exit "$codigo"
