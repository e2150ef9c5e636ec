#!/usr/bin/env bash
# Builds the wallet core and the application with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs their tests there, then fuzzes the core's request interface and
# each of the application's readers of outside bytes for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
fuzz_seconds="${FUZZ_SECONDS:-90}"
app_fuzz_seconds="${APP_FUZZ_SECONDS:-45}"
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings=build/sanitize/fuzz-findings
mkdir -p "$findings"

# fuzz NAME BINARY SEEDS SECONDS [libFuzzer options]: fuzzes from a copy of the seeds, so that the
# inputs it adds stay out of the repository; an input that fails is kept in $findings.
fuzz() {
  local name="$1" binary="$2" seeds="$3" seconds="$4"
  shift 4
  mkdir -p "$work/$name"
  cp "$seeds"/* "$work/$name"/
  echo "== fuzzing $name for $seconds s"
  "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" "$@" "$work/$name"
}

fuzz wallet_core build/sanitize/wallet-core/fuzz/wallet_core_fuzz wallet-core/fuzz/corpus \
  "$fuzz_seconds" -max_len=65536 -rss_limit_mb=4096 -dict=wallet-core/fuzz/request.dict

# Every target of app/fuzz that has a seed folder, with its dictionary when it has one.
for seeds in app/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  dict=()
  if [ -f "app/fuzz/$name.dict" ]; then
    dict=(-dict="app/fuzz/$name.dict")
  fi
  fuzz "$name" "build/sanitize/app/fuzz/fuzz_$name" "$seeds" "$app_fuzz_seconds" \
    -rss_limit_mb=2048 "${dict[@]}"
done
