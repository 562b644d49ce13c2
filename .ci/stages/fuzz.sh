#!/usr/bin/env bash
# Fuzzing: builds the libFuzzer target with clang and runs it for a minute on
# the seed corpus (whole runs on arbitrary console input). A crash, a leak, a
# hang or an unexpected exit status fails the stage; the input that caused it
# is left in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/../.."

source .ci/install.sh
install_missing clang=clang++ \
  libclang-rt-14-dev='/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'

cmake --preset fuzz
cmake --build --preset fuzz --target vtcollect_fuzz

# New inputs go to a scratch corpus; the seeds in the tree stay as they are.
work=build/fuzz/run
rm -rf "$work"
mkdir -p "$work/corpus" build/fuzz/artifacts
build/fuzz/fuzz/vtcollect_fuzz -max_total_time=60 -timeout=10 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="$PWD/build/fuzz/artifacts/" \
  "$work/corpus" fuzz/corpus
