#!/usr/bin/env bash
# Tries the wallet: installs what is missing, builds, starts the local bridge (orvanta-dev-bridge)
# and the wallet against it, in a demo profile of its own, so that a real wallet of the same user
# is never touched. Ending the wallet ends the bridge. Lines typed here are the bridge's commands
# (type help): pause it, let its Dogecoin node fall behind, mine blocks, and so on.
#
#   scripts/run.sh [--demo-dir FOLDER] [--build-dir FOLDER] [--no-build]
#
# The demo profile (demo/ in the build folder, build/default, unless --demo-dir names another)
# holds the wallet's settings, vault and device key (config/, data/: the XDG config and data
# homes), its caches and the bridge's folder with its certificate authority (bridge/). The wallet
# trusts that authority for this run only (--trust-ca). Its server setting is set to the bridge's
# address at every start, since the bridge takes a free port each time. Delete the folder to start
# over.
#
# --no-build skips the installation and the build, for checks that run after them on the programs
# of --build-dir. With QT_QPA_PLATFORM=offscreen the wallet runs without a display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

build=$top/build/default
demo=''
do_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --demo-dir) demo=$(realpath -m "${2:?--demo-dir takes a folder}"); shift 2 ;;
    --build-dir) build=$(realpath -m "${2:?--build-dir takes a folder}"); shift 2 ;;
    --no-build) do_build=0; shift ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
  esac
done
cd "$top"

if [ "$do_build" = 1 ]; then
  scripts/install-deps.sh
  if [ ! -f "$build/build.ninja" ]; then
    [ "$build" = "$top/build/default" ] || { echo "run.sh: configure $build first" >&2; exit 1; }
    cmake --preset default
  fi
  cmake --build "$build" -j4 --target orvanta-wallet orvanta-dev-bridge
fi
demo=${demo:-$build/demo}
wallet=$build/app/orvanta-wallet
bridge=$build/tools/dev-bridge/orvanta-dev-bridge
for program in "$wallet" "$bridge"; do
  [ -x "$program" ] || { echo "run.sh: $program is not built" >&2; exit 1; }
done

export XDG_CONFIG_HOME=$demo/config XDG_DATA_HOME=$demo/data
export XDG_CACHE_HOME=$demo/cache XDG_STATE_HOME=$demo/state
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$demo/bridge"

bridge_pid='' wallet_pid=''
finish() {
  trap - EXIT INT TERM
  [ -n "$wallet_pid" ] && kill -TERM "$wallet_pid" 2>/dev/null || true
  [ -n "$bridge_pid" ] && kill -TERM "$bridge_pid" 2>/dev/null || true
  wait 2>/dev/null
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The bridge on a free port, reading this terminal for its commands; its log also goes to a file.
log=$demo/bridge.log
: >"$log"
"$bridge" --port 0 --data-dir "$demo/bridge" <&0 > >(tee -a "$log") 2>&1 &
bridge_pid=$!
url=''
for _ in $(seq 300); do
  url=$(sed -n 's|^Orvanta dev bridge on \(https://[^ ]*\)$|\1|p' "$log")
  [ -n "$url" ] && break
  kill -0 "$bridge_pid" 2>/dev/null || { echo "run.sh: the bridge did not start" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "run.sh: the bridge did not say where it listens" >&2; exit 1; }

# The wallet's server: the one setting the demo profile needs (the settings file is QSettings' INI).
settings=$XDG_CONFIG_HOME/Orvanta\ Wallet/settings.conf
mkdir -p "$(dirname "$settings")"
if [ -f "$settings" ] && grep -q '^server=' "$settings"; then
  sed -i "s|^server=.*|server=$url|" "$settings"
elif [ -f "$settings" ] && grep -q '^\[General\]$' "$settings"; then
  sed -i "/^\[General\]$/a server=$url" "$settings"
else
  { printf '[General]\nserver=%s\n\n' "$url"; cat "$settings" 2>/dev/null || true; } >"$settings.new"
  mv "$settings.new" "$settings"
fi

echo "Demo profile: $demo (delete it to start over)"
echo "Local bridge: $url (process $bridge_pid), log in $log"
echo "Type the bridge's commands here (help lists them)."
"$wallet" --trust-ca "$demo/bridge/ca-cert.pem" </dev/null &
wallet_pid=$!
echo "Wallet started (process $wallet_pid)"
status=0
wait "$wallet_pid" || status=$?
wallet_pid=''
exit "$status"
