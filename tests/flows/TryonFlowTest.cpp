#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/Layer.h"
#include "app/objects/ListItem.h"
#include "app/popup/NewItem.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/RotateItem.h"
#include "app/screens/SocialScreen.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "platform/media/MediaHandle.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"
#include "tests/support/NoticeDump.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

fs::path fixture(const std::string& name) {
  return fs::path(KELMORA_FIXTURES_DIR) / name;
}

using testing_support::FormPiece;

const FormPiece kShirt = {"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"};
const FormPiece kDress = {"Red dress", "Blouse", "Party", "Summer", "photos/clothes-dress.jpg"};

// A user registers, adds two pieces, tries one on from the sheet's button and the other with
// a swipe, puts a camera photo under them and dresses it with the tools, as a person at the
// device would; the composite is what the screen shows.
struct TryonFlow : ::testing::Test {
  AppHarness app{640, 960};

  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
  }
  void TearDown() override { platform::log::setEcho(true); }

  testing_support::Journey go{app};
  void settle() { go.settle(); }
  void tap(const std::string& name) { go.tap(name); }
  Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  Tryon& tryon() { return *app.main->tryon; }
  Tools& bar() { return *app.main->tools; }

  void registerAccount() { go.registerAccount("ada", "pw"); }
  void addPiece(const FormPiece& p) { go.addPiece(p); }
  // The bar slid in and a tool's button tapped.
  void tool(const char* id) {
    if (!tryon().toolButton().activState) {
      tap("toolButton");
      app.advance(400);
    }
    tap(id);
    app.advance(400);
  }
  void dragFrom(const std::string& name, double dx, double dy) {
    const auto p = app.host.findTouchable(name);
    ASSERT_TRUE(p) << name;
    app.host.drag(p->x, p->y, p->x + dx, p->y + dy, 300);
    app.advance(50);
  }
  // A point on the stage where `layer` is the topmost layer under the finger.
  std::optional<platform::Point> pointOnlyOn(const Layer& layer) {
    const platform::Rect b = layer.getBounds(&app.host.stage());
    for (double fy = 0.1; fy < 1; fy += 0.1)
      for (double fx = 0.1; fx < 1; fx += 0.1) {
        const platform::Point p{b.x + b.width * fx, b.y + b.height * fy};
        if (p.y < tryon().headerHeight() || p.y > Model::viewHeight() - tryon().footerHeight())
          continue;
        if (app.host.stage().objectUnderPoint(p.x, p.y) == &layer) return p;
      }
    return std::nullopt;
  }
};

TEST_F(TryonFlow, TwoPiecesOnACameraPhotoDressedWithTheTools) {
  registerAccount();
  tap("Tops");
  settle();
  addPiece(kShirt);
  addPiece(kDress);
  ASSERT_EQ(sheet().items_arr.size(), 2u);

  // The shirt through the sheet's try-on button: one layer.
  tap(sheet().rowAt(0)->name());
  app.advance(400);
  tap("tryonButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), 2);
  ASSERT_EQ(tryon().layers().size(), 1u);
  EXPECT_EQ(tryon().layers()[0]->image_str, sheet().items_arr[0].image);
  EXPECT_FALSE(app.main->model->activItem.has_value());

  // Back, the dress, and a swipe to the left: two layers.
  tap("itemTryonButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), 1);
  EXPECT_EQ(tryon().layers().size(), 1u);
  tap(sheet().rowAt(1)->name());
  app.advance(400);
  app.host.drag(450, 700, 150, 700, 120);
  settle();
  ASSERT_EQ(Navigator::activScreen(), 2);
  ASSERT_EQ(tryon().layers().size(), 2u);
  EXPECT_EQ(tryon().activLayer(), 1);
  ASSERT_NE(tryon().layers()[1]->bitmap(), nullptr);
  EXPECT_NE(app.host.dump().find("Container \"layer_1\""), std::string::npos);

  // A photo that cannot be read: one line, nothing on the canvas, the popup still there.
  tap("camButton");
  tap("imageChooseChoose");
  platform::log::clear();
  app.host.media().pick(fixture("bad/truncated.jpg"));
  app.advance(100);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  EXPECT_EQ(testing_support::noticeInDump(app), Model::kPictureUnreadable);
  EXPECT_EQ(tryon().userImage(), nullptr);
  // The 13-megapixel camera photo: kept at the size it is shown.
  tap("imageChooseChoose");
  app.host.media().pick(fixture("photos/person-13mp.jpg"));
  app.advance(100);
  ASSERT_NE(tryon().userImage(), nullptr);
  const auto& photo = *tryon().userImage()->buffer();
  EXPECT_EQ(std::max(photo.width(), photo.height()), Model::viewHeight());
  EXPECT_LE(static_cast<double>(photo.width()) * photo.height(),
            1.2 * Model::viewWidth() * Model::viewHeight());
  EXPECT_FALSE(app.main->imageChoose->visible());

  // Drag the dress aside.
  Layer& dress = *tryon().layers()[1];
  Layer& shirt = *tryon().layers()[0];
  const platform::Point c{Model::viewWidth() / 2.0, Model::viewHeight() / 2.0};
  app.host.drag(c.x, c.y, c.x + 120, c.y + 60, 300);
  EXPECT_NEAR(dress.x(), 120, 1);
  EXPECT_NEAR(dress.y(), 60, 1);
  EXPECT_EQ(shirt.x(), 0);

  // Resize with the lock: both directions alike.
  tool("RESIZE_BUTTON");
  ASSERT_TRUE(tryon()._resizeItem->visible());
  dragFrom("dragerHor", tryon()._resizeItem->horSlide / 3, 0);
  const double scale = dress.bitmap()->scaleX();
  EXPECT_LT(scale, 0.8);
  EXPECT_DOUBLE_EQ(dress.bitmap()->scaleY(), scale);

  // Rotate, undo, rotate again.
  tool("ROTATE_BUTTON");
  EXPECT_FALSE(tryon()._resizeItem->visible());
  dragFrom("dragerRot", tryon()._rotateItem->horSlide / 8, 0);
  EXPECT_NEAR(dress.image()->rotation(), 45, 1);
  tool("UNDO_BUTTON");
  EXPECT_DOUBLE_EQ(dress.image()->rotation(), 0);
  dragFrom("dragerRot", -tryon()._rotateItem->horSlide / 12, 0);
  const double angle = dress.image()->rotation();
  EXPECT_NEAR(angle, -30, 1);
  tool("ROTATE_BUTTON");
  EXPECT_FALSE(tryon()._rotateItem->visible());
  EXPECT_DOUBLE_EQ(dress.bitmap()->scaleX(), scale) << "undo went to the rotate record";

  // Select the shirt where the dress does not cover it, raise it, and delete it.
  const auto onShirt = pointOnlyOn(shirt);
  ASSERT_TRUE(onShirt);
  app.host.tap(onShirt->x, onShirt->y);
  ASSERT_EQ(tryon().activLayer(), 0);
  EXPECT_EQ(shirt.level, 0);
  tool("UP_BUTTON");
  EXPECT_EQ(shirt.level, 1);
  EXPECT_EQ(dress.level, 0);
  tool("TRASH_BUTTON");
  tap("deleteLayerDone");
  ASSERT_EQ(tryon().layers().size(), 1u);
  EXPECT_EQ(tryon().layers()[0].get(), &dress);
  EXPECT_EQ(dress.index, 0);
  EXPECT_EQ(dress.level, 0);
  // The dress half-transparent; the bar slides out.
  tool("TRANS_BUTTON");
  EXPECT_DOUBLE_EQ(dress.image()->alpha(), 0.5);
  app.advance(400);
  EXPECT_FALSE(tryon().toolButton().activState);
  const std::string dump = app.host.dump();
  EXPECT_NE(dump.find("opacity=0.5"), std::string::npos) << dump;

  // The composite is the canvas strip of the screen.
  const platform::PixelBufferPtr composite = tryon().getTryonBitmapdata();
  ASSERT_NE(composite, nullptr);
  const fs::path shot = app.docs.path() / "tryon.png";
  ASSERT_TRUE(app.host.screenshot(shot));
  const platform::DecodedImage frame = platform::decodeImageFile(shot);
  ASSERT_TRUE(frame.ok()) << frame.error;
  const int top = tryon().headerHeight();
  ASSERT_EQ(composite->height(), Model::viewHeight() - top - tryon().footerHeight());
  double sum = 0;
  long n = 0;
  for (int y = 0; y < composite->height(); y += 2)
    for (int x = 0; x < composite->width(); x += 2) {
      const uint32_t a = composite->getPixel(x, y), b = frame.pixels->getPixel(x, y + top);
      for (int s = 0; s < 24; s += 8)
        sum += std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF));
      n += 3;
    }
  EXPECT_LT(sum / n, 2.0);
}

}  // namespace

namespace {

// What goes wrong on the way: a piece's file removed behind the app's back, and a second
// photo picked while the first is still being read. Each leaves one line in the log and a
// screen that goes on working.
TEST_F(TryonFlow, AMissingPieceAndAPhotoReplacedWhileReadEachLogOneLine) {
  registerAccount();
  tap("Tops");
  settle();
  addPiece(kShirt);
  addPiece(kDress);
  const std::string gone = sheet().items_arr[0].image;
  fs::remove(app.docs.path() / ".kelmora" / "items" / app.main->userID / gone);

  tap(sheet().rowAt(0)->name());
  app.advance(400);
  platform::log::clear();
  tap("tryonButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), 2);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  EXPECT_TRUE(tryon().layers().empty());
  EXPECT_EQ(tryon().activLayer(), -1);

  // Back for the other piece: it is laid on as usual.
  tap("itemTryonButton");
  settle();
  tap(sheet().rowAt(1)->name());
  app.advance(400);
  tap("tryonButton");
  settle();
  ASSERT_EQ(tryon().layers().size(), 1u);
  EXPECT_EQ(tryon().layers()[0]->name(), "layer_0");

  // The 13-megapixel photo still on its way from the library (its data not complete yet),
  // and another one picked meanwhile: the second is shown, the first never.
  tap("camButton");
  tap("imageChooseChoose");
  platform::MediaHandle first = platform::MediaHandle::pending();
  app.host.media().pick(first);
  app.advance(50);
  ASSERT_TRUE(app.main->imageChoose->parts().reading());
  platform::log::clear();
  tap("imageChooseChoose");
  app.host.media().pick(fixture("photos/dog-on-grey.jpg"));
  app.advance(200);
  first.finish(fixture("photos/person-13mp.jpg"));
  app.advance(200);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  ASSERT_NE(tryon().userImage(), nullptr);
  const platform::DecodedImage dog = platform::decodeImageFile(fixture("photos/dog-on-grey.jpg"));
  ASSERT_TRUE(dog.ok());
  const auto& shown = *tryon().userImage()->buffer();
  const bool landscape = dog.pixels->width() > dog.pixels->height();
  EXPECT_EQ(landscape ? shown.width() : shown.height(), Model::viewHeight());
  EXPECT_NEAR(static_cast<double>(shown.width()) / shown.height(),
              static_cast<double>(dog.pixels->width()) / dog.pixels->height(), 0.01);
  // The layer is still there and can be dragged.
  const platform::Point c{Model::viewWidth() / 2.0, Model::viewHeight() / 2.0};
  app.host.drag(c.x, c.y, c.x - 40, c.y, 200);
  EXPECT_NEAR(tryon().layers()[0]->x(), -40, 1);
}

}  // namespace

// Two people on one device: what the first left on the canvas (a photo, a piece, a turned
// layer, the rotate tool's undo record) is gone when the second logs in, so the second can
// neither see it nor save it as an outfit of their own.
TEST_F(TryonFlow, TheNextUserFindsAnEmptyCanvas) {
  registerAccount();
  tap("Tops");
  settle();
  addPiece(kShirt);
  tap(sheet().rowAt(0)->name());
  app.advance(400);
  tap("tryonButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  tap("camButton");
  tap("imageChooseChoose");
  app.host.media().pick(fixture("photos/person-13mp.jpg"));
  app.advance(100);
  ASSERT_NE(tryon().userImage(), nullptr);
  ASSERT_EQ(tryon().layers().size(), 1u);
  tool("ROTATE_BUTTON");
  dragFrom("dragerRot", tryon()._rotateItem->horSlide / 8, 0);
  ASSERT_TRUE(tryon()._rotateItem->undoValue().has_value());
  tool("ROTATE_BUTTON");
  // The first user saves the outfit: the notice names it.
  tap("saveButton");
  tap("favName_tf");
  app.host.type("Sunday");
  tap("saveFavDone");
  for (int i = 0; i < 400 && tryon().preloadShown(); ++i) app.advance(50);
  EXPECT_EQ(testing_support::noticeInDump(app), "Saved as \u201CSunday\u201D");

  // The tool bar is left slid in.
  tap("toolButton");
  app.advance(400);
  ASSERT_TRUE(tryon().toolButton().activState);

  // Out through the profile's log-out.
  app.main->navigator->goForvardScreen(ScreenIndex::Profile);
  settle();
  tap("logoutButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Start);

  go.registerAccount("bob", "pw");
  app.main->navigator->goForvardScreen(ScreenIndex::Tryon);
  settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  EXPECT_EQ(tryon().userImage(), nullptr);
  EXPECT_TRUE(tryon().layers().empty());
  EXPECT_EQ(tryon().activLayer(), -1);
  EXPECT_FALSE(app.main->model->activItem.has_value());
  const std::string dump = app.host.dump();
  EXPECT_EQ(dump.find("\"userPhoto\""), std::string::npos);
  EXPECT_EQ(dump.find("\"layer_0\""), std::string::npos);
  // No undo reaches back into the first user's work.
  EXPECT_EQ(bar().getActivTool(), "");
  EXPECT_FALSE(tryon()._rotateItem->undoValue().has_value());
  EXPECT_FALSE(tryon().toolButton().activState) << "the first user's tool bar is put away";

  // Nothing to save or to share, and the notice says so.
  app.advance(5000);
  tap("saveButton");
  tap("favName_tf");
  app.host.type("Mine now");
  tap("saveFavDone");
  app.advance(50);
  EXPECT_EQ(testing_support::noticeInDump(app), Tryon::kNothingToSave);
  EXPECT_FALSE(app.main->model->favorites_arr.has_value() &&
               !app.main->model->favorites_arr->empty());
  app.advance(5000);
  tap("shareButton");
  EXPECT_EQ(testing_support::noticeInDump(app), Tryon::kNothingToShare);
  EXPECT_FALSE(app.main->socialPopup->visible());
}
