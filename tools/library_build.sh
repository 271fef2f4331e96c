#!/usr/bin/env bash
# Builds the Allegro 4 library static for another platform, once: takes its
# source (tools/library_source.sh), applies the platform's patches in the
# order of their names, and builds and installs it with the platform's
# CMake toolchain file. The build is kept in OUT/allegro-KEY/, keyed by what
# goes into it (the tarball, the patches, the toolchain file, the options,
# and NOTE, for what else decides the result, such as the compiler's
# version); builds of other keys are removed. Prints the folder, whose
# install/ holds the library and src/ its patched source.
# Usage: tools/library_build.sh OUT TOOLCHAIN_FILE PATCH_DIR [NOTE [BUILD_TYPE]]
#   BUILD_TYPE: CMake's, Release by default; the web build takes MinSizeRel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1 toolchain=$2 patches=$3 note=${4:-} build_type=${5:-Release}
jobs=$(nproc)

tarball=$(bash "$root/tools/library_source.sh")
OPTIONS=(-DCMAKE_BUILD_TYPE="$build_type" -DSHARED=off -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off
  -DWANT_DOCS=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off)
# Its warnings are shown, not fixed here; a pointer kept in an integer of
# another size is an error, as on 64-bit Windows a long is 32 bits (the
# Win64 mend is about these).
WARNINGS="-Wall -Werror=pointer-to-int-cast -Werror=int-to-pointer-cast"
key=$({
  sha256sum "$tarball" "$patches"/*.patch "$toolchain" | cut -d ' ' -f 1
  echo "${OPTIONS[*]} $WARNINGS"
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
  # Its paths stay out of the program.
  cmake -S "$library/src" -B "$library/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${OPTIONS[@]}" \
    -DCMAKE_INSTALL_PREFIX="$library/install" -Wno-dev -Wno-deprecated \
    -DCMAKE_C_FLAGS="$WARNINGS -ffile-prefix-map=$library=allegro" >/dev/null
  log=$library/build.log
  cmake --build "$library/build" -j "$jobs" >"$log" 2>&1 || {
    grep -E 'error' "$log" >&2 || tail -n 40 "$log" >&2
    echo "library_build.sh: the library did not build (the whole log: $log)" >&2
    exit 1
  }
  echo "== the library's own warnings: $(grep -c 'warning:' "$log" || true), by kind:" >&2
  grep -o '\[-W[a-z0-9=-]*\]' "$log" | sort | uniq -c | sort -rn >&2 || true
  cmake --install "$library/build" >/dev/null
fi
find "$out" -maxdepth 1 -name 'allegro-*' ! -name "allegro-$key" -exec rm -rf {} +
echo "$library"
