#!/usr/bin/env bash
# Start-up, memory and idle CPU of the desktop program beside a bare WebKitGTK window; see
# README.md here. Options go to startup_bench.py, for example:
#   bench/startup/run_startup_bench.sh                       7 rounds: start time, RSS and PSS
#   bench/startup/run_startup_bench.sh --cpu 3 --main-page   and idle CPU over 60 s in 3 of them
exec python3 "$(dirname "${BASH_SOURCE[0]}")/startup_bench.py" "$@"
