#!/usr/bin/env bash
# Builds the wallet core with clang under AddressSanitizer and UndefinedBehaviorSanitizer,
# runs its tests there, then fuzzes the request interface for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
fuzz_seconds="${FUZZ_SECONDS:-90}"
cmake --preset sanitize
cmake --build --preset sanitize -j "$(nproc)"
ctest --preset sanitize -j "$(nproc)"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp wallet-core/fuzz/corpus/* "$corpus"/
build/sanitize/wallet-core/fuzz/wallet_core_fuzz -max_total_time="$fuzz_seconds" \
  -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -dict=wallet-core/fuzz/request.dict "$corpus"
