#!/usr/bin/env bash
# The browser build's arithmetic, built by emscripten and run under Node, with and without
# WebAssembly SIMD: the portable functions must reproduce the known-answer table the desktop tests
# hold, and bullets fired along the curves must move exactly as in the desktop build's run of the
# same program. Skipped (77) where emscripten or Node is missing.
# Usage: SRC TESTS OUT DESKTOP_TRAJECTORY GLM_INCLUDE_DIR
set -euo pipefail
src=$1 tests=$2 out=$3 desktop=$4 glm=$5
if ! command -v emcc >/dev/null || ! command -v node >/dev/null; then
  echo "emcc or node missing: skipped"
  exit 77
fi
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}   # emcc's optimiser finds acorn there
mkdir -p "$out/include"
# glm alone from the system's headers: the rest of that folder is the desktop's C library.
ln -sfn "$glm/glm" "$out/include/glm"
"$desktop" > "$out/trajectory_desktop.txt"
for simd in "" -msimd128; do
  build() {  # output, sources...
    local js=$1; shift
    # Linked for Node as one file: Node 20 cannot fetch a separate .wasm by its path.
    emcc -std=c++20 -O2 -ffp-contract=off $simd -I"$src" -I"$tests" -isystem "$out/include" "$@" \
      -sENVIRONMENT=node -sSINGLE_FILE=1 -o "$js"
  }
  echo "== emcc -O2 ${simd:-(no SIMD)}"
  build "$out/answers${simd}.js" "$tests/web/portable_math_check.cpp" \
    "$src/platform/base/portable_math.cpp"
  node "$out/answers${simd}.js"
  build "$out/trajectory${simd}.js" "$tests/web/trajectory_check.cpp" \
    "$src/platform/base/math.cpp" "$src/platform/base/portable_math.cpp"
  node "$out/trajectory${simd}.js" > "$out/trajectory_browser${simd}.txt"
  if ! diff "$out/trajectory_desktop.txt" "$out/trajectory_browser${simd}.txt"; then
    echo "bullets moved differently in the browser build (<: desktop, >: browser)"
    exit 1
  fi
  echo "bullets: $(tail -1 "$out/trajectory_desktop.txt"), as on the desktop"
done
