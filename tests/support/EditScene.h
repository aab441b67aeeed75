#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/mobile/ui/UIButton.h"
#include "app/objects/Layer.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "platform/display/PixelBuffer.h"
#include "tests/support/TryonScene.h"

namespace testing_support {

// A piece's picture from row-major 0xAARRGGBB values (w x h), written as a PNG.
inline void writePixels(const std::filesystem::path& file, int w, int h,
                        const std::vector<uint32_t>& argb) {
  std::filesystem::create_directories(file.parent_path());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  const int stride = cairo_image_surface_get_stride(s) / 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      data[y * stride + x] = platform::premultiply(argb[static_cast<size_t>(y * w + x)]);
  cairo_surface_mark_dirty(s);
  ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
}

// The try-on screen with the tool bar at hand, for the tools that edit a piece.
struct EditScene : TryonScene {
  kelmora::Tools& bar() { return *app.main->tools; }
  kelmora::Layer& layer() { return *tryon().getActivLayer(); }
  platform::PixelBuffer& pixels() { return *layer().bitmap()->buffer(); }
  // The bar slid in, then a tap on the tool's button as a user makes it.
  void tapTool(const char* id) {
    if (!tryon().toolButton().activState) {
      ASSERT_TRUE(app.host.tap("toolButton"));
      app.advance(400);
    }
    ASSERT_TRUE(app.host.tap(id)) << id;
    app.advance(400);
  }
  // Where the picture's pixel grid point (x, y) of the active layer lies on the stage.
  platform::Point onStage(double x, double y) { return layer().bitmap()->localToGlobal({x, y}); }
  // A press, one move at the same point, and the release, with frames between.
  void pressMoveRelease(platform::Point p) {
    app.host.touchDown(p.x, p.y);
    app.advance(20);
    app.host.touchMove(p.x, p.y);
    app.advance(20);
    app.host.touchUp(p.x, p.y);
    app.advance(20);
  }
  // Drags a display object's centre by (dx, dy).
  void dragBy(const platform::DisplayObject& obj, double dx, double dy, double ms = 200) {
    const platform::Point c = centreOf(obj);
    app.host.drag(c.x, c.y, c.x + dx, c.y + dy, ms);
    app.advance(20);
  }
  static std::vector<uint32_t> all(const platform::PixelBuffer& b) { return b.getPixels(b.rect()); }
};

}  // namespace testing_support
