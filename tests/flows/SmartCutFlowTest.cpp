/*
 * Drives the cut-out editor through taps, typing and strokes, and judges the result by three
 * things: the alpha of the picture on screen, the files in the user's folders and the rows in the
 * database. SetUp builds a photo whose true outline is known, so a cut can be scored as an overlap
 * instead of by eye. The fixture's helpers read the live app on each call, so a test has to copy a
 * state before the step that changes it. App time moves only when a test advances it, and a cut is
 * read after such an advance.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Device.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/NewItem.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/SmartCutEditor.h"
#include "platform/Log.h"
#include "platform/cut/SmartCut.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "tests/support/AppHarness.h"
#include "tests/support/CutSet.h"
#include "tests/support/Journey.h"
#include "tests/support/NoticeDump.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

namespace fs = std::filesystem;

// A user photographs a jacket on a dog's grey blanket: the flood fill leaves much of the
// blanket, the smart cut takes it away; two strokes, one undone, then Done. Later "Edit
// cut-out" opens the piece again on its original photo with that cut, one more stroke, and
// the new cut replaces the piece's picture and thumbnail, nothing else.
struct SmartCutFlow : ::testing::Test {
  // Declared before the journey, which is built on it: members are constructed in this order.
  AppHarness app{640, 960};
  testing_support::Journey go{app};
  testing_support::CutCase shot;
  fs::path photoFile;

  // A failed ASSERT in here makes gtest skip the test's body, so the tests can rely on the photo
  // and its file being there.
  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
    app.startUp();
    // The photo as the editor will hold it: the view's width.
    const testing_support::Garment jacket = testing_support::garmentAt("clothes-jacket.jpg", 640);
    ASSERT_TRUE(jacket.picture);
    const platform::DecodedImage blanket =
        platform::decodeImageFile(testing_support::cutFixture("dog-on-grey.jpg"));
    ASSERT_TRUE(blanket.ok());
    shot = testing_support::composite("jacket", jacket, *blanket.pixels, false);
    photoFile = app.docs.path() / "jacket-on-blanket.png";
    // PNG loses nothing of the photo, and the later pixel-by-pixel comparison with the stored
    // original depends on that.
    ASSERT_EQ(cairo_surface_write_to_png(shot.photo->surface(), photoFile.c_str()),
              CAIRO_STATUS_SUCCESS);
  }
  // The echo setting outlives the fixture, so it is put back for the tests that follow; gtest
  // calls this even when the body failed.
  void TearDown() override { platform::log::setEcho(true); }

  AddNewItem& editor() { return *app.main->addNewItem; }
  const Items& sheet() { return *app.main->mainMenu->itemsScreen; }
  // Reads the user's ID at the time of the call, so the path is that of the account registered by
  // then.
  fs::path folder(const char* kind) {
    return app.docs.path() / ".kelmora" / kind / app.main->userID;
  }
  // Opens the database file afresh, so it sees what was really stored. The order by ItemId keeps a
  // piece at the same index between calls, which lets rows be compared by position.
  platform::db::Rows items() {
    platform::db::Database db(app.docs.path() / ".kelmora" / "kelmora.db");
    platform::db::Result r = db.run("SELECT * FROM Items ORDER BY ItemId");
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
  // Needs a picture in the editor: the pointer is dereferenced unchecked, so the tests assert it
  // first.
  double overlapNow() {
    const platform::PixelBuffer& b = *editor().processedBitmap();
    return platform::cut::overlap(testing_support::alphaOf(b), shot.truth);
  }
  // A stroke across the picture between two of its own points.
  void stroke(const char* brush, platform::Point from, platform::Point to) {
    // Taps the brush only when it isn't the chosen one already. The name is compared as a string,
    // not as a pointer, and a name other than "keepBrush" counts as the remove brush.
    if (editor().smartCut().brush() != (brush == std::string("keepBrush")
                                            ? platform::cut::Mark::Keep
                                            : platform::cut::Mark::Remove) ||
        !editor().smartCut().brushChosen())
      go.tap(brush);
    // The points count from the picture's own corner, the drag from the view's, so the corner is
    // added to both ends.
    const double x0 = pictureLeft(), y0 = pictureTop();
    app.host.drag(x0 + from.x, y0 + from.y, x0 + to.x, y0 + to.y, 300);
    app.advance(50);
  }
  double pictureLeft() { return (Device::viewWidth() - editor().processedBitmap()->width()) / 2.0; }
  // Rounded to a whole pixel: a picture 853 high in a view of 960 would start at 53.5, which
  // becomes 54.
  double pictureTop() {
    return std::round((Device::viewHeight() - editor().processedBitmap()->height()) / 2.0);
  }
  // Returns a copy, so it can still be compared after a later stroke has changed the picture.
  std::vector<uint32_t> shown() {
    const platform::PixelBuffer& b = *editor().processedBitmap();
    return b.getPixels(b.rect());
  }
  // Gives the save at most 400 steps of 50 ms, 20 seconds of app time, and stops as soon as the
  // sheet's preloader is hidden. The ASSERT leaves only this helper, so the calling test goes on
  // after a failure.
  void waitForSave() {
    go.settle();
    for (int i = 0; i < 400 && sheet().preloader->visible(); ++i) app.advance(50);
    ASSERT_FALSE(sheet().preloader->visible());
    app.advance(200);
  }
};

TEST_F(SmartCutFlow, StrokesUndoSaveThenEditCutOutReplacesOnlyThePicture) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  // Another piece, cut by the threshold alone: nothing of it may change below.
  go.addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
  const platform::db::Rows before = items();
  ASSERT_EQ(before.size(), 1u);
  // The same file name is used in the items, thumbs and originals folders, so this one string
  // finds all three files.
  const std::string shirt = before[0].at("Image");
  ASSERT_TRUE(fs::exists(folder("originals") / shirt)) << "every piece keeps its original";

  // The new piece, its photo on the busy blanket.
  go.tap("addButton");
  go.settle();
  go.tap("name_tf");
  app.host.type("Green jacket");
  app.host.key(platform::Key::Enter);
  for (const auto& [button, row] :
       {std::pair{"selectType", "Shirt"}, std::pair{"selectOccasion", "Work"},
        std::pair{"selectSeason", "Summer"}}) {
    go.tap(button);
    go.tapRow(row);
    go.tap("filterAddDone");
  }
  go.tap("photoButton");
  go.tap("newItemChoose");
  app.host.media().pick(photoFile);
  app.advance(NewItem::kHandOverMs + 150);
  ASSERT_NE(editor().processedBitmap(), nullptr);
  // The score of the flood fill, taken before the smart cut replaces the picture.
  const double flood = overlapNow();

  go.tap("smartCut");
  ASSERT_TRUE(editor().smartCut().active());
  app.advance(50);
  EXPECT_FALSE(editor().smartCut().working());
  const double automatic = overlapNow();
  // The margin demands a real gain: a flood score of 0.70 would need more than 0.80 here.
  EXPECT_GT(automatic, flood + 0.1) << "the smart cut took the blanket away";
  EXPECT_FALSE(app.host.findTouchable("eraseButton")) << "the eraser is off in the smart cut";

  const int w = editor().processedBitmap()->width();
  // A remove stroke over the collar, then a keep stroke along the bottom edge.
  stroke("removeBrush", {w * 0.45, 60}, {w * 0.55, 60});
  const std::vector<uint32_t> afterOne = shown();
  // Without this, two empty pictures would pass the comparison after the undo.
  EXPECT_NE(afterOne, std::vector<uint32_t>{}) << "no picture";
  stroke("keepBrush", {w * 0.3, 300}, {w * 0.7, 300});
  ASSERT_EQ(editor().smartCut().strokes().size(), 2u);
  EXPECT_EQ(editor().smartCut().strokes()[0].mark, platform::cut::Mark::Remove);
  go.tap("cutUndo");
  app.advance(50);
  ASSERT_EQ(editor().smartCut().strokes().size(), 1u);
  EXPECT_EQ(shown(), afterOne) << "undo brings back the cut of the first stroke";

  go.tap("editorDone");
  waitForSave();
  const platform::db::Rows saved = items();
  ASSERT_EQ(saved.size(), 2u);
  // Index 1 is the jacket, as it was added after the shirt and so has the higher ItemId.
  const std::string first = saved[1].at("Image");
  for (const char* kind : {"items", "thumbs", "originals"})
    ASSERT_TRUE(fs::exists(folder(kind) / first)) << kind;
  const platform::DecodedImage original = platform::decodeImageFile(folder("originals") / first);
  ASSERT_TRUE(original.ok());
  EXPECT_EQ(original.pixels->width(), 640);
  EXPECT_EQ(original.pixels->getPixels(original.pixels->rect()),
            shot.photo->getPixels(shot.photo->rect()))
      << "the original is the photo at the view's size";
  // Decoded now, because the second save removes this file.
  const platform::DecodedImage firstCut = platform::decodeImageFile(folder("items") / first);
  ASSERT_TRUE(firstCut.ok());

  // Later: Edit cut-out on the jacket.
  ItemRecord jacket;
  for (const ItemRecord& r : sheet().items_arr)
    if (r.image == first) jacket = r;
  // If no record matched, the jacket is still a default one, and the test stops here rather than
  // tap a wrong name.
  ASSERT_EQ(jacket.image, first);
  // From the sheet: the piece, its Edit, and the edit screen's Edit cut-out.
  go.tap("item_" + jacket.id);
  app.advance(400);
  go.tap("editButton");
  go.settle();
  go.tap("editCutOutButton");
  app.advance(50);
  app.advance(50);
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), toInt(ScreenIndex::AddNewItem));
  ASSERT_TRUE(editor().editedPiece());
  ASSERT_TRUE(editor().smartCut().active());
  app.advance(50);
  // Compared before a new stroke is made, so a difference can only come from reopening the piece.
  // Alpha alone is enough, as it holds the outline of the cut.
  EXPECT_EQ(testing_support::alphaOf(*editor().processedBitmap()),
            testing_support::alphaOf(*firstCut.pixels))
      << "the cut as it was saved";
  stroke("removeBrush", {w * 0.2, 400}, {w * 0.8, 400});
  // Makes sure the stroke changed the cut; otherwise the comparison of the saved files at the end
  // would prove nothing.
  EXPECT_NE(testing_support::alphaOf(*editor().processedBitmap()),
            testing_support::alphaOf(*firstCut.pixels));
  go.tap("editorDone");
  waitForSave();

  const platform::db::Rows after = items();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[0]) << "the other piece's row";
  for (const char* kind : {"items", "thumbs", "originals"}) {
    EXPECT_TRUE(fs::exists(folder(kind) / shirt)) << "the other piece's " << kind;
  }
  const std::string second = after[1].at("Image");
  EXPECT_NE(second, first);
  // Starts from the row as first saved and swaps in the new name alone, so a change in another
  // column fails the comparison.
  platform::db::Row expected = saved[1];
  expected["Image"] = second;
  EXPECT_EQ(after[1], expected) << "only the picture's name changed";
  // The new cut gets a new file name instead of overwriting the old file, so each folder must have
  // lost one name and gained the other.
  for (const char* kind : {"items", "thumbs", "originals"}) {
    EXPECT_FALSE(fs::exists(folder(kind) / first)) << "the old " << kind;
    EXPECT_TRUE(fs::exists(folder(kind) / second)) << kind;
  }
  const platform::DecodedImage recut = platform::decodeImageFile(folder("items") / second);
  ASSERT_TRUE(recut.ok());
  EXPECT_NE(testing_support::alphaOf(*recut.pixels), testing_support::alphaOf(*firstCut.pixels));
  EXPECT_TRUE(fs::is_empty(app.docs.path() / ".kelmora" / "journal") ||
              !fs::exists(app.docs.path() / ".kelmora" / "journal"))
      << "no record left";
}

// Removes only the original from disk, leaving the row, picture and thumbnail, then asks for the
// edit directly. The request must end in the notice, with the editor neither holding the piece nor
// on screen.
TEST_F(SmartCutFlow, APieceWithoutItsOriginalSaysSoAndOpensNothing) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  go.addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
  const ItemRecord shirt = sheet().items_arr.at(0);
  fs::remove(folder("originals") / shirt.image);
  editor().editCutOut(shirt);
  app.advance(50);
  app.advance(50);
  EXPECT_FALSE(editor().editedPiece());
  EXPECT_NE(Navigator::activScreen(), toInt(ScreenIndex::AddNewItem));
  EXPECT_EQ(testing_support::noticeInDump(app), AddNewItem::kNoOriginal);
}

// Without a clock that waits for the worker, the answer comes when it is ready: the busy
// overlay shows only while an answer is awaited and 150 ms have passed since the request,
// and goes with the answer.
TEST_F(SmartCutFlow, TheBusyOverlayShowsOnlyWhileAnAnswerIsLate) {
  go.registerAccount("ada", "pw");
  go.tap("Tops");
  go.settle();
  go.tap("addButton");
  go.settle();
  go.tap("name_tf");
  app.host.type("Green jacket");
  app.host.key(platform::Key::Enter);
  for (const auto& [button, row] :
       {std::pair{"selectType", "Shirt"}, std::pair{"selectOccasion", "Work"},
        std::pair{"selectSeason", "Summer"}}) {
    go.tap(button);
    go.tapRow(row);
    go.tap("filterAddDone");
  }
  go.tap("photoButton");
  go.tap("newItemChoose");
  app.host.media().pick(photoFile);
  app.advance(NewItem::kHandOverMs + 150);
  ASSERT_NE(editor().processedBitmap(), nullptr);
  const platform::DisplayObjectPtr overlay = editor().getChildByName("removingOverlay");
  ASSERT_TRUE(overlay);

  platform::FrameClock& clock = app.host.stage().clock();
  // Lets app time run on while the worker is still cutting, so the wait can be watched step by
  // step.
  clock.setWaitsForBackgroundWork(false);
  const platform::PixelBufferPtr flood = editor().processedBitmap();
  ASSERT_TRUE(app.host.tap("smartCut"));
  // Read before the test advances the clock, so the differences below count from the request.
  const double asked = clock.now();
  for (int i = 0; i < 100 && editor().smartCut().working(); ++i) {
    // An equality, so an overlay that comes too early fails just like one that comes too late. In
    // steps of 17 ms it must be hidden at 136 ms and shown at 153 ms, if the answer takes that
    // long.
    EXPECT_EQ(overlay->visible(), clock.now() - asked >= SmartCutEditor::kBusyAfterMs)
        << "at " << clock.now() - asked << " ms";
    app.advance(17);
  }
  // Has to come before the advance: the clock waits for the worker again, so an answer still on
  // its way arrives within this step.
  clock.setWaitsForBackgroundWork(true);
  app.advance(50);
  EXPECT_FALSE(editor().smartCut().working());
  EXPECT_FALSE(overlay->visible()) << "the overlay goes with the answer";
  // Compares the buffers themselves, not their pixels: the answer puts a new one in place of the
  // flood fill's.
  EXPECT_NE(editor().processedBitmap(), flood);
}

}  // namespace
