#!/usr/bin/env bash
# Builds everything and runs every test: the main build, the interface's unit tests, the
# sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer) and the fuzz targets.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

bash scripts/setup.sh

# The test build talks to a fake vendor on the loopback interface, never to the real services.
vendor=https://127.0.0.1:47443
echo "== main build"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_ACCOUNT_SERVICE_URL="$vendor/api" -DKV_UPDATE_MANIFEST_URL="$vendor/version.json" \
  -DKV_EXTRA_CA_FILE="$root/build-test/tests/support/pki/ca.pem" >/dev/null
cmake --build build-test -j "$jobs"

if [ -f ui/package.json ]; then
  echo "== interface unit tests"
  (cd ui && npm test)
fi

echo "== sanitizer build"
# The whole program, its tests and the end-to-end tests, with the fake vendor on the loopback
# interface as in the main build; no benchmarks.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON -DKV_BUILD_BENCH=OFF \
  -DKV_ACCOUNT_SERVICE_URL="$vendor/api" -DKV_UPDATE_MANIFEST_URL="$vendor/version.json" \
  -DKV_EXTRA_CA_FILE="$root/build-asan/tests/support/pki/ca.pem" >/dev/null
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 600 -LE gui -E '^host_program'
# The desktop program under the sanitizers: GTK and WebKit keep their allocations until the
# process ends, so leak detection is off for it.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure --timeout 900 -R '^(host_program|e2e_)'

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzz targets"
  # On a 2-core machine the whole run must stay within an hour: each target runs 20 s there.
  if [ -z "${FUZZ_SECONDS:-}" ] && [ "$jobs" -le 2 ]; then export FUZZ_SECONDS=20; fi
  bash scripts/fuzz.sh
fi

echo "== main tests"
ctest --test-dir build-test -j "$jobs" --output-on-failure --timeout 900
