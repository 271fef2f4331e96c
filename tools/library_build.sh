#!/usr/bin/env bash
# Builds the Allegro 4 library static for another platform, once: takes its
# source (tools/library_source.sh), copies the platform's own files into it,
# applies the platform's patches in the order of their names, and builds and
# installs it with the platform's CMake toolchain file. The build is kept in
# OUT/allegro-KEY/, keyed by what goes into it (the tarball, every file of
# PLATFORM_DIR by its path and contents, the toolchain file, the options,
# and NOTE, for what else decides the result, such as the compiler's
# version); builds of other keys are removed. Prints the folder, whose
# install/ holds the library and src/ its source as built.
# Usage: tools/library_build.sh OUT TOOLCHAIN_FILE PLATFORM_DIR [NOTE [BUILD_TYPE]]
#   PLATFORM_DIR: the *.patch files at its top change the library's own
#   files; every file in its folders is a file of the platform's own, copied
#   to the same path in the library's tree (src/web/wkey.c to src/web/).
#   BUILD_TYPE: CMake's, Release by default; the web build takes MinSizeRel.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1 toolchain=$2 platform=$3 note=${4:-} build_type=${5:-Release}
jobs=$(nproc)

tarball=$(bash "$root/tools/library_source.sh")
OPTIONS=(-DCMAKE_BUILD_TYPE="$build_type" -DSHARED=off -DWANT_EXAMPLES=off -DWANT_TOOLS=off -DWANT_TESTS=off
  -DWANT_DOCS=off -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off)
# Its warnings are shown, not fixed here; a pointer kept in an integer of
# another size is an error, as on 64-bit Windows a long is 32 bits (the
# Windows build's 03-pointer-sized-addresses.patch fixes these).
WARNINGS="-Wall -Werror=pointer-to-int-cast -Werror=int-to-pointer-cast"

mapfile -d '' -t files < <(cd "$platform" && find . -type f -printf '%P\0' | LC_ALL=C sort -z)
((${#files[@]} > 0)) || { echo "library_build.sh: $platform holds no files" >&2; exit 1; }
patch_files=() own_files=()
for file in "${files[@]}"; do
  if [[ "$file" == */* ]]; then
    own_files+=("$file")
  elif [[ "$file" == *.patch ]]; then
    patch_files+=("$file")
  else
    echo "library_build.sh: $platform/$file is neither a patch nor in a folder of the library's tree" >&2
    exit 1
  fi
done

key=$({
  sha256sum "$tarball" "$toolchain" | cut -d ' ' -f 1
  # Each file by its path and its contents: a new, renamed or changed file
  # makes another key.
  (cd "$platform" && sha256sum -- "${files[@]}")
  echo "${OPTIONS[*]} $WARNINGS"
  echo "$note"
} | sha256sum | cut -c 1-16)
library=$out/allegro-$key
if [[ ! -f "$library/install/lib/liballeg.a" ]]; then
  echo "== building the library with $(basename "$toolchain") (once; kept in $library)" >&2
  rm -rf "$library"
  mkdir -p "$library/src"
  tar -xzf "$tarball" -C "$library/src" --strip-components=1
  # The platform's own files are new to the library: one of its own files is
  # changed by a patch, which says what it changes and why.
  for file in "${own_files[@]}"; do
    if [[ -e "$library/src/$file" ]]; then
      echo "library_build.sh: $file is the library's own file: change it with a patch in $platform" >&2
      exit 1
    fi
  done
  ((${#own_files[@]} == 0)) || (cd "$platform" && cp --parents -- "${own_files[@]}" "$library/src/")
  # No fuzz: a patch whose context has moved fails, rather than land elsewhere.
  for patch_file in "${patch_files[@]}"; do
    patch -d "$library/src" -p1 --quiet --fuzz=0 <"$platform/$patch_file"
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
