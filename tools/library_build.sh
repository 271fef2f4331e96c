#!/usr/bin/env bash
# Builds the Allegro 4 library static for another platform, once: takes its
# source (tools/library_source.sh), applies the platform's patches in the
# order of their names, and builds and installs it with the platform's
# CMake toolchain file. The build is kept in OUT/allegro-KEY/, keyed by what
# goes into it (the tarball, the patches, the toolchain file, the options,
# and NOTE, for what else decides the result, such as the compiler's
# version); builds of other keys are removed. Prints the folder, whose
# install/ holds the library and src/ its patched source.
# Usage: tools/library_build.sh OUT TOOLCHAIN_FILE PATCH_DIR [NOTE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1 toolchain=$2 patches=$3 note=${4:-}
jobs=$(nproc)

tarball=$(bash "$root/tools/library_source.sh")
OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DSHARED=off -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off
  -DWANT_DOCS=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off)
key=$({
  sha256sum "$tarball" "$patches"/*.patch "$toolchain" | cut -d ' ' -f 1
  echo "${OPTIONS[*]}"
  echo "$note"
} | sha256sum | cut -c 1-16)
library=$out/allegro-$key
if [[ ! -f "$library/install/lib/liballeg.a" ]]; then
  echo "== building the library with $(basename "$toolchain") (once; kept in $library)" >&2
  rm -rf "$library"
  mkdir -p "$library/src"
  tar -xzf "$tarball" -C "$library/src" --strip-components=1
  # No fuzz: a patch whose context has moved fails, rather than land elsewhere.
  for patch_file in "$patches"/*.patch; do
    patch -d "$library/src" -p1 --quiet --fuzz=0 <"$patch_file"
  done
  # Its own warnings are not ours to fix; its paths stay out of the program.
  cmake -S "$library/src" -B "$library/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${OPTIONS[@]}" \
    -DCMAKE_INSTALL_PREFIX="$library/install" -Wno-dev -Wno-deprecated \
    -DCMAKE_C_FLAGS="-w -ffile-prefix-map=$library=allegro" >/dev/null
  cmake --build "$library/build" -j "$jobs" >/dev/null
  cmake --install "$library/build" >/dev/null
fi
find "$out" -maxdepth 1 -name 'allegro-*' ! -name "allegro-$key" -exec rm -rf {} +
echo "$library"
