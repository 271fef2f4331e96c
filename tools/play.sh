#!/usr/bin/env bash
# Builds the game and its asset pack in build-play/, the player's own build
# (no tests, no benchmarks, a compiler's warning does not stop it), apart
# from the test command's build/, then starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-play
bash "$root/tools/setup.sh" play
cmake -S "$root" --preset play >/dev/null
(cd "$root" && cmake --build --preset play -j "$(nproc)")
# The game reads Tulka.dat from its working directory.
cd "$build"
exec ./tulka
