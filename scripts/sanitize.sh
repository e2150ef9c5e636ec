#!/usr/bin/env bash
# Builds the wallet core and the application with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs their tests there, then fuzzes the core's request interface for
# a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
fuzz_seconds="${FUZZ_SECONDS:-90}"
cmake --preset sanitize
cmake --build --preset sanitize -j "$(nproc)"
ctest --preset sanitize -j "$(nproc)"
# A report from a thread that the process's exit cuts short can leave its test passing: any report
# in the tests' output fails the run.
if grep -a -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' \
     build/sanitize/Testing/Temporary/LastTest.log; then
  echo "a sanitizer report in build/sanitize/Testing/Temporary/LastTest.log" >&2
  exit 1
fi
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp wallet-core/fuzz/corpus/* "$corpus"/
build/sanitize/wallet-core/fuzz/wallet_core_fuzz -max_total_time="$fuzz_seconds" \
  -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -dict=wallet-core/fuzz/request.dict "$corpus"
