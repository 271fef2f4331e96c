#pragma once
// The asset pack and the meaning of its first ten entries.

#include <allegro.h>

// PIC_FIELD = 0 to SHEET_MARCHER = 9, written by the build from the list of
// the pack's entries, assets/pack.txt.
#include "shell/pack_index.h"

// The datafile array that load_datafile returns; entries 0 to 9 are bitmaps.
using AssetPack = DATAFILE*;

inline constexpr const char* PACK_FILE = "Tulka.dat";

inline constexpr int PACK_PICTURES = 10;

// The pointer picture is 30 x 30 with its hot spot in the middle.
inline constexpr int POINTER_SIZE = 30;
inline constexpr int POINTER_HOT_SPOT = 15;

// The bitmap of entry `index` of a loaded pack.
inline BITMAP* pack_bitmap(AssetPack pack, int index) { return static_cast<BITMAP*>(pack[index].dat); }
