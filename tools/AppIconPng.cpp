// Writes the program's icon for the desktop's icon theme: a PNG of SIDE pixels (the install
// target puts it in share/icons/hicolor/SIDExSIDE/apps), or, for a name ending in .svg, the
// scalable icon of the same drawing (share/icons/hicolor/scalable/apps).
//
//   kelmora_icon OUTPUT.png|OUTPUT.svg [SIDE]      (SIDE defaults to 256)

#include <cairo.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "desktop/AppIcon.h"
#include "platform/text/Fonts.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kelmora_icon OUTPUT.png|OUTPUT.svg [SIDE]\n");
    return 2;
  }
  const int side = argc > 2 ? std::stoi(argv[2]) : 256;
  if (side < 16 || side > 1024) {
    std::fprintf(stderr, "kelmora_icon: side %d out of 16..1024\n", side);
    return 2;
  }
  if (!platform::registerAppFonts(std::string(KELMORA_ASSETS_DIR) + "/fonts")) return 1;
  if (std::string_view(argv[1]).ends_with(".svg")) {
    if (writeAppIconSvg(argv[1], side)) return 0;
    std::fprintf(stderr, "kelmora_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  const platform::PixelBufferPtr icon = drawAppIconPicture(side);
  if (!icon || cairo_surface_write_to_png(icon->surface(), argv[1]) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "kelmora_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
