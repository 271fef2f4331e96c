/*
 * Both helpers draw pictures of the loaded asset_pack into a bitmap: the backdrop is copied opaque
 * over what was there, while the pointer's mask colour stays see-through.
 */
#include "view/screens.h"

#include "shell/globals.h"

void draw_backdrop(BITMAP* target, int picture) {
  blit(pack_bitmap(asset_pack, picture), target, 0, 0, 0, 0, BACKDROP_W, BACKDROP_H);
}

void draw_pointer(BITMAP* target) {
  masked_blit(pack_bitmap(asset_pack, PIC_POINTER), target, 0, 0, mouse_x - POINTER_HOT_SPOT,
              mouse_y - POINTER_HOT_SPOT, POINTER_SIZE, POINTER_SIZE);
}
