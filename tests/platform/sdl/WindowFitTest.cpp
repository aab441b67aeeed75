#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/sdl/WindowFit.h"

using namespace platform;

// A 640x960 stage in windows of other shapes: where it lies, where a window point lands on
// it, and which window pixels show a stage rectangle.
TEST(WindowFit, ScalesUniformlyAndCentres) {
  struct Case {
    const char* what;
    int windowW, windowH;
    IntRect view;
  } cases[] = {
      {"the stage's size", 640, 960, {0, 0, 640, 960}},
      {"wider", 1280, 960, {320, 0, 640, 960}},
      {"taller", 640, 1600, {0, 320, 640, 960}},
      {"smaller", 320, 480, {0, 0, 320, 480}},
      {"smaller and wider", 800, 480, {240, 0, 320, 480}},
      {"full screen, landscape", 1920, 1080, {600, 0, 720, 1080}},
      {"full screen, portrait", 1080, 1920, {0, 150, 1080, 1620}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowFit fit(640, 960, c.windowW, c.windowH);
    EXPECT_EQ(fit.view, c.view);
    EXPECT_EQ(fit.identity(), c.windowW == 640 && c.windowH == 960);
    const double s = c.view.width / 640.0;
    EXPECT_DOUBLE_EQ(c.view.height / 960.0, s);  // the aspect is kept

    // The centre of a button at (100, 700, 200 x 80) in window coordinates lands on it.
    const Point hit = fit.toStage(c.view.x + 200 * s, c.view.y + 740 * s);
    EXPECT_NEAR(hit.x, 200, 1e-9);
    EXPECT_NEAR(hit.y, 740, 1e-9);
    // The window's corners lie on the stage's corners or beyond them, on the bars.
    const Point topLeft = fit.toStage(0, 0), bottomRight = fit.toStage(c.windowW, c.windowH);
    EXPECT_LE(topLeft.x, 0);
    EXPECT_LE(topLeft.y, 0);
    EXPECT_GE(bottomRight.x, 640);
    EXPECT_GE(bottomRight.y, 960);
    if (c.view.x > 0) {
      EXPECT_LT(fit.toStage(c.view.x - 1, c.windowH / 2.0).x, 0);
    }
    if (c.view.y > 0) {
      EXPECT_LT(fit.toStage(c.windowW / 2.0, c.view.y - 1).y, 0);
    }

    // A stage rectangle maps to window pixels that hold every pixel sampled from it, and no
    // window pixel outside the view.
    const Rect r{101, 203, 37, 19};
    const IntRect w = fit.toWindow(r);
    EXPECT_EQ(w.intersected(fit.view), w);
    for (int y = fit.view.y; y < fit.view.bottom(); ++y) {
      const int sy = fit.sourceY(y);
      const bool rowIn = sy >= 203 && sy < 222;
      for (int x = fit.view.x; x < fit.view.right(); ++x) {
        const int sx = fit.sourceX(x);
        if (rowIn && sx >= 101 && sx < 138) {
          ASSERT_TRUE(x >= w.x && x < w.right() && y >= w.y && y < w.bottom())
              << "window pixel " << x << "," << y << " shows " << sx << "," << sy;
        }
      }
    }
    // The whole stage maps to the whole view.
    EXPECT_EQ(fit.toWindow(Rect{0, 0, 640, 960}), fit.view);
    // Sampling runs forward through the stage; enlarged, every stage pixel is shown.
    std::vector<bool> columns(640), rows(960);
    for (int x = fit.view.x; x < fit.view.right(); ++x) {
      if (x > fit.view.x) {
        EXPECT_LE(fit.sourceX(x - 1), fit.sourceX(x));
      }
      columns[fit.sourceX(x)] = true;
    }
    for (int y = fit.view.y; y < fit.view.bottom(); ++y) rows[fit.sourceY(y)] = true;
    if (s >= 1) {
      EXPECT_EQ(std::count(columns.begin(), columns.end(), true), 640);
      EXPECT_EQ(std::count(rows.begin(), rows.end(), true), 960);
    }
  }
}
