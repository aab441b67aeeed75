#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/mobile/ui/UIDivider.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/mobile/ui/events/UIListChangeEvent.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"

namespace list_testing {

using kelmora::UIDivider;
using kelmora::UIList;
using kelmora::UIListItem;
using PicturePtr = std::shared_ptr<platform::Picture>;

inline PicturePtr solid(int w, int h, uint32_t argb) {
  return std::make_shared<platform::Picture>(platform::PixelBuffer::create(w, h, true, argb));
}

// A stage of 400 x 400 with one list on it whose window is (0, 50, 300, 200): rows of 50
// pixels, four to a window. Time moves only by whole frames.
struct ListFixture : ::testing::Test {
  static constexpr double kTop = 50;
  static constexpr double kWindow = 200;
  static constexpr double kRowHeight = 50;

  std::shared_ptr<platform::Stage> stage = std::make_shared<platform::Stage>(400, 400);
  std::shared_ptr<UIList> list = std::make_shared<UIList>(300, kWindow, kTop);
  double now = 0;
  std::vector<std::string> changes;

  ListFixture() {
    stage->addChild(list);
    list->on<kelmora::UIListChangeEvent>(
        kelmora::UIListChangeEvent::CHANGE, [this](kelmora::UIListChangeEvent& e) {
          changes.push_back(std::to_string(e.index) + ":" + e.itemType);
        });
  }

  static std::shared_ptr<UIListItem> makeRow(double h = kRowHeight, bool toggle = false) {
    auto r = std::make_shared<UIListItem>(solid(300, static_cast<int>(h), 0xFF3366CC),
                                          solid(300, static_cast<int>(h), 0xFF99CCFF),
                                          solid(300, static_cast<int>(h), 0xFF0000AA));
    r->toggle = toggle;
    return r;
  }
  // `n` rows added one by one.
  std::vector<std::shared_ptr<UIListItem>> fill(int n, bool toggle = false) {
    std::vector<std::shared_ptr<UIListItem>> rows;
    for (int i = 0; i < n; ++i) {
      rows.push_back(makeRow(kRowHeight, toggle));
      list->addItem(rows.back());
    }
    return rows;
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      now += platform::FrameClock::kFrameMs;
      stage->advanceFrame(now);
    }
  }
  // Frames until no tween runs, at most 12 seconds' worth.
  void settle() {
    for (int i = 0; i < 12 * 60 && stage->tweens().busy(); ++i) frame();
  }
  void down(double y, double x = 100) { stage->pointerDown(x, y); }
  void move(double y, double x = 100) { stage->pointerMove(x, y); }
  void up(double y, double x = 100) { stage->pointerUp(x, y); }
  void tapAt(double y, double x = 100) {
    down(y, x);
    up(y, x);
  }
  // Presses at y1, moves once per frame in `frames` equal steps to y2 and releases there.
  void drag(double y1, double y2, int frames) {
    down(y1);
    for (int i = 1; i <= frames; ++i) {
      frame();
      move(y1 + (y2 - y1) * i / frames);
    }
    up(y2);
  }
  // The stage y of the middle of row `pos` when the content is at rest at the top.
  static double rowCentre(int pos) { return kTop + kRowHeight * pos + kRowHeight / 2; }
};

}  // namespace list_testing
