// Legibility on the screen as drawn: the tools' help over any photo, and the small captions
// of the bars and the share forms, hold the contrast ratio of 4.5:1 that small text needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/mobile/ui/UIButton.h"
#include "app/screens/Tryon.h"
#include "app/screens/TryonTool.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/TextField.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Contrast.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::contrastRatio;
using testing_support::measure;
using testing_support::TextContrast;

namespace {

// This is the minimum every measured ratio is compared with, by >=, so exactly 4.5 passes.
constexpr double kSmallText = 4.5;

enum class Photo { White, Black, Person };

std::string photoName(Photo p) {
  return p == Photo::White ? "White" : p == Photo::Black ? "Black" : "Person";
}

using HelpCase = std::tuple<std::string, Photo, std::pair<int, int>>;

struct ToolHelpOnPhotos : ::testing::TestWithParam<HelpCase> {};

// Walks the route of a user: try-on screen, photo, piece, tool bar, tool. The advances between the
// steps let each opening finish before the next tap looks for its target, and the last one draws
// the frame that is measured.
TEST_P(ToolHelpOnPhotos, TheHelpKeepsFourAndAHalfToOneOnTheWorstPixelBehindIt) {
  const auto& [tool, photo, size] = GetParam();
  platform::log::setEcho(false);
  AppHarness app(size.first, size.second);
  app.startUp();
  // The same id stands in the path of `items` below, because the piece is later added by its file
  // name alone.
  app.main->userID = "7";
  app.main->model->user_obj._id = "7";
  app.main->navigator->goForvardScreen(2);
  app.advance(1000);
  Tryon& tryon = *app.main->tryon;

  platform::PixelBufferPtr picture;
  if (photo == Photo::Person) {
    const auto file = std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos/person-512.png";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no fixture " << file;
    picture = platform::decodeImageFile(file).pixels;
    ASSERT_NE(picture, nullptr);
  } else {
    // White and black are the two ends of luminance: ink that reads well on one has little
    // contrast with the other, unless something lies between help and photo.
    picture = platform::PixelBuffer::create(400, 960, false,
                                            photo == Photo::White ? 0xFFFFFFFF : 0xFF000000);
  }
  tryon.showMedia(picture);
  const std::filesystem::path items = app.docs.path() / ".kelmora" / "items" / "7" / "piece.png";
  testing_support::writePiece(items, 220, 220, 10, 10, 200, 200, 0x7F4F9F);
  tryon.addNewLayer("piece.png");
  app.advance(100);

  ASSERT_TRUE(app.host.tap("toolButton"));
  app.advance(400);
  ASSERT_TRUE(app.host.tap(tool));
  app.advance(400);
  TryonTool* open = tryon.toolTable().find(tool);
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->isOpen());
  const std::shared_ptr<platform::TextField>& help = open->help();
  ASSERT_NE(help, nullptr);
  ASSERT_TRUE(help->visible());
  app.advance(20);

  const TextContrast c = measure(*app.host.renderer().frame(), *help);
  // A ratio taken over hardly any background would say nothing about legibility.
  ASSERT_GT(c.background, 100) << "the help has letters with room between them";
  EXPECT_GE(c.worst, kSmallText) << tool << " over " << photoName(photo) << ", ink 0x" << std::hex
                                 << c.ink;
  platform::log::setEcho(true);
}

INSTANTIATE_TEST_SUITE_P(
    ToolsPhotosSizes, ToolHelpOnPhotos,
    ::testing::Combine(::testing::Values("ERASE_BUTTON", "MAGIC_BUTTON", "DISTORT_BUTTON"),
                       ::testing::Values(Photo::White, Photo::Black, Photo::Person),
                       ::testing::Values(std::pair{640, 960}, std::pair{1080, 1920})),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores. Cut at its first underscore, the
      // tool gives names such as `ERASE_White_640`, where the width alone tells the two sizes
      // apart.
      std::string tool = std::get<0>(info.param);
      tool = tool.substr(0, tool.find('_'));
      return tool + "_" + photoName(std::get<1>(info.param)) + "_" +
             std::to_string(std::get<2>(info.param).first);
    });

}  // namespace

namespace {

// The caption under a bar button's icon: the strip of its lower third, where only the caption
// is drawn. Its darkest pixel is the caption's ink, its lightest the bar behind it.
double captionContrast(const platform::PixelBuffer& frame, const platform::Rect& button) {
  uint32_t darkest = 0xFFFFFF, lightest = 0;
  // Relative luminance runs from 0 to 1, so with these starting values the first pixel replaces
  // both extremes.
  double lo = 2, hi = -1;
  // For a button 100 high at y 0 these are rows 64 to 91.
  const int y0 = static_cast<int>(button.y + 0.64 * button.height);
  const int y1 = static_cast<int>(button.y + 0.92 * button.height);
  const int x0 = static_cast<int>(button.x + 4), x1 = static_cast<int>(button.right() - 4);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = frame.getPixel(x, y);
      const double l = testing_support::relativeLuminance(p);
      if (l < lo) lo = l, darkest = p;
      if (l > hi) hi = l, lightest = p;
    }
  return contrastRatio(darkest, lightest);
}

struct Captions : testing_support::TryonScene {
  // Measures the caption in the frame drawn last. The bounds are in stage coordinates because they
  // are used directly as pixel positions in the frame. A button that cannot be touched gives 0,
  // which fails the caller's check too.
  double of(const std::string& name) {
    const auto at = app.host.findTouchable(name);
    EXPECT_TRUE(at.has_value()) << name;
    if (!at) return 0;
    auto* target = app.host.stage().objectUnderPoint(at->x, at->y);
    EXPECT_NE(target, nullptr);
    const platform::Rect b = target->getBounds(&app.host.stage());
    return captionContrast(*app.host.renderer().frame(), b);
  }
};

TEST_F(Captions, TheTryonFooterAndToolBarCaptionsKeepFourAndAHalfToOne) {
  ASSERT_TRUE(app.host.tap("toolButton"));
  app.advance(400);
  for (const char* name :
       {"camButton", "clearButton", "saveButton", "UNDO_BUTTON", "RESIZE_BUTTON", "ROTATE_BUTTON",
        "ERASE_BUTTON", "MAGIC_BUTTON", "TRANS_BUTTON", "TRASH_BUTTON"})
    EXPECT_GE(of(name), kSmallText) << name;
}

TEST_F(Captions, TheViewersCaptionsAndTheShareFormsFieldTitlesKeepFourAndAHalfToOne) {
  app.main->navigator->goForvardScreen(4);
  app.advance(1000);
  for (const char* name : {"prevFav", "nextFav"}) EXPECT_GE(of(name), kSmallText) << name;

  app.main->navigator->goForvardScreen(2);
  app.advance(1000);
  auto photo = platform::PixelBuffer::create(200, 400, false, 0xFF808080);
  tryon().showMedia(photo);
  ASSERT_TRUE(app.host.tap("shareButton"));
  app.advance(600);
  int seen = 0;
  for (const char* tab : {"faceTab", "twittTab", "emailTab"}) {
    // A tab that cannot be touched is not tapped, but the walk below still measures whatever form
    // is on the screen.
    if (app.host.findTouchable(tab)) {
      app.host.tap(tab);
      app.advance(300);
    }
    std::vector<platform::TextField*> captions;
    // Collects the captions that can be seen. A hidden object ends the descent, so nothing inside
    // a hidden form is measured. The lambda calls itself by name, hence the `std::function`.
    std::function<void(platform::DisplayObject&)> walk = [&](platform::DisplayObject& o) {
      if (!o.visible()) return;
      const std::string& n = o.name();
      // The length is tested first so that the subtraction cannot wrap below zero. `a_caption`
      // counts, `_caption` alone does not.
      if (n.size() > 8 && n.compare(n.size() - 8, 8, "_caption") == 0)
        if (auto* tf = dynamic_cast<platform::TextField*>(&o)) captions.push_back(tf);
      if (auto* c = dynamic_cast<platform::Container*>(&o))
        for (const auto& child : c->children()) walk(*child);
    };
    walk(app.host.stage());
    app.advance(20);
    for (platform::TextField* caption : captions) {
      const TextContrast c = measure(*app.host.renderer().frame(), *caption);
      EXPECT_GE(c.worst, kSmallText) << caption->name();
      ++seen;
    }
  }
  // With no caption found the loop would check nothing and pass. A caption visible under several
  // tabs is counted once for each.
  EXPECT_GT(seen, 0) << "the share forms' field titles were found";
}

}  // namespace
