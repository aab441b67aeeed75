#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/objects/ListItem.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/DeletePopup.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/io/Database.h"
#include "platform/tween/TweenEngine.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;
using Thumbnail = ListItem::Thumbnail;

namespace {

constexpr const char* kUser = "7";
constexpr uint32_t kThumbColor = 0xFF2E8B57;

// The app on the main menu of user 7, with the items sheet slid in (its grid live) and a
// thumbnails folder for the user.
struct ItemsTest : ::testing::Test {
  AppHarness app{640, 960};

  void SetUp() override { open(); }
  void TearDown() override { platform::log::setEcho(true); }

  void open() {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
    app.main->userID = kUser;
    app.main->model->user_obj._id = kUser;
    app.main->navigator->goForvardScreen(1);
    app.advance(1000);
    app.main->mainMenu->showItems();
    app.advance(1000);
    ASSERT_DOUBLE_EQ(sheet().x(), 0);
    ASSERT_TRUE(sheet().listActive());
    std::filesystem::create_directories(thumbs());
  }

  Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  UIList& grid() { return *sheet().itemsList; }
  ListItem& row(size_t i) { return *sheet().rowAt(i); }
  std::filesystem::path thumbs() const { return app.docs.path() / ".kelmora" / "thumbs" / kUser; }
  double factor() const { return Model::getscreenFactor(); }

  static ItemRecord piece(int id, const std::string& name, const std::string& image,
                          const std::string& type = "1") {
    return {.id = std::to_string(id),
            .name = name,
            .catId = "1",
            .typeId = type,
            .occId = "1",
            .seasonId = "1",
            .image = image,
            .userId = kUser};
  }
  // n pieces whose thumbnails are "p<i>.png" (written or not).
  static ItemRecords pieces(int n) {
    ItemRecords rows;
    for (int i = 0; i < n; ++i)
      rows.push_back(piece(i + 1, "Piece " + std::to_string(i), "p" + std::to_string(i) + ".png"));
    return rows;
  }
  void writeThumb(const std::string& name, int w, int h, uint32_t argb = kThumbColor) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                         (argb & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, (thumbs() / name).c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  // Shows the rows; their thumbnails arrive with the next ticks.
  void show(const ItemRecords& rows) {
    app.main->mainMenu->setItems(rows);
    app.advance(50);
  }
  bool tapRow(size_t i) {
    const bool tapped = app.host.tap(row(i).name());
    app.advance(400);
    return tapped;
  }
  platform::Point centreOf(const platform::DisplayObject& obj) {
    const platform::Rect b = obj.getBounds(&app.host.stage());
    return {b.x + b.width / 2, b.y + b.height / 2};
  }
  // Presses on row i, drags the finger up by `by` pixels over half a second (slowly, so that
  // the throw after it stays short) and lets go.
  void dragFromRow(size_t i, double by) {
    const platform::Point p = centreOf(*row(i).back);
    app.host.drag(p.x, p.y, p.x, p.y - by, 500);
    settle();
  }
  // Until the throw that a release started has ended (at most its 10 s).
  void settle() {
    for (int i = 0; i < 11 * 60 && app.host.stage().tweens().busy(); ++i) app.advance(1000.0 / 60);
  }
  const std::optional<ItemRecord>& activItem() { return app.main->model->activItem; }
  std::string selectedId() {
    return sheet().activItem ? sheet().activItem->item().id : std::string("none");
  }
  void wheel(int notches) {
    const platform::Rect& w = grid().windowRect();
    for (int i = 0; i < std::abs(notches); ++i)
      app.host.stage().wheel(Model::viewWidth() / 2.0, w.y + w.height / 2, 0, notches > 0 ? -1 : 1);
  }
};

}  // namespace

// --- construction ---------------------------------------------------------------------------

TEST(ItemsConstruction, HeaderGridAndOverlayAtEveryFactor) {
  for (const auto& [w, h] : {std::pair{640, 960}, std::pair{1080, 1920}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    AppHarness app{w, h};
    app.startUp();
    Items& sheet = *app.main->mainMenu->itemsScreen;
    const double f = Model::getscreenFactor();

    // Header buttons, left to right, the last flush with the right edge.
    std::vector<UIButton*> buttons;
    for (const char* name : {"itemButton", "filterButton", "importButton", "addButton",
                             "removeButton", "tryonButton"}) {
      auto b = std::dynamic_pointer_cast<UIButton>(sheet.getChildByName(name));
      ASSERT_TRUE(b) << name;
      EXPECT_DOUBLE_EQ(b->y(), 0) << name;
      buttons.push_back(b.get());
    }
    EXPECT_DOUBLE_EQ(buttons[0]->x(), 0);
    EXPECT_DOUBLE_EQ(buttons[1]->x(), buttons[0]->width() + 5);
    EXPECT_DOUBLE_EQ(buttons[5]->x() + buttons[5]->width(), w);
    for (size_t i = 2; i < 5; ++i)
      EXPECT_DOUBLE_EQ(buttons[i]->x() + buttons[i]->width(), buttons[i + 1]->x()) << i;

    EXPECT_EQ(sheet.category_tf->text(), "Accessories");
    EXPECT_EQ(sheet.filter_tf->text(), "All Items");
    // Centred, as wide as the room between the filter and import buttons allows.
    EXPECT_NEAR(sheet.category_tf->x() + sheet.category_tf->boxWidth() / 2, w / 2.0, 0.5);
    EXPECT_GE(sheet.category_tf->x(), buttons[1]->x() + buttons[1]->width());
    EXPECT_LE(sheet.category_tf->x() + sheet.category_tf->boxWidth(), buttons[2]->x());
    EXPECT_NEAR(sheet.category_tf->boxWidth(),
                std::min(304 * f, std::floor(2 * (buttons[2]->x() - w / 2.0))), 1);
    EXPECT_DOUBLE_EQ(sheet.filter_tf->x(), sheet.category_tf->x());
    EXPECT_FALSE(sheet.category_tf->takesTouches());

    // The grid fills the view below the header, two columns from an unrounded origin.
    UIList& grid = *sheet.itemsList;
    auto header = sheet.getChildByName("itemsHeader");
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(grid.windowRect().y, header->height());
    EXPECT_DOUBLE_EQ(grid.windowRect().y + grid.windowRect().height, h);
    EXPECT_GE(grid.windowRect().width, w);
    EXPECT_TRUE(grid.multiSelect);
    EXPECT_EQ(grid.collumn(), 2);
    EXPECT_DOUBLE_EQ(grid.xDistance(), 50 * f);
    EXPECT_DOUBLE_EQ(grid.yDistance(), 50 * f);
    EXPECT_EQ(grid.gap, 40);
    EXPECT_EQ(grid.gapX, 40);
    EXPECT_GT(sheet.getChildIndex(header.get()), sheet.getChildIndex(&grid));
    EXPECT_FALSE(sheet.listActive());
    EXPECT_FALSE(grid.takesTouches());

    // The shadow lies just left of the sheet; the overlay waits hidden, on top.
    auto shadow = sheet.getChildByName("itemsShadow");
    ASSERT_TRUE(shadow);
    EXPECT_DOUBLE_EQ(shadow->x(), -shadow->width());
    EXPECT_DOUBLE_EQ(shadow->height(), h);
    EXPECT_FALSE(sheet.preloader->visible());
    EXPECT_EQ(sheet.getChildIndex(sheet.preloader.get()), sheet.numChildren() - 1);
    EXPECT_EQ(sheet.preloader->percentField()->text(), "0%");
    EXPECT_EQ(sheet.preloader->captionField()->text(), "Saving image");
    EXPECT_LT(sheet.preloader->percentField()->y(), sheet.preloader->captionField()->y());
  }
}

TEST_F(ItemsTest, HeaderLabelsFollowCategoryAndFilter) {
  sheet().setFilter("Shirts");
  EXPECT_EQ(sheet().filter_tf->text(), "Shirts");
  sheet().setHeaderCategory("Shoes");
  EXPECT_EQ(sheet().category_tf->text(), "Shoes");
  EXPECT_EQ(sheet().filter_tf->text(), "All Items");
}

TEST_F(ItemsTest, ProgressOverlayShowsCountsAndBlocksTheGrid) {
  show(pieces(2));
  sheet().preloader->showPercent(0);
  EXPECT_TRUE(sheet().preloader->visible());
  sheet().preloader->showPercent(42);
  EXPECT_EQ(sheet().preloader->percentText(), "42%");
  // While a piece is being saved, the rows under the overlay take no taps.
  app.host.tap(centreOf(*row(0).back).x, centreOf(*row(0).back).y);
  app.advance(400);
  EXPECT_EQ(selectedId(), "none");
  sheet().preloader->hide();
  EXPECT_FALSE(sheet().preloader->visible());
  EXPECT_EQ(sheet().preloader->percentText(), "0%");
}

TEST_F(ItemsTest, SwipeToTheLeftEndsGestureRecognition) {
  app.host.stage().setInputMode(platform::InputMode::Gesture);
  platform::SwipeEvent right(1, 0);
  sheet().dispatchEvent(right);
  EXPECT_EQ(app.host.stage().inputMode(), platform::InputMode::Gesture);
  platform::SwipeEvent left(-1, 0);
  sheet().dispatchEvent(left);
  EXPECT_EQ(app.host.stage().inputMode(), platform::InputMode::None);
}

// --- rows and layout ------------------------------------------------------------------------

TEST_F(ItemsTest, ThreePiecesMakeTwoLinesTheSecondAtTheOrigin) {
  show(pieces(3));
  ASSERT_EQ(sheet().items_arr.size(), 3u);
  ASSERT_EQ(grid().count(), 3);
  const double origin = 50 * factor();
  const ListItem& first = row(0);
  EXPECT_DOUBLE_EQ(first.x(), origin);
  EXPECT_DOUBLE_EQ(first.y(), origin);
  // A row is as large as its highlight and its title, whatever the thumbnail.
  EXPECT_DOUBLE_EQ(row(1).x(), origin + std::trunc(first.width() + 40));
  EXPECT_DOUBLE_EQ(row(1).y(), origin);
  EXPECT_DOUBLE_EQ(row(2).x(), origin);
  EXPECT_DOUBLE_EQ(row(2).y(), origin + std::trunc(first.height() + 40));
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(row(i).index, static_cast<int>(i));
    EXPECT_EQ(row(i).title()->text(), "Piece " + std::to_string(i));
    EXPECT_EQ(row(i).itemImage, "p" + std::to_string(i) + ".png");
    EXPECT_DOUBLE_EQ(row(i).title()->y(), row(i).back->height());
    EXPECT_DOUBLE_EQ(row(i).title()->x(), -4);
    // The name is never cut off: its box holds a whole line of the face.
    EXPECT_GE(row(i).title()->boxHeight(),
              row(i).title()->textHeight() + 2 * platform::TextField::kGutter);
    EXPECT_GE(row(i).title()->boxHeight(), std::round(31 * factor()) + 5);
  }
}

TEST_F(ItemsTest, ClearListAndRefillDropEveryRowAndTheSelection) {
  show(pieces(4));
  ASSERT_TRUE(tapRow(1));
  ASSERT_EQ(activItem().value().id, "2");
  std::weak_ptr<ListItem> old = sheet().rowAt(1);

  sheet().clearList();
  EXPECT_TRUE(sheet().items_arr.empty());
  EXPECT_EQ(grid().count(), 0);
  EXPECT_EQ(selectedId(), "none");
  EXPECT_FALSE(activItem().has_value());
  EXPECT_TRUE(old.expired()) << "a dropped row must not be kept alive";

  // Filling again without clearing first still keeps rows and items_arr in step.
  show(pieces(2));
  show(pieces(3));
  EXPECT_EQ(sheet().items_arr.size(), 3u);
  EXPECT_EQ(sheet().items_arr.size(), 3u);
  EXPECT_EQ(grid().count(), 3);
}

// --- selection ------------------------------------------------------------------------------

TEST_F(ItemsTest, TapSelectsMovesAndClearsTheOnePiece) {
  show(pieces(3));
  ASSERT_TRUE(tapRow(0));
  EXPECT_EQ(selectedId(), "1");
  EXPECT_EQ(activItem().value().id, "1");
  EXPECT_DOUBLE_EQ(row(0).back->alpha(), 1);
  EXPECT_TRUE(row(0).activ());

  // Another row takes the selection and the highlight.
  ASSERT_TRUE(tapRow(2));
  EXPECT_EQ(selectedId(), "3");
  EXPECT_EQ(activItem().value().name, "Piece 2");
  EXPECT_DOUBLE_EQ(row(0).back->alpha(), 0);
  EXPECT_FALSE(row(0).activ());
  EXPECT_DOUBLE_EQ(row(2).back->alpha(), 1);

  // The selected one again: nothing is selected.
  ASSERT_TRUE(tapRow(2));
  EXPECT_EQ(selectedId(), "none");
  EXPECT_FALSE(activItem().has_value());
  EXPECT_DOUBLE_EQ(row(2).back->alpha(), 0);
  EXPECT_FALSE(row(2).activ());

  // The main menu's deselection (the try-on screen's arrival) clears it too.
  ASSERT_TRUE(tapRow(1));
  app.main->mainMenu->deactivateItem();
  EXPECT_EQ(selectedId(), "none");
  EXPECT_FALSE(activItem().has_value());
  EXPECT_DOUBLE_EQ(row(1).back->alpha(), 0);
}

TEST_F(ItemsTest, ParkedGridTakesNoTouches) {
  show(pieces(12));
  sheet().activateItemsList(false);
  ASSERT_FALSE(app.host.findTouchable(row(0).name()));
  const platform::Point p = centreOf(*row(0).back);
  app.host.tap(p.x, p.y);
  app.advance(400);
  EXPECT_EQ(selectedId(), "none");
  EXPECT_FALSE(activItem().has_value());
  // Neither does the list scroll.
  const double y = grid().contentY();
  app.host.drag(p.x, p.y, p.x, p.y - 300, 100);
  app.advance(1000);
  EXPECT_DOUBLE_EQ(grid().contentY(), y);
  // The touch reaches the sheet itself (its edge drag), not the grid.
  EXPECT_TRUE(sheet().contains(app.host.stage().objectUnderPoint(p.x, p.y)));
  EXPECT_FALSE(grid().contains(app.host.stage().objectUnderPoint(p.x, p.y)));

  sheet().activateItemsList(true);
  ASSERT_TRUE(tapRow(0));
  EXPECT_EQ(selectedId(), "1");
}

// A drag of the grid is a scroll, never a tap: whatever row it starts on and whatever that
// row's history, its release selects nothing. A drag from a row that is not "ACTIV" also
// clears the selection at the list's threshold; one from the selected row leaves it.
TEST_F(ItemsTest, ReleaseAfterADragSelectsNothing) {
  struct Case {
    const char* what;
    std::vector<size_t> tapsBefore;
    size_t dragFrom;
    const char* selectedAfter;
  };
  const Case cases[] = {
      {"fresh row, nothing selected", {}, 0, "none"},
      {"row selected and deselected before", {2, 2}, 2, "none"},
      {"another row selected", {1}, 0, "none"},
      {"the selected row", {3}, 3, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show(pieces(12));
    for (size_t i : c.tapsBefore) ASSERT_TRUE(tapRow(i));
    dragFromRow(c.dragFrom, 120);
    EXPECT_LT(grid().contentY(), grid().windowRect().y) << "the grid scrolled";
    EXPECT_EQ(selectedId(), c.selectedAfter);
    EXPECT_EQ(!activItem().has_value(), std::string(c.selectedAfter) == "none");
    EXPECT_FALSE(row(c.dragFrom).pressed());
    // The row still answers a plain tap afterwards.
    const std::string id = row(c.dragFrom).item().id;
    ASSERT_TRUE(tapRow(c.dragFrom));
    EXPECT_EQ(selectedId(), c.selectedAfter == id ? "none" : id);
  }
}

TEST_F(ItemsTest, SheetDragTakingOverEndsTheRowPressWithoutATap) {
  show(pieces(4));
  const platform::Point p = centreOf(*row(1).back);
  app.host.touchDown(p.x, p.y);
  ASSERT_TRUE(row(1).pressed());
  // The main menu's edge drag passes its threshold.
  app.main->mainMenu->stopScrolling();
  app.main->mainMenu->deactivateItem();
  app.host.touchUp(p.x, p.y);
  app.advance(400);
  EXPECT_EQ(selectedId(), "none");
  EXPECT_FALSE(activItem().has_value());
}

// --- thumbnails -----------------------------------------------------------------------------

TEST_F(ItemsTest, ThumbnailIsCentredAndCachedWithTheTitleAsOneBitmap) {
  writeThumb("p0.png", 100, 60);
  show(pieces(1));
  ListItem& r = row(0);
  ASSERT_EQ(r.thumbnailState(), Thumbnail::Shown);
  ASSERT_TRUE(r.cachedBitmap());
  EXPECT_FALSE(r.title()->visible());
  // The bitmap sits above the highlight, which stays live for the selection.
  EXPECT_EQ(r.getChildIndex(r.back.get()), 0);
  EXPECT_GT(r.getChildIndex(r.cachedBitmap().get()), 0);

  // Centred in the 240-pixel square: (120 - 50, 120 - 30) is its top-left corner.
  const platform::PixelBuffer& px = *r.cachedBitmap()->buffer();
  const int cx = static_cast<int>(r.cachedBitmap()->x()),
            cy = static_cast<int>(r.cachedBitmap()->y());
  EXPECT_EQ(px.getPixel32(70 - cx, 90 - cy), kThumbColor);
  EXPECT_EQ(px.getPixel32(169 - cx, 149 - cy), kThumbColor);
  EXPECT_EQ(px.getPixel32(69 - cx, 90 - cy) >> 24, 0u);
  EXPECT_EQ(px.getPixel32(170 - cx, 149 - cy) >> 24, 0u);
  // The name is drawn in it, below the highlight's square.
  int inked = 0;
  for (int y = static_cast<int>(r.back->height()) - cy; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) inked += (px.getPixel32(x, y) >> 24) > 0x80;
  EXPECT_GT(inked, 50);
  // The row keeps the size it was laid out with.
  EXPECT_DOUBLE_EQ(r.height(), r.title()->y() + r.title()->boxHeight());
}

// Loads still under way when their rows go (another category, the reload after a deletion)
// end without a trace: the rows that take their places show their own pictures.
TEST_F(ItemsTest, ThumbnailsArrivingAfterTheirRowsWentAreDropped) {
  constexpr uint32_t kOther = 0xFF8E44AD;
  for (const char* f : {"p0.png", "p1.png"}) writeThumb(f, 60, 60);
  for (const char* f : {"s0.png", "s1.png"}) writeThumb(f, 60, 60, kOther);
  app.main->mainMenu->setItems(pieces(2));
  ASSERT_EQ(row(0).thumbnailState(), Thumbnail::Loading);
  const std::weak_ptr<ListItem> gone = sheet().rowAt(0);
  app.main->mainMenu->deleteItems();
  EXPECT_TRUE(gone.expired());
  app.main->mainMenu->setItems({piece(10, "Scarf", "s0.png"), piece(11, "Belt", "s1.png")});
  app.advance(50);
  for (size_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(row(i).thumbnailState(), Thumbnail::Shown);
    const platform::PixelBuffer& px = *row(i).cachedBitmap()->buffer();
    EXPECT_EQ(px.getPixel32(120 - static_cast<int>(row(i).cachedBitmap()->x()),
                            120 - static_cast<int>(row(i).cachedBitmap()->y())),
              kOther);
  }
  app.advance(200);
  EXPECT_EQ(grid().count(), 2);
}

TEST_F(ItemsTest, ThumbnailLargerThanTheSquareIsShrunkIntoIt) {
  writeThumb("p0.png", 405, 300);  // written at a larger screen factor
  show(pieces(2));
  ListItem& r = row(0);
  ASSERT_EQ(r.thumbnailState(), Thumbnail::Shown);
  const double rowWidth = r.back->width() + 4;
  EXPECT_LE(r.width(), rowWidth + 1e-9) << "the picture must not reach the next row";
  const platform::PixelBuffer& px = *r.cachedBitmap()->buffer();
  const int cx = static_cast<int>(r.cachedBitmap()->x()),
            cy = static_cast<int>(r.cachedBitmap()->y());
  // 405 x 300 scaled by 240 / 405 is 240 x 177.8, centred: from x 0 and y 31.1.
  EXPECT_EQ(px.getPixel32(1 - cx, 120 - cy), kThumbColor);
  EXPECT_EQ(px.getPixel32(238 - cx, 120 - cy), kThumbColor);
  EXPECT_EQ(px.getPixel32(242 - cx, 120 - cy) >> 24, 0u);
  EXPECT_EQ(px.getPixel32(120 - cx, 28 - cy) >> 24, 0u);
}

TEST_F(ItemsTest, MissingOrUnsafeThumbnailShowsItsDrawingInASelectableRowWithItsName) {
  writeThumb("p1.png", 80, 80);
  ItemRecords rows = pieces(3);
  rows[0].image = "gone.png";
  std::filesystem::create_directories(app.docs.path() / ".kelmora" / "thumbs" / "other");
  rows[2].image = "../other/p1.png";
  std::filesystem::copy_file(thumbs() / "p1.png",
                             app.docs.path() / ".kelmora" / "thumbs" / "other" / "p1.png");
  show(rows);
  EXPECT_EQ(row(1).thumbnailState(), Thumbnail::Shown);
  for (size_t i : {0u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row(i).thumbnailState(), Thumbnail::Missing);
    // The "picture missing" drawing and the name, in one bitmap like a thumbnail's: the
    // drawing's tile fills the middle of the square, the name stays below it.
    ASSERT_TRUE(row(i).cachedBitmap());
    EXPECT_FALSE(row(i).title()->visible());
    const platform::PixelBuffer& px = *row(i).cachedBitmap()->buffer();
    const int cx = static_cast<int>(row(i).cachedBitmap()->x()),
              cy = static_cast<int>(row(i).cachedBitmap()->y());
    EXPECT_EQ(px.getPixel32(20 - cx, 120 - cy), 0xFF000000u | kelmora::art::colour::kSurfaceDeep);
    EXPECT_GT(px.height(), 240) << "the name is drawn under the square";
    ASSERT_TRUE(tapRow(i));
    EXPECT_EQ(activItem().value().id, std::to_string(i + 1));
  }
  EXPECT_TRUE(platform::log::contains("thumbnail"));
}

// A long category holds pictures only around the window: rows far away hold none, rows near
// do, and rows that come back near load again.
TEST_F(ItemsTest, RowsExistOnlyNearTheWindowAndComeBackAsTheyWere) {
  const int n = 200;
  for (int i = 0; i < n; ++i) writeThumb("p" + std::to_string(i) + ".png", 60, 60);
  show(pieces(n));
  const double lineH = std::trunc(row(0).height() + 40);
  const double windowH = grid().windowRect().height;
  // The window and a window height either way, in rows, with a line to spare at each end.
  const size_t perScreens = static_cast<size_t>(2 * std::ceil(3 * windowH / lineH) + 4);
  auto madePositions = [&] {
    std::vector<int> out;
    for (const auto& r : sheet().rowsMade()) out.push_back(r->index);
    return out;
  };
  // The rows in and just below the window are made and show their thumbnails; far ones are
  // records only.
  EXPECT_EQ(grid().virtualCount(), n);
  EXPECT_EQ(row(0).thumbnailState(), Thumbnail::Shown);
  EXPECT_EQ(row(0).name(), "item_1");
  EXPECT_EQ(sheet().rowAt(150), nullptr);
  EXPECT_LE(sheet().rowsMade().size(), perScreens);
  {
    // Made rows are consecutive, each at its own position with its own piece.
    const std::vector<int> made = madePositions();
    ASSERT_FALSE(made.empty());
    for (size_t k = 0; k < made.size(); ++k) {
      EXPECT_EQ(made[k], made.front() + static_cast<int>(k));
      EXPECT_EQ(sheet().rowAt(static_cast<size_t>(made[k]))->item().id,
                std::to_string(made[k] + 1));
    }
  }
  const double firstY = row(0).y();
  const double secondLineY = row(2).y();
  const int decodesAtTop = sheet().thumbnails().decodesStarted();
  EXPECT_GE(decodesAtTop, static_cast<int>(sheet().rowsMade().size()));

  // A piece near the top is selected, then the grid goes down to the bottom: the first rows
  // are let go of, the last ones are made where the layout puts them.
  ASSERT_TRUE(tapRow(1));
  const std::weak_ptr<ListItem> selected = sheet().rowAt(1);
  wheel(2000);
  app.advance(50);
  ASSERT_NE(sheet().rowAt(n - 1), nullptr);
  EXPECT_EQ(row(n - 1).thumbnailState(), Thumbnail::Shown);
  EXPECT_TRUE(row(n - 1).cachedBitmap());
  EXPECT_DOUBLE_EQ(row(n - 1).y(), firstY + (n - 1) / 2 * (secondLineY - firstY));
  EXPECT_EQ(row(n - 1).index, n - 1);
  for (size_t i : {0u, 1u, 50u}) EXPECT_EQ(sheet().rowAt(i), nullptr) << i;
  EXPECT_LE(sheet().rowsMade().size(), perScreens);
  // The selection survived: its row is kept out of the grid, without its pixels.
  EXPECT_EQ(activItem().value().id, "2");
  ASSERT_FALSE(selected.expired());
  EXPECT_EQ(selected.lock(), sheet().activItem);
  EXPECT_EQ(selected.lock()->parent_class(), nullptr);
  EXPECT_FALSE(selected.lock()->cachedBitmap());

  // Back to the top: the same selected row returns, still selected, and every thumbnail seen
  // on the way down comes from the cache, none decoded again.
  const int decodesAtBottom = sheet().thumbnails().decodesStarted();
  wheel(-2000);
  app.advance(50);
  ASSERT_NE(sheet().rowAt(1), nullptr);
  EXPECT_EQ(sheet().rowAt(1), selected.lock());
  EXPECT_EQ(row(1).status, "ACTIV");
  EXPECT_DOUBLE_EQ(row(1).back->alpha(), 1);
  EXPECT_EQ(row(0).thumbnailState(), Thumbnail::Shown);
  EXPECT_TRUE(row(0).cachedBitmap());
  EXPECT_DOUBLE_EQ(row(0).y(), firstY);
  EXPECT_EQ(sheet().rowAt(n - 1), nullptr);
  EXPECT_EQ(sheet().thumbnails().decodesStarted(), decodesAtBottom);
  EXPECT_LE(decodesAtBottom, n);
  // A tap on it again drops the selection, as on any row.
  ASSERT_TRUE(tapRow(1));
  EXPECT_FALSE(activItem().has_value());
}

// A save or a deletion changes the grid in place: one row goes in or out, the rows after it
// move one place with their names, and the grid stays where it was scrolled.
TEST_F(ItemsTest, ASavedOrDeletedPieceChangesOneRowInPlace) {
  const int n = 60;
  for (int i = 0; i < n + 1; ++i) writeThumb("p" + std::to_string(i) + ".png", 60, 60);
  ItemRecords rows = pieces(n);
  show(rows);
  wheel(4);
  app.advance(50);
  const double scrolled = grid().contentY();
  ASSERT_LT(scrolled, grid().windowRect().y);
  const std::vector<std::shared_ptr<ListItem>> before = sheet().rowsMade();
  ASSERT_GE(before.size(), 6u);
  const int at = before[2]->index;
  const double yAt = before[2]->y(), yNext = before[3]->y();
  auto expectOrder = [&](const ItemRecords& want) {
    ASSERT_EQ(sheet().items_arr, want);
    for (const auto& r : sheet().rowsMade()) {
      EXPECT_EQ(r->name(), "item_" + want[static_cast<size_t>(r->index)].id) << r->index;
      EXPECT_EQ(r->item(), want[static_cast<size_t>(r->index)]) << r->index;
    }
  };

  struct Case {
    const char* what;
    bool insert;
  };
  for (const Case c : {Case{"insert", true}, Case{"remove", false}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(tapRow(static_cast<size_t>(at)));
    ASSERT_TRUE(activItem().has_value());
    const std::shared_ptr<ListItem> keptBefore = sheet().rowAt(static_cast<size_t>(at - 1));
    if (c.insert)
      rows.insert(rows.begin() + at, piece(1000, "New piece", "p" + std::to_string(n) + ".png"));
    else
      rows.erase(rows.begin() + at);
    app.main->mainMenu->changeItems(rows);
    app.advance(50);
    expectOrder(rows);
    EXPECT_DOUBLE_EQ(grid().contentY(), scrolled);
    EXPECT_EQ(grid().virtualCount(), static_cast<int>(rows.size()));
    // The rows before it are the same objects; the one now at its place sits where it was.
    EXPECT_EQ(sheet().rowAt(static_cast<size_t>(at - 1)), keptBefore);
    ASSERT_NE(sheet().rowAt(static_cast<size_t>(at)), nullptr);
    EXPECT_DOUBLE_EQ(row(static_cast<size_t>(at)).y(), yAt);
    EXPECT_DOUBLE_EQ(row(static_cast<size_t>(at + 1)).y(), yNext);
    EXPECT_EQ(row(static_cast<size_t>(at)).thumbnailState(), Thumbnail::Shown);
    // As after any new list, nothing is selected.
    EXPECT_FALSE(activItem().has_value());
    EXPECT_EQ(sheet().activItem, nullptr);
  }
  // Anything else fills the grid again from the top.
  ItemRecords other = pieces(5);
  app.main->mainMenu->changeItems(other);
  app.advance(50);
  expectOrder(other);
  EXPECT_DOUBLE_EQ(grid().contentY(), grid().windowRect().y);
  app.main->mainMenu->changeItems({});
  EXPECT_TRUE(sheet().items_arr.empty());
  EXPECT_TRUE(sheet().rowsMade().empty());
  EXPECT_TRUE(sheet().emptyState()->visible());
}

// --- header buttons -------------------------------------------------------------------------

TEST_F(ItemsTest, RemoveButtonAsksOnlyWithASelection) {
  show(pieces(2));
  DeletePopup& popup = *app.main->deleteItem;
  popup.deleteType = -1;
  ASSERT_TRUE(app.host.tap("removeButton"));
  EXPECT_EQ(popup.deleteType, -1) << "nothing is selected: the popup must not open";
  ASSERT_TRUE(tapRow(1));
  ASSERT_TRUE(app.host.tap("removeButton"));
  EXPECT_EQ(popup.deleteType, 0);
}

TEST_F(ItemsTest, TryonWithNothingSelectedOpensTheTryonScreenEmptyHanded) {
  show(pieces(2));
  ASSERT_TRUE(app.host.tap("tryonButton"));
  app.advance(1000);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  EXPECT_FALSE(activItem().has_value());
}

TEST_F(ItemsTest, AddButtonOpensTheAddItemScreen) {
  ASSERT_TRUE(app.host.tap("addButton"));
  app.advance(1000);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::AddNewItem);
}

TEST_F(ItemsTest, ListButtonPressIsNotedBeforeItsTap) {
  const auto p = app.host.findTouchable("itemButton");
  ASSERT_TRUE(p);
  EXPECT_FALSE(sheet().itemButtonPress_bool);
  app.host.touchDown(p->x, p->y);
  EXPECT_TRUE(sheet().itemButtonPress_bool);
  app.host.touchUp(p->x, p->y);
}

// --- deleting -------------------------------------------------------------------------------

struct ItemsDeleteTest : ItemsTest {
  platform::db::Rows sql(const std::string& statement,
                         const std::vector<platform::db::Param>& p = {}) {
    platform::db::Result r =
        platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db").run(statement, p);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  void insert(const std::string& name, const std::string& type, const std::string& image) {
    sql("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) VALUES "
        "(?, '1', ?, '1', '1', ?, ?)",
        {{"", name}, {"", type}, {"", image}, {"", kUser}});
  }
};

TEST_F(ItemsDeleteTest, DeletingShowsEveryPieceAgainWhileTheFilterLabelStays) {
  app.main->model->activCatId = "1";
  insert("Blue shirt", "1", "blue.png");
  insert("Red shirt", "1", "red.png");
  insert("Scarf", "2", "scarf.png");
  for (const char* f : {"blue.png", "red.png", "scarf.png"}) writeThumb(f, 40, 40);
  const auto items = app.docs.path() / ".kelmora" / "items" / kUser;
  std::filesystem::create_directories(items);
  testing_support::writeFile(items / "red.png", "picture");

  // Filtered by type 1: two shirts.
  app.main->model->loadItems("1", std::string("1"));
  sheet().setFilter("Shirts");
  app.advance(50);
  ASSERT_EQ(sheet().items_arr.size(), 2u);
  ASSERT_TRUE(tapRow(1));
  ASSERT_EQ(activItem().value().name, "Red shirt");

  app.main->mainMenu->deleteSelectedItem();
  app.advance(50);
  EXPECT_TRUE(sql("SELECT * FROM Items WHERE ItemName = 'Red shirt'").empty());
  EXPECT_FALSE(std::filesystem::exists(items / "red.png"));
  EXPECT_FALSE(std::filesystem::exists(thumbs() / "red.png"));
  // Every remaining piece of the category, without the filter; the label is left as it was.
  ASSERT_EQ(sheet().items_arr.size(), 2u);
  EXPECT_EQ(row(0).title()->text(), "Blue shirt");
  EXPECT_EQ(row(1).title()->text(), "Scarf");
  EXPECT_EQ(sheet().filter_tf->text(), "Shirts");
  EXPECT_EQ(selectedId(), "none");
  EXPECT_FALSE(activItem().has_value());
  EXPECT_EQ(row(1).thumbnailState(), Thumbnail::Shown);

  // Without a selection nothing is deleted.
  sheet().deleteItem();
  EXPECT_EQ(sql("SELECT * FROM Items").size(), 2u);
}

TEST_F(ItemsDeleteTest, DeletingTheLastPieceLeavesAnEmptyGrid) {
  app.main->model->activCatId = "1";
  insert("Belt", "1", "belt.png");
  app.main->model->loadItems("1");
  ASSERT_EQ(sheet().items_arr.size(), 1u);
  ASSERT_TRUE(tapRow(0));
  sheet().deleteItem();
  EXPECT_TRUE(sheet().items_arr.empty());
  EXPECT_EQ(grid().count(), 0);
  EXPECT_FALSE(activItem().has_value());
  EXPECT_EQ(selectedId(), "none");
}

TEST_F(ItemsTest, AnEmptyGridSaysHowToAddAPieceOrThatTheFilterLeavesNone) {
  ASSERT_NE(sheet().emptyState(), nullptr);
  show({});
  EXPECT_TRUE(sheet().emptyState()->visible());
  EXPECT_EQ(sheet().emptyText(), "No pieces yet: tap + to add one.");
  show(pieces(2));
  EXPECT_FALSE(sheet().emptyState()->visible());
  sheet().clearList();
  EXPECT_TRUE(sheet().emptyState()->visible());
  sheet().setFilter("Shirts");
  show({});
  EXPECT_EQ(sheet().emptyText(), "No pieces match this filter.");
  // The line takes no touches.
  show(pieces(1));
  EXPECT_FALSE(sheet().emptyState()->visible());
  show({});
  EXPECT_FALSE(app.host.findTouchable("emptyItemsText").has_value());
}
