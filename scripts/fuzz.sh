#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a while (FUZZ_SECONDS,
# 45 by default) from the committed seed corpus. Fails when a target finds a crash.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-45}"
targets=(fuzz_store_files fuzz_config_file fuzz_callback_request fuzz_version)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_BUILD_FUZZ=ON -DKV_BUILD_HOST=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "${FUZZ_JOBS:-4}"

for t in "${targets[@]}"; do
  echo "== $t (${seconds}s)"
  work="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts"
  mkdir -p "$work" "$artifacts"
  # New inputs go to the build folder; the committed seeds are only read.
  "$build/tests/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
    "$work" "$root/tests/fuzz/corpus/$t" 2>"$build/fuzz-$t.log" || {
    tail -n 40 "$build/fuzz-$t.log"
    echo "fuzz target $t failed; the input is in $artifacts" >&2
    exit 1
  }
  grep -E "stat::number_of_executed_units|Done" "$build/fuzz-$t.log" | tail -n 2 || true
done
