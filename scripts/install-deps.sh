#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the wallet needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev llvm-14
  # wallet core
  libssl-dev openssl libsecp256k1-dev nlohmann-json3-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-bitcoinlib python3-ecdsa
  # application: Qt 6 Quick, coroutines, QR codes, vector images, symbols, desktop bus
  qt6-base-dev qt6-declarative-dev qcoro-qt6-dev libqrencode-dev libgl-dev qt6-svg-dev
  qt6-declarative-private-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qttest fonts-material-design-icons-iconfont fonts-dejavu-core
  # the process's font configuration, read before the window draws
  libfontconfig-dev
  # the QML linter's description of the QtQml types (Connections, Timer)
  qml6-module-qtqml
  # tests of the window: QR codes read back, a private session bus with a stand-in portal
  libzbar-dev dbus-daemon
  # the installed desktop application's checks, the program typed into on an X server, and the
  # start-up benchmark there
  desktop-file-utils appstream xvfb xauth xdotool
  # the window read over the desktop's accessibility bus: at-spi2-core's bus launcher and
  # registry, and libatspi for the tests' client
  at-spi2-core libatspi2.0-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}" >&2
  echo "run this script as root (or with sudo) to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
