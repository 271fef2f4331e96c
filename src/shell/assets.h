#pragma once
// The asset pack and the meaning of its first entries, its pictures.

#include <allegro.h>

// PIC_FIELD = 0 to SHEET_MARCHER and their count PACK_PICTURES, written by
// the build from the list of the pack's entries, assets/pack.txt.
#include "shell/pack_index.h"

// The datafile array that load_datafile returns; its first PACK_PICTURES
// entries are bitmaps.
using AssetPack = DATAFILE*;

inline constexpr const char* PACK_FILE = "Tulka.dat";

// The pointer picture is 30 x 30 with its hot spot in the middle.
inline constexpr int POINTER_SIZE = 30;
inline constexpr int POINTER_HOT_SPOT = 15;

// The bitmap of entry `index` of a loaded pack.
inline BITMAP* pack_bitmap(AssetPack pack, int index) { return static_cast<BITMAP*>(pack[index].dat); }
