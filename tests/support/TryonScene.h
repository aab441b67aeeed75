#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/objects/Layer.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "tests/support/AppHarness.h"

namespace testing_support {

// A piece's picture: a transparent canvas of `canvasW` x `canvasH` with an opaque rectangle of
// `rgb` at (x, y, w, h); written as a PNG.
inline void writePiece(const std::filesystem::path& file, int canvasW, int canvasH, int x, int y,
                       int w, int h, uint32_t rgb) {
  std::filesystem::create_directories(file.parent_path());
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, canvasW, canvasH);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_destroy(cr);
  ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
}

// The app of user 7 on the try-on screen, with an items folder for the user.
struct TryonScene : ::testing::Test {
  static constexpr const char* kUser = "7";
  AppHarness app{640, 960};

  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
    app.main->userID = kUser;
    app.main->model->user_obj._id = kUser;
    app.main->navigator->goForvardScreen(2);
    app.advance(1000);
    ASSERT_EQ(kelmora::Navigator::activScreen(), 2);
  }
  void TearDown() override { platform::log::setEcho(true); }

  kelmora::Tryon& tryon() { return *app.main->tryon; }
  std::filesystem::path items() const { return app.docs.path() / ".kelmora" / "items" / kUser; }
  // A piece of w x h in `rgb` with a 10-pixel transparent margin round it.
  std::string piece(const std::string& name, int w, int h, uint32_t rgb) {
    writePiece(items() / name, w + 20, h + 20, 10, 10, w, h, rgb);
    return name;
  }
  // Adds a layer for the picture and lets it load.
  kelmora::Layer& add(const std::string& image) {
    tryon().addNewLayer(image);
    app.advance(50);
    return *tryon().layers().back();
  }
  platform::Point centreOf(const platform::DisplayObject& obj) {
    const platform::Rect b = obj.getBounds(&app.host.stage());
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  // The canvas's centre on the stage, where a new layer's piece is centred.
  static platform::Point viewCentre() {
    return {kelmora::Model::viewWidth() / 2.0, kelmora::Model::viewHeight() / 2.0};
  }
};

}  // namespace testing_support
