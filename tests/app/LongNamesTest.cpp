/*
 * Checks that names too long for their place are cut with an ellipsis inside their boxes, on the
 * home screen and on the items sheet. Each run takes one view size and one name, enters the main
 * menu under a user id set by hand, and feeds the name in through the screens' own setters. Text
 * fields are judged by their measured width, their drawn pixels and their position; the favourite
 * row, which keeps its label as a picture, by its pixels alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/objects/ListItem.h"
#include "app/screens/Categories.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

// A 300-character name, and a name of only wide CJK characters (日本語名).
const std::string kLong = [] {
  // The phrase has 39 characters, so eight rounds make 312, which are then cut to 300.
  std::string s;
  while (s.size() < 300) s += "Striped linen shirt with pearl buttons ";
  return s.substr(0, 300);
}();
const std::string kCjk = [] {
  std::string s;
  // Each round adds four characters of three bytes, so the name ends at 48 characters in 144
  // bytes, with no space to break at.
  for (int i = 0; i < 12; ++i) s += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE5\x90\x8D";
  return s;
}();

struct Size {
  int w, h;
};

// Scans columns from the right and returns the first one holding a pixel whose alpha is above 64,
// so faint edge smoothing does not count as ink. A picture without ink gives -1.
int lastInkColumn(const platform::PixelBuffer& b) {
  for (int x = b.width() - 1; x >= 0; --x)
    for (int y = 0; y < b.height(); ++y)
      if ((b.getPixel32(x, y) >> 24) > 64) return x;
  return -1;
}

// The field keeps the whole name and shows it ellipsized inside its box, and the box lies
// inside the view of its screen.
void expectEllipsized(const platform::TextField& field, const std::string& name,
                      const platform::DisplayObject& screen, const char* what) {
  SCOPED_TRACE(what);
  // The shortening must touch only what is drawn; text() still returns the full name.
  EXPECT_EQ(field.text(), name);
  EXPECT_TRUE(field.ellipsized());
  const double inner = field.boxWidth() - 2 * platform::TextField::kGutter;
  EXPECT_LE(field.textWidth(), std::ceil(inner)) << "whole pixels";
  // The rightmost column has to stay free of ink: in a box 200 wide, the last ink may be in column
  // 198 at most.
  EXPECT_LT(lastInkColumn(*field.renderedBuffer()), field.boxWidth() - 1);
  const platform::Rect box = field.getBounds(&screen);
  // Half a pixel of slack on both sides allows for fractional positions.
  EXPECT_LE(box.x + box.width, Model::viewWidth() + 0.5) << box.x << " " << box.width;
  EXPECT_GE(box.x, -0.5);
}

}  // namespace

class LongNames : public ::testing::TestWithParam<std::tuple<Size, std::string>> {
 protected:
  void SetUp() override {
    // The log's echo is off while a test runs, and TearDown turns it on again for the tests that
    // follow.
    platform::log::setEcho(false);
    const auto [size, name] = GetParam();
    app = std::make_unique<AppHarness>(size.w, size.h);
    app->startUp();
    // Stands in for a login: the id is set on both Main and the model before the main menu opens,
    // and the records below use the same "7".
    app->main->userID = "7";
    app->main->model->user_obj._id = "7";
    app->main->navigator->goForvardScreen(1);
    app->advance(1000);
  }
  void TearDown() override { platform::log::setEcho(true); }
  std::unique_ptr<AppHarness> app;
};

TEST_P(LongNames, EndWithAnEllipsisInsideTheirBoxes) {
  const std::string& name = std::get<1>(GetParam());
  MainMenu& menu = *app->main->mainMenu;

  // The profile's name in the home header, and a favourite's row in the home list.
  Categories& home = *menu.catScreen;
  UserRecord user;
  user._id = "7";
  user._userName = name;
  home.setUser(user);
  expectEllipsized(*home.name_tf, name, home, "profile name");
  FavoriteRecord favourite;
  favourite.id = "1";
  favourite.name = name;
  favourite.image = "f.jpg";
  home.addNewFavorites({favourite});
  ASSERT_EQ(home.favlistItems_arr.size(), 1u);
  {
    // The favourite rows draw their label once, into a picture of its box.
    const UIListItem& row = *home.favlistItems_arr[0];
    ASSERT_NE(row.textTexture(), nullptr);
    const platform::PixelBuffer& label = *row.textTexture()->buffer();
    const int last = lastInkColumn(label);
    EXPECT_LT(last, label.width() - 1) << "favourite row: the text stops inside its box";
    // The lower bound rules out an empty or early-cut label: with a label 400 wide, the last ink
    // must lie beyond column 300.
    EXPECT_GT(last, label.width() * 3 / 4) << "favourite row: after a full line";
  }

  // The items sheet: its header texts and a thumbnail's name.
  menu.showItems();
  // The sheet gets time to open before its boxes are measured against the view.
  app->advance(1000);
  Items& sheet = *menu.itemsScreen;
  sheet.setHeaderCategory(name);
  sheet.setFilter(name);
  expectEllipsized(*sheet.category_tf, name, sheet, "sheet category");
  expectEllipsized(*sheet.filter_tf, name, sheet, "sheet filter");
  const ItemRecord piece{"1", name, "1", "1", "1", "1", "p.png", "7"};
  menu.setItems({piece});
  app->advance(100);
  // Stops the test here if the row is absent, since the next line reads row 0.
  ASSERT_EQ(sheet.items_arr.size(), 1u);
  expectEllipsized(*sheet.rowAt(0)->title(), name, sheet, "thumbnail name");
}

// Two sizes by two names give four runs. The suffix must be unique and made of letters, digits or
// underscores, as in "640x960Latin300" and "1080x1920Cjk".
INSTANTIATE_TEST_SUITE_P(Sizes, LongNames,
                         ::testing::Combine(::testing::Values(Size{640, 960}, Size{1080, 1920}),
                                            ::testing::Values(kLong, kCjk)),
                         [](const auto& info) {
                           const Size s = std::get<0>(info.param);
                           return std::to_string(s.w) + "x" + std::to_string(s.h) +
                                  (std::get<1>(info.param) == kLong ? "Latin300" : "Cjk");
                         });
