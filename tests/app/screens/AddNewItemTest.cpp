/*
 * Drives the add-item form and its picture editor through a running app, checking what the user
 * would see and touch and what ends up in the database. The fixture registers a user, slides to
 * the screen and offers helpers for typing, dragging knobs, finding named objects and reading
 * saved records. Most tests describe a piece first, then hand a generated picture to showMedia(),
 * because the photo button needs the description. Time moves by explicit advances, so slides and
 * the delayed background removal have to be waited out before their results are checked. Two plain
 * tests call the bitmap functions directly, without the app.
 */
#include "app/screens/AddNewItem.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/BMPFunctions.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/popup/NewItem.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/io/Database.h"
#include "platform/io/ImageDecode.h"
#include "platform/text/TextField.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"
#include "tests/support/NoticeDump.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
using platform::Key;
using platform::PixelBuffer;
using platform::PixelBufferPtr;
using testing_support::AppHarness;
using testing_support::findIn;

namespace {

// The two colours lie far apart, by 208, 160 and 80 in red, green and blue, so the default
// threshold of 30 takes the background and leaves the piece.
constexpr uint32_t kBackground = 0xFFF0F0F0;
constexpr uint32_t kPiece = 0xFF2050A0;

// A photo of a piece on a plain background: a `pieceW` x `pieceH` block of kPiece in the
// middle of a kBackground picture.
PixelBufferPtr pieceOnBackground(int w, int h, int pieceW, int pieceH,
                                 uint32_t background = kBackground, uint32_t piece = kPiece) {
  auto p = PixelBuffer::create(w, h, false, background);
  // The block is centred by integer division. For 640 x 900 with a 200 x 300 piece it starts at
  // (220, 300), so tests can probe (320, 450) for the piece and a corner for the background.
  p->fillRect({(w - pieceW) / 2, (h - pieceH) / 2, pieceW, pieceH}, piece);
  return p;
}

// Takes the top byte of the ARGB value, so 0xFF2050A0 gives 255 and an erased pixel gives 0.
uint32_t alphaAt(const PixelBuffer& b, int x, int y) {
  return b.getPixel32(x, y) >> 24;
}

// The whole app with a registered user, on the add-item screen as the items sheet's add
// button leaves it: resetScreen(), then the slide to screen 3.
struct AddItemScreenOn : ::testing::Test {
  AppHarness app;
  // Borrowed from the app, which owns the screen. It is set in SetUp() once the app has started,
  // so it must not be used before that.
  AddNewItem* screen = nullptr;

  AddItemScreenOn(int w, int h) : app(w, h) {}

  // Registers through the real form, because saved records carry the user's id and the screen lies
  // behind the registration. A fatal failure in one of the helpers only leaves that helper, but
  // googletest then skips the test body.
  void SetUp() override {
    platform::log::clear();
    app.startUp();
    ASSERT_TRUE(app.host.tap("register_button"));
    typeInto("userReg_tf", "ann");
    typeInto("passReg_tf", "pw");
    typeInto("passRepeatReg_tf", "pw");
    ASSERT_TRUE(app.host.tap("registerDone"));
    settle();
    screen = app.main->addNewItem.get();
    enter();
  }

  // A slide: its delay and duration, and the quality restore after it.
  void settle() { app.advance(300 + 300 + 250); }
  // Can be called again in the middle of a test. When the screen is already showing it goes back
  // first, so each call gives a full arrival with a fresh record. The reset comes before the
  // slide, and the record takes its category there, so set activCatId before calling this.
  void enter() {
    if (Navigator::activScreen() == 3) {
      app.main->navigator->goBackScreen();
      settle();
    }
    screen->resetScreen();
    app.main->navigator->goForvardScreen(ScreenIndex::AddNewItem);
    settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::AddNewItem);
  }
  // The tap gives the field focus, and the typed text goes to whatever has focus. The field stays
  // focused afterwards, so a caller that needs the effects of leaving it must tap elsewhere or
  // press Enter.
  void typeInto(const std::string& field, const std::string& text) {
    ASSERT_TRUE(app.host.tap(field)) << field;
    app.host.type(text);
  }
  // Types a name and leaves the field with a tap on the empty part of the form.
  void giveName(const std::string& name) {
    typeInto("name_tf", name);
    tapOutside();
  }
  // Taps near the bottom left corner, 4 px in from both edges, to take focus from the name field.
  // Leaving the field is what makes the screen check the form again. The result of the tap is
  // ignored because nothing there has to react.
  void tapOutside() {
    app.host.tap(4, Model::viewHeight() - 4);
    app.advance(20);
  }
  // Brings the form to the point where a photo can be added. The closing testItem() is needed,
  // since choosing a season does not enable the photo button by itself. The ids 5, 1 and 3 turn up
  // again in the saved record and its image name.
  void describe() {
    giveName("Blue dress");
    screen->addType("5", "Dress");
    screen->addOccasion("1", "Party");
    screen->addSeason("3", "Summer");
    screen->testItem();
  }

  // Searches below the screen and finds hidden objects too, so tests can check that something is
  // invisible. A missing object or one of the wrong type makes the cast null, and the throw ends
  // the test, since there is no object to return a reference to.
  template <class T = platform::DisplayObject>
  T& get(const std::string& name) {
    platform::DisplayObject* o = findIn(*screen, name);
    EXPECT_NE(o, nullptr) << name;
    T* t = dynamic_cast<T*>(o);
    if (!t) throw std::runtime_error("no " + name);
    return *t;
  }
  UIButton& button(const std::string& name) { return get<UIButton>(name); }
  // Asks whether a touch could reach the object now, not whether it exists. A button under the
  // overlay or the editor therefore counts as untouchable even if it is enabled itself.
  bool touchable(const std::string& name) { return app.host.findTouchable(name).has_value(); }
  platform::TextField& nameField() { return get<platform::TextField>("name_tf"); }

  // Drags the named knob by dx pixels from its centre, ending at the point reached.
  void dragBy(const std::string& knob, double dx) {
    // Uses the position where the knob can be touched, so a hidden or covered knob fails here.
    // Callers pass distances such as -1000 or 1000 to push the knob against the end of its track.
    const auto at = app.host.findTouchable(knob);
    ASSERT_TRUE(at) << knob;
    app.host.drag(at->x, at->y, at->x + dx, at->y, 200);
    app.advance(20);
  }

  // Opens the app's database file on its own connection, so it shows what was really stored and
  // not what the screen holds. A failed query is reported as a test failure.
  platform::db::Rows items() {
    platform::db::Result r = platform::db::Database(app.docs.path() / ".kelmora" / "kelmora.db")
                                 .run("SELECT * FROM Items", {});
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows;
  }
};

// At this width the eraser's disc lies exactly 70 px above the finger, which the fixed coordinates
// in the tests rely on.
struct AddItemScreen : AddItemScreenOn {
  AddItemScreen() : AddItemScreenOn(640, 960) {}
};
struct AddItemScreenLarge : AddItemScreenOn {
  AddItemScreenLarge() : AddItemScreenOn(1080, 1920) {}
};

// The enabled look of a form button: full opacity and touchable, or 30 % and inert.
struct Look {
  double alpha;
  bool touches;
};
constexpr Look kOff{0.3, false};
constexpr Look kOn{1, true};
// A third look: once a value is chosen, its button stays at full opacity but no longer takes
// touches. Opacity alone therefore does not tell an open choice from a finished one.
constexpr Look kChosen{1, false};

TEST_F(AddItemScreen, EachStepOfTheDescriptionEnablesTheNext) {
  struct Step {
    const char* what;
    std::function<void()> act;
    // The looks expected after the step has run, not before it.
    Look type, occasion, season, photo;
  };
  // The steps build on one another and must stay in this order. The last one shows that a new type
  // opens the occasion choice again, while the season keeps its chosen look and the photo button
  // stays on.
  const std::vector<Step> steps = {
      {"arrival", [] {}, kOff, kOff, kOff, kOff},
      {"focus only", [&] { ASSERT_TRUE(app.host.tap("name_tf")); }, kOff, kOff, kOff, kOff},
      {"left empty", [&] { tapOutside(); }, kOff, kOff, kOff, kOff},
      {"name given", [&] { giveName("Blue dress"); }, kOn, kOff, kOff, kOff},
      {"type chosen", [&] { screen->addType("5", "Dress"); }, kChosen, kOn, kOff, kOff},
      {"occasion chosen", [&] { screen->addOccasion("1", "Party"); }, kChosen, kChosen, kOn, kOff},
      {"season chosen", [&] { screen->addSeason("3", "Summer"); }, kChosen, kChosen, kChosen, kOff},
      {"list's Done", [&] { screen->testItem(); }, kChosen, kChosen, kChosen, kOn},
      {"a new type", [&] { screen->addType("6", "Skirt"); }, kChosen, kOn, kChosen, kOn},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    const std::pair<const char*, Look> expected[] = {{"selectType", s.type},
                                                     {"selectOccasion", s.occasion},
                                                     {"selectSeason", s.season},
                                                     {"photoButton", s.photo}};
    for (const auto& [name, look] : expected) {
      EXPECT_DOUBLE_EQ(button(name).alpha(), look.alpha) << name;
      EXPECT_EQ(touchable(name), look.touches) << name;
    }
  }
  // The type chosen last replaces the first one in both label and record, while the occasion and
  // season chosen before it are kept.
  EXPECT_EQ(button("selectType").label(), "Skirt");
  EXPECT_EQ(button("selectOccasion").label(), "Party");
  EXPECT_EQ(button("selectSeason").label(), "Summer");
  EXPECT_EQ(screen->item.name(), "Blue dress");
  EXPECT_EQ(screen->item.typeId(), "6");
  EXPECT_EQ(screen->item.occasionId(), "1");
  EXPECT_EQ(screen->item.seasonId(), "3");
  EXPECT_EQ(screen->item.catId(), app.main->model->activCatId);
}

TEST_F(AddItemScreen, TestItemWantsAllFourFields) {
  struct Case {
    const char* what;
    bool name, type, occasion, season;
    bool enabled;
  };
  const Case cases[] = {
      {"nothing", false, false, false, false, false},
      {"no name", false, true, true, true, false},
      {"no season", true, true, true, false, false},
      {"no occasion", true, true, false, true, false},
      {"no type", true, false, true, true, false},
      {"all four", true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case on a fresh record, so that fields given in one case cannot complete the
    // next.
    enter();
    if (c.name) giveName("Scarf");
    // The choices are set by direct calls, because the buttons would refuse a tap in cases such as
    // a missing name, where the earlier step has not been done.
    if (c.type) screen->addType("2", "Wool");
    if (c.occasion) screen->addOccasion("2", "Work");
    if (c.season) screen->addSeason("1", "Winter");
    screen->testItem();
    EXPECT_EQ(touchable("photoButton"), c.enabled);
    EXPECT_DOUBLE_EQ(button("photoButton").alpha(), c.enabled ? 1 : 0.3);
  }
}

TEST_F(AddItemScreen, SeasonListCancelledLeavesThePhotoButtonOffUntilTheNameFieldIsLeft) {
  giveName("Coat");
  screen->addType("5", "Coat");
  screen->addOccasion("1", "Work");
  screen->addSeason("1", "Winter");  // the list's Cancel follows: no testItem()
  EXPECT_FALSE(touchable("photoButton"));
  // tap() reports false when the target cannot be touched, which confirms that the button is
  // really inert and not just drawn faint.
  EXPECT_FALSE(app.host.tap("photoButton"));

  // Focusing empties the field; leaving it empty runs testItem() all the same, with the
  // name typed before.
  ASSERT_TRUE(app.host.tap("name_tf"));
  tapOutside();
  EXPECT_TRUE(touchable("photoButton"));
  EXPECT_EQ(screen->item.name(), "Coat");
}

TEST_F(AddItemScreen, NameFieldTintsWhileFocusedAndKeepsTheLastTypedName) {
  EXPECT_EQ(nameField().text(), "Enter Item Name");
  ASSERT_TRUE(app.host.tap("name_tf"));
  EXPECT_EQ(nameField().text(), "");
  EXPECT_EQ(nameField().textFormat().color, 0xFFFFFFu);
  // While the field is focused its back is multiplied per channel. A white pixel, for example,
  // would turn into 102, 153, 255. Leaving the field has to bring back the identity transform.
  const platform::ColorTransform tint = get("nameBack").colorTransform();
  EXPECT_DOUBLE_EQ(tint.redMultiplier, 0.4);
  EXPECT_DOUBLE_EQ(tint.greenMultiplier, 0.6);
  EXPECT_DOUBLE_EQ(tint.blueMultiplier, 1);
  app.host.type("Red");
  EXPECT_EQ(screen->item.name(), "Red");
  // Enter ends the editing of the one-line field.
  app.host.key(Key::Enter);
  EXPECT_EQ(app.host.stage().focus(), nullptr);
  EXPECT_EQ(nameField().text(), "Red");
  EXPECT_EQ(nameField().textFormat().color, 0x32393Du);
  EXPECT_TRUE(get("nameBack").colorTransform().isIdentity());
  // Puts the type button into its chosen look, so that the checks below can show that leaving the
  // refocused field empty does not open the type choice again.
  screen->addType("5", "Dress");

  // Refocused: the field empties, the record keeps "Red" until the user types.
  ASSERT_TRUE(app.host.tap("name_tf"));
  EXPECT_EQ(nameField().text(), "");
  EXPECT_EQ(screen->item.name(), "Red");
  tapOutside();
  EXPECT_FALSE(touchable("selectType"));
  EXPECT_DOUBLE_EQ(button("selectType").alpha(), 1);

  // A name typed and deleted again counts as given.
  typeInto("name_tf", "x");
  // Typing a letter and deleting it leaves the record's name empty, yet the form still accepts it.
  // Whether a name was given is thus not decided by the text being non-empty, unlike a field that
  // was only focused and left.
  app.host.key(Key::Backspace);
  EXPECT_EQ(screen->item.name(), "");
  tapOutside();
  screen->addOccasion("1", "Party");
  screen->addSeason("3", "Summer");
  screen->testItem();
  EXPECT_TRUE(touchable("photoButton"));
}

TEST_F(AddItemScreen, ArrivalStartsAFreshRecordInTheActiveCategoryAndDisablesThePhoto) {
  // Fills in the whole form first, so that the empty values checked after the return prove a reset
  // and not just an untouched form.
  describe();
  ASSERT_TRUE(touchable("photoButton"));
  ASSERT_TRUE(app.host.tap("itemsButton"));
  settle();
  EXPECT_NE(Navigator::activScreen(), ScreenIndex::AddNewItem);
  EXPECT_TRUE(items().empty());  // leaving by the items button saves nothing
  EXPECT_EQ(screen->item.name(), "");

  // Changed while the screen is away, because a new record picks up the active category on
  // arrival.
  app.main->model->activCatId = "4";
  enter();
  EXPECT_EQ(screen->item.catId(), "4");
  EXPECT_EQ(screen->item.typeId(), "");
  EXPECT_EQ(nameField().text(), "Enter Item Name");
  EXPECT_EQ(button("selectType").label(), "Select Type");
  EXPECT_EQ(button("selectSeason").label(), "Select Season");
  EXPECT_FALSE(touchable("photoButton"));
  // The old choices do not count for the new record.
  screen->testItem();
  EXPECT_FALSE(touchable("photoButton"));
}

TEST_F(AddItemScreen, PortraitPhotoIsScaledToTheViewWidthAndCentred) {
  // The description makes the photo button touchable, so when it stops being touchable below, the
  // overlay is the cause.
  describe();
  screen->showBackRemoving();
  EXPECT_TRUE(get("removingOverlay").visible());
  EXPECT_FALSE(touchable("photoButton"));  // the overlay blocks the form

  // Scaling from 3000 to 640 wide turns 4000 rows into 853.33, hence 853. The piece shrinks to
  // about 256 x 427 around the middle, so (320, 426) lies well inside it.
  const PixelBufferPtr photo = pieceOnBackground(3000, 4000, 1200, 2000);
  screen->showMedia(photo);
  EXPECT_FALSE(get("removingOverlay").visible());
  EXPECT_TRUE(get("pictureEditor").visible());
  ASSERT_NE(screen->processedBitmap(), nullptr);
  EXPECT_EQ(screen->processedBitmap()->width(), 640);
  EXPECT_EQ(screen->processedBitmap()->height(), 853);
  EXPECT_EQ(screen->scaledPhoto()->width(), 640);
  EXPECT_EQ(screen->scaledPhoto()->height(), 853);
  EXPECT_EQ(photo->getPixel32(0, 0), kBackground);  // the photo itself is not changed

  const auto& picture = get<platform::Picture>("editorPicture");
  // Compares pointers: the picture on screen draws the very buffer that the editor works on, so
  // later changes to that buffer need no copy to be shown.
  EXPECT_EQ(picture.buffer(), screen->processedBitmap());
  EXPECT_DOUBLE_EQ(picture.x(), 0);
  EXPECT_DOUBLE_EQ(picture.y(), 54);  // (960 - 853) / 2, rounded
  EXPECT_FALSE(get("unprocessedPhoto").visible());
  EXPECT_FALSE(touchable("name_tf"));  // the editor covers the form

  // The background is gone, the piece stays.
  EXPECT_EQ(alphaAt(*screen->processedBitmap(), 1, 1), 0u);
  EXPECT_EQ(alphaAt(*screen->processedBitmap(), 639, 852), 0u);
  EXPECT_EQ(screen->processedBitmap()->getPixel32(320, 426), kPiece);
}

TEST_F(AddItemScreen, ProcessedPictureIsTheBackgroundRemovalOfThePhotoAtTheThreshold) {
  describe();
  const PixelBufferPtr photo =
      platform::decodeImageFile(
          std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos/kitten-on-white.jpg",
          platform::PictureOrientation::Upright)
          .pixels;
  // Must stop the test here, since the photo is dereferenced below.
  ASSERT_NE(photo, nullptr);
  screen->showMedia(photo);
  // Runs the same function with the view width of 640 and the starting threshold of 30. This
  // checks that the screen passes the right photo, width and threshold, not that the removal
  // itself is good.
  const PixelBufferPtr expected = BMPFunctions::removeBackground(*photo, 640, 30);
  ASSERT_NE(screen->processedBitmap(), nullptr);
  EXPECT_TRUE(screen->processedBitmap()->equals(*expected));
}

TEST_F(AddItemScreen, ThresholdKnobStartsAtAHundredthAndReadsOnTheHundredTwentyScale) {
  EXPECT_EQ(screen->threshold(), 30);
  describe();
  screen->showMedia(pieceOnBackground(640, 900, 200, 300));
  const auto& knob = button("thresholdKnob");
  // The knob's left edge can travel the view width less its own width. A position is read as a
  // share of that track.
  const double knobW = knob.width(), track = 640 - knobW;
  // Turned by 180°, the knob's left edge lies one knob width left of its x.
  EXPECT_DOUBLE_EQ(knob.rotation(), 180);
  EXPECT_NEAR(knob.x() - knobW, 0.3 * track, 1e-9);
  EXPECT_EQ(get<platform::TextField>("threshold_tf").text(), "Threshold: 30");

  // The first movement reads the position on the 0..120 scale: a jump to 36.
  dragBy("thresholdKnob", 1);
  // The start position of 0.3 means 30 of 100, but a drag reads the same place as 0.3 x 120 = 36.
  // With a track of 600, one pixel further gives 181 / 600 x 120 = 36.2, which is rounded down to
  // 36.
  EXPECT_EQ(screen->threshold(), static_cast<int>(std::floor((0.3 * track + 1) / track * 120)));
  EXPECT_EQ(screen->threshold(), 36);

  // Far longer than the track, so the knob stops at its end and the threshold stays within 0 to
  // 120.
  dragBy("thresholdKnob", -1000);
  EXPECT_EQ(screen->threshold(), 0);
  EXPECT_EQ(get<platform::TextField>("threshold_tf").text(), "Threshold: 0");
  dragBy("thresholdKnob", 1000);
  EXPECT_EQ(screen->threshold(), 120);
  EXPECT_EQ(get<platform::TextField>("threshold_tf").text(), "Threshold: 120");
  EXPECT_NEAR(knob.x() - knobW, track, 1e-9);
}

TEST_F(AddItemScreen, ThresholdZeroRemovesOnlyTheSeedColourAndMovingTheKnobRecomputesNothing) {
  describe();
  // The left half is the seed's colour, the right half two steps of blue away: the nearest
  // colour that threshold 0 keeps (a distance of 1 halves to 0).
  auto photo = PixelBuffer::create(640, 400, false, 0xFF808080);
  photo->fillRect({320, 0, 320, 400}, 0xFF808082);
  screen->showMedia(photo);
  const PixelBufferPtr first = screen->processedBitmap();
  EXPECT_EQ(alphaAt(*first, 500, 200), 0u);  // within 30 of the seed

  dragBy("thresholdKnob", -1000);
  ASSERT_EQ(screen->threshold(), 0);
  // Still the same buffer, not merely equal pixels: moving the knob changes the number only, and
  // the picture waits for the recalculate button.
  EXPECT_EQ(screen->processedBitmap(), first);

  ASSERT_TRUE(app.host.tap("recalcButton"));
  app.advance(150);
  // Fetched after the recalculation has run, because the buffer held in `first` shows the picture
  // from before it.
  const PixelBuffer& zero = *screen->processedBitmap();
  EXPECT_EQ(alphaAt(zero, 10, 10), 0u);
  EXPECT_EQ(alphaAt(zero, 319, 399), 0u);
  EXPECT_EQ(zero.getPixel32(320, 0), 0xFF808082u);
  EXPECT_EQ(zero.getPixel32(639, 399), 0xFF808082u);
}

TEST_F(AddItemScreen, RecalculateShowsTheOverlayFirstAndRestoresErasedParts) {
  describe();
  screen->showMedia(pieceOnBackground(640, 960, 400, 600));
  // A copy is needed, because the eraser changes the processed bitmap in place and would change a
  // shared pointer's picture along with it.
  const PixelBufferPtr before = screen->processedBitmap()->clone();

  ASSERT_TRUE(app.host.tap("eraseButton"));
  ASSERT_TRUE(screen->eraserActiv());
  // A stroke across the piece; the disc lies 70 px above the finger.
  app.host.drag(250, 550, 390, 550, 300);
  app.advance(20);
  EXPECT_EQ(alphaAt(*screen->processedBitmap(), 320, 480), 0u);
  EXPECT_EQ(alphaAt(*screen->processedBitmap(), 320, 550), 255u);  // under the finger

  ASSERT_TRUE(app.host.tap("recalcButton"));
  EXPECT_TRUE(get("removingOverlay").visible());
  app.advance(50);  // the removal waits 100 ms behind the overlay
  EXPECT_TRUE(get("removingOverlay").visible());
  EXPECT_EQ(alphaAt(*screen->processedBitmap(), 320, 480), 0u);
  // 130 ms have now passed since the tap, beyond the 100 ms delay. The wait gives the overlay a
  // chance to be drawn before the removal starts.
  app.advance(80);
  EXPECT_FALSE(get("removingOverlay").visible());
  // The removal starts again from the scaled photo, which the eraser does not touch. With the
  // threshold unchanged the result is equal pixel for pixel, and the stroke is gone.
  EXPECT_TRUE(screen->processedBitmap()->equals(*before));
  EXPECT_EQ(get<platform::Picture>("editorPicture").buffer(), screen->processedBitmap());
}

TEST_F(AddItemScreen, EraserErasesADiscAboveTheFingerOnlyWhileOnAndMoving) {
  describe();
  screen->showMedia(pieceOnBackground(640, 960, 600, 900));
  // Held through the whole test, which works because erasing writes into this same buffer. A
  // recalculation here would break that assumption.
  const PixelBuffer& b = *screen->processedBitmap();
  // The 102 px apply until the size knob is first moved. From then on the diameter follows the
  // knob, from 10 to 100.
  EXPECT_EQ(screen->brushDiameter(), 102);  // the guide circle with its outline

  // Off: a stroke changes nothing and shows no guide.
  app.host.touchDown(320, 600);
  app.host.touchMove(330, 600);
  EXPECT_FALSE(get("eraserGuide").visible());
  app.host.touchUp(330, 600);
  EXPECT_EQ(alphaAt(b, 330, 530), 255u);

  ASSERT_TRUE(app.host.tap("eraseButton"));
  EXPECT_TRUE(get("sizeTrack").visible());
  EXPECT_EQ(button("eraseButton").status, UIButton::ACTIV);
  // A touch without movement erases nothing, but shows the guide over the disc.
  app.host.touchDown(320, 600);
  EXPECT_TRUE(get("eraserGuide").visible());
  EXPECT_DOUBLE_EQ(get("eraserGuide").y(), 530);
  EXPECT_EQ(alphaAt(b, 320, 530), 255u);
  // One pixel of movement is enough to erase. The disc's centre is then (321, 530) with a radius
  // of 51, so the point 40 px to the right is cleared and the one 60 px away is not.
  app.host.touchMove(321, 600);
  EXPECT_EQ(alphaAt(b, 321, 530), 0u);
  EXPECT_EQ(alphaAt(b, 321 + 40, 530), 0u);
  EXPECT_EQ(alphaAt(b, 321 + 60, 530), 255u);  // outside the 102 px disc
  app.host.touchUp(321, 600);
  EXPECT_FALSE(get("eraserGuide").visible());

  // The size knob: far left gives the 10 px brush, far right the 100 px one.
  dragBy("sizeKnob", -1000);
  EXPECT_EQ(screen->brushDiameter(), 10);
  EXPECT_FALSE(get("eraserGuide").visible());
  // With the 10 px brush the radius is 5, so 8 px beside the centre at (101, 630) must stay
  // opaque. The place is away from the first stroke, whose pixels would already be clear.
  app.host.touchDown(100, 700);
  app.host.touchMove(101, 700);
  app.host.touchUp(101, 700);
  EXPECT_EQ(alphaAt(b, 101, 630), 0u);
  EXPECT_EQ(alphaAt(b, 101 + 8, 630), 255u);
  dragBy("sizeKnob", 1000);
  EXPECT_EQ(screen->brushDiameter(), 100);

  // A second tap switches it off again.
  ASSERT_TRUE(app.host.tap("eraseButton"));
  EXPECT_FALSE(screen->eraserActiv());
  EXPECT_FALSE(get("sizeTrack").visible());
}

TEST(AddItemBrush, MaskIsAHoleInAnOpaqueSquareAndErasingClipsAtTheEdges) {
  // The alpha is the share of the picture that survives: clear inside the disc, opaque in the
  // corners. At (10, 1) the point is still just inside the radius of 10.
  const PixelBufferPtr mask = BMPFunctions::brushMask(20);
  ASSERT_EQ(mask->width(), 20);
  ASSERT_EQ(mask->height(), 20);
  EXPECT_EQ(alphaAt(*mask, 0, 0), 255u);
  EXPECT_EQ(alphaAt(*mask, 19, 19), 255u);
  EXPECT_EQ(alphaAt(*mask, 10, 10), 0u);
  EXPECT_EQ(alphaAt(*mask, 10, 1), 0u);
  int graded = 0;
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y)
      if (const uint32_t a = alphaAt(*mask, x, y); a > 0 && a < 255) ++graded;
  EXPECT_GT(graded, 0);  // the disc's edge is smoothed

  auto bitmap = PixelBuffer::create(50, 50, true, 0xFF112233);
  // Centred on the corner, only a quarter of the mask falls on the bitmap. (3, 3) lies about 4 px
  // from the centre and is erased, while (12, 12) lies about 17 px away and is kept.
  BMPFunctions::eraseDisc(*bitmap, *mask, {0, 0});
  EXPECT_EQ(alphaAt(*bitmap, 0, 0), 0u);
  EXPECT_EQ(alphaAt(*bitmap, 3, 3), 0u);
  EXPECT_EQ(bitmap->getPixel32(12, 12), 0xFF112233u);
  // The same at the right edge, where the mask reaches past column 49. (38, 25) lies 11 px left of
  // the centre, just beyond the disc.
  BMPFunctions::eraseDisc(*bitmap, *mask, {49, 25});
  EXPECT_EQ(alphaAt(*bitmap, 49, 25), 0u);
  EXPECT_EQ(bitmap->getPixel32(38, 25), 0xFF112233u);
  // Outside the disc the square keeps its pixels exactly.
  EXPECT_EQ(bitmap->getPixel32(40, 16), 0xFF112233u);
}

TEST(AddItemScale, ShrinksAndEnlargesToTheWidthKeepingTheAspect) {
  struct Case {
    // `view` is the target width. The expected height is h x view / w, brought to whole rows.
    int w, h, view, expectW, expectH;
  };
  // These cover shrinking, a landscape photo, enlarging (320 x 480 doubles to 640 x 960), a size
  // that already fits and a larger view.
  const Case cases[] = {
      {3000, 4000, 640, 640, 853}, {4000, 3000, 640, 640, 480},    {320, 480, 640, 640, 960},
      {640, 853, 640, 640, 853},   {3000, 4000, 1080, 1080, 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const PixelBufferPtr out = BMPFunctions::scaleToWidth(*PixelBuffer::create(c.w, c.h), c.view);
    EXPECT_EQ(out->width(), c.expectW);
    EXPECT_EQ(out->height(), c.expectH);
  }
}

TEST_F(AddItemScreen, ThresholdAndKnobCarryOverToTheNextPiece) {
  describe();
  screen->showMedia(pieceOnBackground(640, 900, 200, 300));
  dragBy("thresholdKnob", 1000);
  ASSERT_EQ(screen->threshold(), 120);
  const double knobX = button("thresholdKnob").x();
  // Finishing the piece saves it and slides back, which starts a new record. The threshold is the
  // setting that has to outlive that reset.
  ASSERT_TRUE(app.host.tap("editorDone"));
  settle();

  enter();
  EXPECT_EQ(screen->threshold(), 120);
  EXPECT_DOUBLE_EQ(button("thresholdKnob").x(), knobX);
  describe();
  // A piece within 120 of the background goes with it at once.
  const uint32_t nearBackground = 0xFFB0B0B0;
  screen->showMedia(pieceOnBackground(640, 900, 200, 300, kBackground, nearBackground));
  EXPECT_EQ(alphaAt(*screen->processedBitmap(), 320, 450), 0u);
  EXPECT_EQ(get<platform::TextField>("threshold_tf").text(), "Threshold: 120");
}

TEST_F(AddItemScreen, CancelKeepsTheDescriptionForAnotherPhoto) {
  describe();
  screen->showMedia(pieceOnBackground(640, 900, 200, 300));
  // Switched on so that the checks after cancelling show the eraser being turned off, along with
  // its button and size slider.
  ASSERT_TRUE(app.host.tap("eraseButton"));
  ASSERT_TRUE(app.host.tap("editorCancel"));

  EXPECT_FALSE(get("pictureEditor").visible());
  EXPECT_EQ(screen->processedBitmap(), nullptr);
  EXPECT_EQ(screen->scaledPhoto(), nullptr);
  EXPECT_EQ(get<platform::Picture>("editorPicture").buffer(), nullptr);
  EXPECT_FALSE(screen->eraserActiv());
  EXPECT_EQ(button("eraseButton").status, UIButton::UP);
  EXPECT_FALSE(get("sizeTrack").visible());
  EXPECT_EQ(nameField().text(), "Blue dress");
  EXPECT_EQ(button("selectSeason").label(), "Summer");
  EXPECT_EQ(screen->item.typeId(), "5");
  EXPECT_TRUE(touchable("photoButton"));
  EXPECT_TRUE(items().empty());

  screen->showMedia(pieceOnBackground(640, 900, 200, 300));
  EXPECT_TRUE(get("pictureEditor").visible());
  EXPECT_FALSE(screen->eraserActiv());
}

TEST_F(AddItemScreen, DoneSavesTheRecordAndGoesBack) {
  app.main->model->activCatId = "2";
  // Enters again after changing the category, because the record made in SetUp() already holds the
  // old one.
  enter();
  describe();
  screen->showMedia(pieceOnBackground(640, 900, 200, 300));
  ASSERT_TRUE(app.host.tap("editorDone"));
  EXPECT_FALSE(get("pictureEditor").visible());
  EXPECT_EQ(screen->processedBitmap(), nullptr);
  EXPECT_EQ(screen->scaledPhoto(), nullptr);
  settle();
  EXPECT_NE(Navigator::activScreen(), ScreenIndex::AddNewItem);

  const platform::db::Rows rows = items();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("ItemName"), "Blue dress");
  EXPECT_EQ(rows[0].at("CatId"), "2");
  EXPECT_EQ(rows[0].at("TypeId"), "5");
  EXPECT_EQ(rows[0].at("OccId"), "1");
  EXPECT_EQ(rows[0].at("SeasonId"), "3");
  EXPECT_EQ(rows[0].at("UserId"), app.main->userID);
  // The image name is built from the item's name, category, type, occasion and season ids, in that
  // order. What follows the prefix is left unchecked.
  EXPECT_TRUE(rows[0].at("Image").starts_with("Blue dress_2_5_1_3_")) << rows[0].at("Image");
  // The slide back started a fresh record.
  EXPECT_EQ(screen->item.name(), "");
  EXPECT_DOUBLE_EQ(button("photoButton").alpha(), 0.3);
}

TEST_F(AddItemScreen, UnreadablePhotoTakesTheOverlayDownAndKeepsThePhotoButton) {
  describe();
  screen->showBackRemoving();
  ASSERT_FALSE(touchable("photoButton"));
  screen->backRemovingFailed();
  EXPECT_FALSE(get("removingOverlay").visible());
  EXPECT_FALSE(get("pictureEditor").visible());
  EXPECT_TRUE(touchable("photoButton"));

  screen->showBackRemoving();
  // A null or empty picture closes the overlay without any notice. The notice is kept for pictures
  // that exist but cannot be scaled, as checked further down.
  screen->showMedia(nullptr);
  EXPECT_FALSE(get("removingOverlay").visible());
  EXPECT_FALSE(get("pictureEditor").visible());
  EXPECT_TRUE(touchable("photoButton"));
  screen->showMedia(PixelBuffer::create(0, 0));
  EXPECT_FALSE(get("pictureEditor").visible());
  EXPECT_TRUE(touchable("photoButton"));
  EXPECT_EQ(testing_support::noticeInDump(app), "");
  // Thinner than one row once scaled to the view's width.
  screen->showBackRemoving();
  // 2 rows x 640 / 5000 is about a quarter of a row, so nothing would be left to show.
  screen->showMedia(PixelBuffer::create(5000, 2));
  EXPECT_FALSE(get("removingOverlay").visible());
  EXPECT_FALSE(get("pictureEditor").visible());
  EXPECT_TRUE(touchable("photoButton"));
  EXPECT_EQ(testing_support::noticeInDump(app), Model::kPictureTooThin);
  // Taller, once widened to the view, than a picture can be.
  screen->showBackRemoving();
  // Widening 1 px to 640 turns 60 rows into 38400.
  screen->showMedia(PixelBuffer::create(1, 60));
  EXPECT_FALSE(get("removingOverlay").visible());
  EXPECT_FALSE(get("pictureEditor").visible());
  EXPECT_EQ(screen->processedBitmap(), nullptr);
  EXPECT_TRUE(touchable("photoButton"));
  EXPECT_EQ(testing_support::noticeInDump(app), Model::kPictureTooThin);
}

// A picked strip that reads well but cannot be scaled to the view's width: the notice says
// so, and the form stays as it was, ready for another photo.
TEST_F(AddItemScreen, APickedStripTooThinToScaleIsRefusedWithANotice) {
  struct Case {
    const char* what;
    int w, h;
  };
  // Both shapes are valid image files, but 32767 rows widened 640 times give about 21 million, and
  // one row narrowed to 640 px gives about 0.02.
  const Case cases[] = {
      {"1x32767, taller than a picture once widened", 1, 32767},
      {"32767x1, less than a row once narrowed", 32767, 1},
  };
  testing_support::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir / "strip.png";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.w, c.h);
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);

    enter();
    describe();
    // Goes the user's way through the popup instead of calling showMedia(). The picker must be
    // opened before a file can be picked, and the advance then covers the popup's hand-over and
    // the removal's delay.
    ASSERT_TRUE(app.host.tap("photoButton"));
    ASSERT_TRUE(app.host.tap("newItemChoose"));
    app.host.media().pick(file);
    app.advance(NewItem::kHandOverMs + 150);

    EXPECT_EQ(testing_support::noticeInDump(app), Model::kPictureTooThin);
    EXPECT_FALSE(get("removingOverlay").visible());
    EXPECT_FALSE(get("pictureEditor").visible());
    EXPECT_EQ(screen->processedBitmap(), nullptr);
    EXPECT_EQ(screen->item.name(), "Blue dress");
    EXPECT_TRUE(touchable("photoButton"));
    EXPECT_TRUE(items().empty());
    app.advance(5000);  // the notice fades before the next case
  }
}

// On a larger device the disc lies 70 reference pixels above the finger, scaled.
TEST_F(AddItemScreenLarge, EraserLiftFollowsTheScreenFactor) {
  describe();
  screen->showMedia(pieceOnBackground(1080, 1920, 1000, 1800));
  ASSERT_NE(screen->processedBitmap(), nullptr);
  // The picture is as large as the view and starts at its top, so stage coordinates can be used as
  // pixel coordinates below.
  ASSERT_DOUBLE_EQ(get("editorPicture").y(), 0);
  const PixelBuffer& b = *screen->processedBitmap();
  ASSERT_TRUE(app.host.tap("eraseButton"));
  const int lift = static_cast<int>(std::lround(70 * Model::getscreenFactor()));
  // Makes sure the factor is above 1 here. Otherwise a lift fixed at 70 px would pass as well. A
  // factor of 1.5, for example, would give 105.
  ASSERT_GT(lift, 70);
  app.host.touchDown(540, 1200);
  app.host.touchMove(541, 1200);
  app.host.touchUp(541, 1200);
  EXPECT_EQ(alphaAt(b, 541, 1200 - lift), 0u);
  // 52 px below the disc's centre is just outside the 51 px radius, so only the lift grows with
  // the screen and the brush keeps its size in pixels.
  EXPECT_EQ(alphaAt(b, 541, 1200 - lift + 52), 255u);
}

}  // namespace

TEST_F(AddItemScreen, TheNameHintLooksLikeAHintAndChosenValuesKeepTheirCaption) {
  EXPECT_EQ(nameField().text(), "Enter Item Name");
  EXPECT_EQ(nameField().textFormat().color, art::colour::kGreyLight);
  for (const char* caption : {"selectTypeCaption", "selectOccasionCaption", "selectSeasonCaption"})
    EXPECT_FALSE(get(caption).visible()) << caption;
  describe();
  EXPECT_EQ(nameField().text(), "Blue dress");
  EXPECT_EQ(nameField().textFormat().color, art::colour::kText) << "a typed name is no hint";
  struct Case {
    const char* button;
    const char* caption;
    const char* value;
  };
  for (const Case& c :
       {Case{"selectType", "Type", "Dress"}, Case{"selectOccasion", "Occasion", "Party"},
        Case{"selectSeason", "Season", "Summer"}}) {
    SCOPED_TRACE(c.button);
    // Each caption is found by its button's name with "Caption" added, so the two names have to
    // change together.
    auto& words = get<platform::TextField>(std::string(c.button) + "Caption");
    EXPECT_TRUE(words.visible());
    EXPECT_EQ(words.text(), c.caption);
    EXPECT_EQ(button(c.button).textField()->text(), c.value);
    // Beside the value, left of it and on the same face.
    const platform::Rect face = button(c.button).getBounds(&app.host.stage());
    const platform::Rect w = words.getBounds(&app.host.stage());
    const platform::Rect v = button(c.button).textField()->getBounds(&app.host.stage());
    EXPECT_GE(w.x, face.x);
    EXPECT_GT(w.y, face.y);
    EXPECT_LT(w.bottom(), face.bottom());
    // The value is centred in its field, so its words start at half the unused width. A 60 px word
    // in a 300 px field begins 120 px in, and the caption's words have to end before that.
    EXPECT_LT(w.x + words.textWidth(),
              v.x + (v.width - button(c.button).textField()->textWidth()) / 2);
  }
  // A fresh form: the hint is back in grey and no caption shows.
  enter();
  EXPECT_EQ(nameField().text(), "Enter Item Name");
  EXPECT_EQ(nameField().textFormat().color, art::colour::kGreyLight);
  EXPECT_FALSE(get("selectTypeCaption").visible());
}

TEST_F(AddItemScreen, TheEditorsSlidersAreNamed) {
  describe();
  screen->showMedia(pieceOnBackground(640, 960, 600, 900));
  auto& threshold = get<platform::TextField>("thresholdLabel");
  EXPECT_EQ(threshold.text(), "Threshold");
  EXPECT_TRUE(app.host.dump().find("\"thresholdLabel\"") != std::string::npos) << "shown";
  // The dump lists what is shown, so a hidden label is missing from it, although get() would still
  // find it.
  EXPECT_EQ(app.host.dump().find("\"brushSizeLabel\""), std::string::npos)
      << "the brush's slider and its name show with the eraser";
  ASSERT_TRUE(app.host.tap("eraseButton"));
  auto& brush = get<platform::TextField>("brushSizeLabel");
  EXPECT_EQ(brush.text(), "Brush size");
  EXPECT_TRUE(app.host.dump().find("\"brushSizeLabel\"") != std::string::npos);
  // Each name lies by its slider's track.
  const auto thresholdKnob = app.host.findTouchable("thresholdKnob");
  const auto sizeKnob = app.host.findTouchable("sizeKnob");
  ASSERT_TRUE(thresholdKnob && sizeKnob);
  const platform::Rect t = threshold.getBounds(&app.host.stage());
  const platform::Rect b = brush.getBounds(&app.host.stage());
  // The threshold's label is measured from its top edge and the brush's from its bottom edge.
  EXPECT_LT(std::abs(t.y - thresholdKnob->y), scaled(80));
  EXPECT_LT(std::abs(b.bottom() - sizeKnob->y), scaled(80));
}

TEST_F(AddItemScreen, EraserStrokesAreUndoneOneAtATimeNewestFirst) {
  describe();
  screen->showMedia(pieceOnBackground(640, 960, 600, 900));
  // Copies are taken at each stage because strokes change the live buffer. Without them, every
  // comparison would be of the buffer with itself.
  const PixelBufferPtr original = screen->processedBitmap()->clone();
  EXPECT_FALSE(touchable("editorUndo")) << "nothing to undo yet";
  ASSERT_TRUE(app.host.tap("eraseButton"));
  // A press that erases nothing is no step.
  app.host.touchDown(320, 600);
  app.host.touchUp(320, 600);
  EXPECT_EQ(screen->undoableStrokes(), 0u);

  // With the lift the two strokes clear areas around y = 430 and y = 630. With a radius of 51 they
  // do not overlap, so undoing the second must leave the first whole.
  app.host.drag(200, 500, 260, 500, 200);
  app.advance(20);
  const PixelBufferPtr afterFirst = screen->processedBitmap()->clone();
  EXPECT_FALSE(afterFirst->equals(*original));
  app.host.drag(380, 700, 440, 700, 200);
  app.advance(20);
  EXPECT_FALSE(screen->processedBitmap()->equals(*afterFirst));
  EXPECT_EQ(screen->undoableStrokes(), 2u);

  ASSERT_TRUE(app.host.tap("editorUndo"));
  EXPECT_TRUE(screen->processedBitmap()->equals(*afterFirst));
  EXPECT_EQ(get<platform::Picture>("editorPicture").buffer(), screen->processedBitmap());
  ASSERT_TRUE(app.host.tap("editorUndo"));
  EXPECT_TRUE(screen->processedBitmap()->equals(*original));
  EXPECT_FALSE(touchable("editorUndo"));
  // A further tap is refused once the list is empty, and the picture stays at the original.
  EXPECT_FALSE(app.host.tap("editorUndo"));
  EXPECT_TRUE(screen->processedBitmap()->equals(*original));

  // Only the newest strokes are kept; a recalculated picture forgets them.
  for (int i = 0; i < 7; ++i) {
    // Seven strokes start 50 px apart, from x = 150 to 450, so each clears some pixels that the
    // one before left. The count then stops at kMaxStrokes, as the oldest steps are dropped.
    app.host.drag(150 + 50 * i, 400, 160 + 50 * i, 400, 100);
    app.advance(20);
  }
  EXPECT_EQ(screen->undoableStrokes(), AddNewItem::kMaxStrokes);
  ASSERT_TRUE(app.host.tap("recalcButton"));
  app.advance(200);
  EXPECT_EQ(screen->undoableStrokes(), 0u);
  EXPECT_FALSE(touchable("editorUndo"));
}
