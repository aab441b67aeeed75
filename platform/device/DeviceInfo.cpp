/*
 * Answers with the bounds of SDL's display 0 when video is initialised and the query succeeds,
 * otherwise with the last size the host set, which is 0 by 0 until then.
 */
#include "platform/device/DeviceInfo.h"

#include <SDL.h>

namespace platform {

namespace {
int gHostWidth = 0;
int gHostHeight = 0;
}  // namespace

void setHostScreenSize(int width, int height) {
  gHostWidth = width;
  gHostHeight = height;
}

DeviceInfo currentDevice() {
  DeviceInfo info;
  info.platformId = "LNX";
  info.screenWidth = gHostWidth;
  info.screenHeight = gHostHeight;
  SDL_Rect bounds;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayBounds(0, &bounds) == 0) {
    info.screenWidth = bounds.w;
    info.screenHeight = bounds.h;
  }
  return info;
}

}  // namespace platform
