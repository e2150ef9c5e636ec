#!/usr/bin/env bash
# Renders the window's pieces in light and dark into build/default/screenshots/*.png.
# Extra arguments name the pictures to render (all of them without).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default -j4 --target screenshots
out=build/default/screenshots
QT_QPA_PLATFORM=offscreen build/default/tools/screenshots/screenshots "$out" "$@"
