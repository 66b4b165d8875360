#!/usr/bin/env bash
# Regenerates the shipped resource tree (res/) from the readable sources in tools/data/.
#   tools/gen-resources.sh [BUILD_DIR]     (default: build)
# Each generator is the program qel-gen-<name> built from tools/gen-<name>/ and is
# run with the repository root as its only argument. Add new ones to the list.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

generators=(
  catalogue
  udev
  res
)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
fi
targets=()
for name in "${generators[@]}"; do targets+=("qel-gen-$name"); done
cmake --build "$build" --target "${targets[@]}"

for name in "${generators[@]}"; do
  "$build/bin/qel-gen-$name" "$root"
done
