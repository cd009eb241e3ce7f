#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the client.
# Quiet and quick when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

pacotes=(
  g++ cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libcurl4-openssl-dev nlohmann-json3-dev
  libsodium-dev libbrotli-dev libarchive-dev libfmt-dev libnotify-dev libdbusmenu-glib-dev libepoxy-dev
  googletest libgtest-dev
  xvfb xauth dbus x11-utils xdotool python3 python3-pytest python3-gi gir1.2-glib-2.0 minisign desktop-file-utils
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14
)

faltam=()
for p in "${pacotes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltam+=("$p")
  fi
done
# A node.js that did not come through apt serves as well.
command -v npm >/dev/null 2>&1 || faltam+=(nodejs npm)

if ((${#faltam[@]})); then
  echo "instalando: ${faltam[*]}"
  sudo_=""
  [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${faltam[@]}" >/dev/null
fi

# Web fonts for the entry page, pinned by the lock file.
if [ -f package-lock.json ]; then
  marca=node_modules/.velkora-lock
  if [ ! -f "$marca" ] || ! cmp -s package-lock.json "$marca"; then
    npm ci --no-audit --no-fund --loglevel=error >/dev/null
    cp package-lock.json "$marca"
  fi
fi
