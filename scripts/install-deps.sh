#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the app and `make format` need.
# Idempotent: only missing packages are installed; nothing runs when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld clang-16 libclang-rt-16-dev
  libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libpcre2-dev
  libsodium-dev libsecret-1-dev libvips-dev libwebp-dev libgtk-4-dev libxtst-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev
  xvfb xauth dbus-x11 fonts-dejavu-core fonts-noto-color-emoji clang-format
  ca-certificates tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "error: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
