#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with. Idempotent; run as root
# (or with sudo available). Skips apt entirely when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev libgl-dev
  qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev sqlite3 libsodium-dev librlottie-dev libqrcodegencpp-dev
  libcups2-dev cups cups-client cups-bsd libsecret-1-dev qtkeychain-qt6-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpq-dev postgresql openssl libssl-dev libboost-dev
  zbar-tools xvfb fonts-dejavu-core fonts-noto-color-emoji
  g++-mingw-w64-x86-64 wine64
  clang-format
)
# g++-mingw-w64-x86-64 cross-compiles the Windows-only units and wine64 runs their check program
# (scripts/windows-check.sh, which CI runs). clang-format checks the formatting of the tree
# (scripts/check_format.sh, which CI runs).

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# --force-unsafe-io: dpkg writes the packages' files without a sync after each one (a fresh CI machine's
# install is much of its time; a package cut short by a crash is installed again by the next run).
$SUDO apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
