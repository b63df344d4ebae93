#!/usr/bin/env bash
# The portable functions' known-answer check built by emscripten and run under Node: the browser
# build's arithmetic must reproduce the table the desktop tests hold, with and without WebAssembly
# SIMD. Skipped (77) where emscripten or Node is missing. Usage: SRC TESTS OUT
set -euo pipefail
src=$1 tests=$2 out=$3
if ! command -v emcc >/dev/null || ! command -v node >/dev/null; then
  echo "emcc or node missing: skipped"
  exit 77
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}   # emcc's optimiser finds acorn there
mkdir -p "$out"
for simd in "" -msimd128; do
  js="$out/portable_math_check${simd}.js"
  # Linked for Node as one file: Node 20 cannot fetch a separate .wasm by its path.
  emcc -std=c++20 -O2 -ffp-contract=off $simd -I"$src" -I"$tests" \
    "$tests/web/portable_math_check.cpp" "$src/platform/base/portable_math.cpp" \
    -sENVIRONMENT=node -sSINGLE_FILE=1 -o "$js"
  echo "== emcc -O2 ${simd:-(no SIMD)}"
  node "$js"
done
