/*
 * Drives the add-item photo popup through taps and scripted camera or library answers, and checks
 * which of its three receivers it calls, in what order and at what clock time. A pick leads to
 * showBackRemoving, then to showMedia once the upright picture has waited kHandOverMs;
 * backRemovingFailed ends the announcement when that picture is lost. The receivers installed by
 * show append to one shared list, so a sequence that spans several openings can be compared as a
 * whole. Nothing arrives until frames run: a test has to open the popup, tap a source, answer with
 * media and then advance the clock.
 */
#include "app/popup/NewItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/screens/AddNewItem.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/headless/Script.h"
#include "platform/time/FrameClock.h"
#include "tests/platform/io/CodecTestSupport.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using codec_test::fixture;
using testing_support::AppHarness;
using testing_support::findIn;
using testing_support::logged;

namespace {

// What the add-item screen hears, with the clock's time of each call.
struct Heard {
  std::string call;
  double at;
  platform::PixelBufferPtr picture;
  // Whether the popup had read a picture when the call came.
  bool pictureRead = false;
};

// Starts the whole app and then clears the log, so that lines written while the popups were built
// do not count in the tests' exact log checks.
struct NewItemTest : testing::Test {
  explicit NewItemTest(AppHarness::Devices devices = {}) : app(640, 960, devices) {
    app.startUp();
    platform::log::clear();
  }

  // Opens the popup as the add-item screen does, with receivers that record what they hear.
  void show() {
    NewItem::Receivers r;
    r.showBackRemoving = [this] {
      // Only this receiver fills in pictureRead; the entries of the other two keep the default
      // false, which says nothing about them.
      heard.push_back({"showBackRemoving", now(), {}, popup().parts().picture() != nullptr});
    };
    r.showMedia = [this](const platform::PixelBufferPtr& b) {
      // The entry holds on to the picture, so a test can still check its size after the popup has
      // let go of it.
      heard.push_back({"showMedia", now(), b});
    };
    r.backRemovingFailed = [this] { heard.push_back({"backRemovingFailed", now(), {}}); };
    popup().showPopup(std::move(r));
  }

  NewItem& popup() { return *app.main->newItemImage; }
  platform::ScriptedMedia& media() { return app.host.media(); }
  double now() { return app.host.stage().clock().now(); }
  void tap(const std::string& name) { ASSERT_TRUE(app.host.tap(name)) << name; }
  // A take button without a camera is shown as unavailable: at 30 %, taking no touches. A
  // touch where it lies lands on the panel behind it.
  void tapUnavailableTake() {
    const platform::DisplayObject* take = testing_support::findIn(popup(), "newItemTake");
    ASSERT_NE(take, nullptr);
    EXPECT_FALSE(app.host.findTouchable("newItemTake"));
    EXPECT_DOUBLE_EQ(take->alpha(), 0.3);
    // The bounds are taken in stage coordinates because the tap below is given as a point, not as
    // a name: a tap by name needs a button that can be touched. A button at x 100 and 200 wide,
    // for example, is touched at x 200.
    const platform::Rect r = take->getBounds(&app.host.stage());
    app.host.tap(r.x + r.width / 2, r.y + r.height / 2);
  }
  // Reduces the record to the names of the calls, in order. Comparing this whole list also catches
  // a call that is repeated or comes too early, which looking for a single name would miss.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const Heard& h : heard) out.push_back(h.call);
    return out;
  }
  // Runs frames until the popup's picture is upright and waits for its hand-over.
  void untilUpright() {
    // Stepping one frame at a time stops on the first frame that shows the hand-over pending, so
    // now() read straight afterwards marks the start of the wait to within a frame. The limit of
    // 30 frames turns a picture that never gets ready into a failure instead of an endless loop.
    for (int i = 0; i < 30 && !popup().handOverPending(); ++i)
      app.advance(platform::FrameClock::kFrameMs);
    ASSERT_TRUE(popup().handOverPending());
  }

  AppHarness app;
  std::vector<Heard> heard;
};

// The devices must be absent before startUp builds the popup, so they are passed to the
// constructor; switching them off in a test body would come too late for what is asked at build
// time.
struct NoLibraryAtBuild : NewItemTest {
  NoLibraryAtBuild() : NewItemTest({.camera = false, .photoLibrary = false}) {}
};

}  // namespace

TEST_F(NewItemTest, StartsHiddenWithTheFamilysLook) {
  EXPECT_FALSE(popup().visible());
  show();
  EXPECT_TRUE(popup().visible());
  for (const char* name : {"newItemTake", "newItemChoose", "newItemCancel"})
    EXPECT_TRUE(app.host.findTouchable(name)) << name;
  // The point 4,4 lies in the corner of the screen, away from the panel, so the topmost object
  // there has to be the backdrop.
  EXPECT_EQ(app.host.stage().objectUnderPoint(4, 4)->name(), "newItemBack");
  tap("newItemCancel");
  EXPECT_FALSE(popup().visible());
  EXPECT_TRUE(heard.empty());
}

TEST_F(NewItemTest, ALibraryPickReadyAtOnceIsAnnouncedBeforeItIsReadAndHandedOverOnce) {
  show();
  tap("newItemChoose");
  EXPECT_FALSE(popup().visible()) << "the popup hides as the library opens";
  ASSERT_TRUE(media().library()->requestOpen());
  media().pick(fixture("exif/f-orient6.jpg"));
  untilUpright();
  // The overlay was asked for before the file was read.
  ASSERT_EQ(calls(), (std::vector<std::string>{"showBackRemoving"}));
  // False here means the announcement came before the file was decoded. The camera test below
  // expects true, because a shot is announced only once it is upright.
  EXPECT_FALSE(heard[0].pictureRead);
  const double upright = now();
  EXPECT_EQ(calls(), (std::vector<std::string>{"showBackRemoving"})) << "announced once";
  // Stops one frame short of the 700 ms, and the two frames after it pass the limit by one. The
  // hand-over is thus pinned from both sides.
  app.advance(NewItem::kHandOverMs - platform::FrameClock::kFrameMs);
  EXPECT_EQ(calls().size(), 1u) << "not before 700 ms";
  app.advance(2 * platform::FrameClock::kFrameMs);
  ASSERT_EQ(calls(), (std::vector<std::string>{"showBackRemoving", "showMedia"}));
  EXPECT_GE(heard[1].at - upright, NewItem::kHandOverMs);
  // The clock moves in frames, so the call may come up to one frame after the 700 ms, but not a
  // whole frame late.
  EXPECT_LT(heard[1].at - upright, NewItem::kHandOverMs + platform::FrameClock::kFrameMs);
  EXPECT_EQ(heard[1].picture->width(), 40);
  EXPECT_EQ(heard[1].picture->height(), 80) << "upright";
  EXPECT_FALSE(popup().handOverPending()) << "the timer is dropped";
  // Long enough for several more waits of 700 ms, so a timer that repeated itself would show up as
  // a third call.
  app.advance(3000);
  EXPECT_EQ(calls().size(), 2u) << "exactly once";
}

TEST_F(NewItemTest, ACameraShotIsAnnouncedWhenUprightThenHandedOver700msLater) {
  show();
  tap("newItemTake");
  EXPECT_FALSE(popup().visible());
  media().pick(fixture("exif/camera-orient6.jpg"));
  untilUpright();
  ASSERT_EQ(calls(), (std::vector<std::string>{"showBackRemoving"}));
  EXPECT_TRUE(heard[0].pictureRead) << "a camera shot is announced when it is upright";
  // For a camera shot the announcement itself marks the upright moment, so its recorded time
  // serves as the start of the wait.
  const double upright = heard[0].at;
  app.advance(NewItem::kHandOverMs + platform::FrameClock::kFrameMs);
  ASSERT_EQ(calls(), (std::vector<std::string>{"showBackRemoving", "showMedia"}));
  EXPECT_GE(heard[1].at - upright, NewItem::kHandOverMs);
  EXPECT_LT(heard[1].at - upright, NewItem::kHandOverMs + platform::FrameClock::kFrameMs);
  // The shot is stored as 640x428 with orientation 6, so the quarter turn swaps its sides to
  // 428x640.
  EXPECT_EQ(heard[1].picture->width(), 428);
  EXPECT_EQ(heard[1].picture->height(), 640);
}

TEST_F(NewItemTest, AnAsynchronousLibraryPickIsAnnouncedOnlyWhenUpright) {
  show();
  tap("newItemChoose");
  platform::MediaHandle later = platform::MediaHandle::pending();
  media().pick(later);
  // Half a second without a call shows that opening the library and picking are not enough: a
  // handle with incomplete data is not announced at the pick, unlike a file that is ready at once.
  app.advance(500);
  EXPECT_TRUE(heard.empty());
  later.finish(fixture("photos/person-512.png"));
  untilUpright();
  EXPECT_EQ(calls(), (std::vector<std::string>{"showBackRemoving"}));
  app.advance(NewItem::kHandOverMs + platform::FrameClock::kFrameMs);
  EXPECT_EQ(calls(), (std::vector<std::string>{"showBackRemoving", "showMedia"}));
}

TEST_F(NewItemTest, CancellingLeavesTheScreenAsItWasAndTheNextTryWorks) {
  show();
  tap("newItemChoose");
  media().cancel();
  app.advance(100);
  EXPECT_EQ(logged("Media capture canceled."), 1u);
  EXPECT_FALSE(popup().visible()) << "back on the description form";
  EXPECT_TRUE(heard.empty());

  // "Take a photo" opens the popup again, and this time a picture comes.
  show();
  tap("newItemChoose");
  // The count runs on across openings: the cancelled request is the first and this one the second.
  EXPECT_EQ(media().library()->requestCount(), 2);
  media().pick(fixture("exif/f-orient1.jpg"));
  untilUpright();
  app.advance(NewItem::kHandOverMs + platform::FrameClock::kFrameMs);
  EXPECT_EQ(calls(), (std::vector<std::string>{"showBackRemoving", "showMedia"}));
}

TEST_F(NewItemTest, ErrorsAreLoggedWithEachSourcesPrefix) {
  show();
  tap("newItemChoose");
  media().fail("no access to the pictures");
  // The tap on choose has hidden the popup, so it must be shown again before take can be tapped.
  show();
  tap("newItemTake");
  media().fail("the camera is busy");
  app.advance(100);
  // The two sources differ only in the prefix: "Media Error: " for the library and "Error: " for
  // the camera.
  EXPECT_EQ(logged("Media Error: no access to the pictures"), 1u);
  EXPECT_EQ(logged("Error: the camera is busy"), 1u);
  EXPECT_TRUE(heard.empty());
}

TEST_F(NoLibraryAtBuild, ChooseIsNotOfferedAndTakeDoesNothing) {
  // The library is asked once, when the popup is built: offering it later changes nothing.
  media().setLibrarySupported(true);
  show();
  tap("newItemChoose");
  EXPECT_EQ(logged("Image browsing is not supported on this device."), 1u);
  // The tap ends in the log line: no request reaches the library, although it is supported by now.
  EXPECT_EQ(media().library()->requestCount(), 0);
  EXPECT_TRUE(popup().visible());
  tapUnavailableTake();
  app.advance(100);
  EXPECT_EQ(media().camera()->requestCount(), 0);
  EXPECT_TRUE(popup().visible()) << "without a camera take does nothing";
  EXPECT_TRUE(heard.empty());
}

TEST_F(NewItemTest, AnAnnouncedPictureThatCannotBeReadTakesTheOverlayDown) {
  const std::filesystem::path notes = app.docs.path() / "notes.jpg";
  testing_support::writeFile(notes, "not a picture at all");
  for (const std::filesystem::path& file : {fixture("bad/truncated.jpg"), notes}) {
    SCOPED_TRACE(file.string());
    // Both records are emptied for each file, because the checks below expect exactly two calls
    // and one log line per pick.
    heard.clear();
    platform::log::clear();
    show();
    tap("newItemChoose");
    media().pick(file);
    // Runs 900 ms, past the moment when a hand-over would be due, so the missing showMedia is
    // really tested and not just still to come.
    app.advance(NewItem::kHandOverMs + 200);
    EXPECT_EQ(calls(), (std::vector<std::string>{"showBackRemoving", "backRemovingFailed"}));
    const auto lines = platform::log::lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Picked picture not used: ", 0), 0u) << lines[0];
  }
  // A camera shot that cannot be read was never announced: nothing to take down.
  heard.clear();
  show();
  tap("newItemTake");
  media().pick(notes);
  app.advance(NewItem::kHandOverMs + 200);
  EXPECT_TRUE(heard.empty());
}

TEST_F(NewItemTest, ANewPickReplacesThePictureWaitingForItsHandOver) {
  show();
  tap("newItemChoose");
  media().pick(fixture("exif/f-orient1.jpg"));
  untilUpright();
  // The first picture has now waited 300 of its 700 ms. Its timer would fire some 400 ms later,
  // well within the 1000 ms run below, so a timer left running would add a second showMedia.
  app.advance(300);
  show();
  tap("newItemChoose");
  media().pick(fixture("photos/person-512.png"));
  app.advance(NewItem::kHandOverMs + 300);
  const std::vector<std::string> expected = {"showBackRemoving", "showBackRemoving", "showMedia"};
  ASSERT_EQ(calls(), expected);
  EXPECT_EQ(heard[2].picture->width(), 512) << "only the newer picture is handed over";

  // A replacing shot that cannot be read: the overlay still up for the picture it replaced
  // comes down, and neither picture is handed over.
  heard.clear();
  const std::filesystem::path notes = app.docs.path() / "notes.jpg";
  testing_support::writeFile(notes, "not a picture at all");
  show();
  tap("newItemChoose");
  media().pick(fixture("exif/f-orient1.jpg"));
  untilUpright();
  show();
  tap("newItemTake");
  media().pick(notes);
  app.advance(NewItem::kHandOverMs + 300);
  // The one showBackRemoving belongs to the first picture. The same unreadable camera shot makes
  // no call when no overlay is up, so the failure call here is owed to the picture it replaced.
  EXPECT_EQ(calls(), (std::vector<std::string>{"showBackRemoving", "backRemovingFailed"}));
  EXPECT_FALSE(popup().handOverPending());
}

TEST_F(NewItemTest, TheAddItemScreenShowsItsOverlayThenThePicture) {
  // The real receivers this time.
  AppHarness real(640, 960);
  real.startUp();
  NewItem& p = *real.main->newItemImage;
  // The receivers come from the add-item screen itself, so its overlay and editor react without
  // the test having to navigate there first.
  p.showPopup(real.main->addNewItem->photoReceivers());
  const platform::Script script = platform::Script::parse(
      "tap @newItemChoose\n"
      "pick " +
      fixture("photos/clothes-shirt.jpg").string() + "\n");
  ASSERT_TRUE(script.ok()) << script.error()->message();
  // A run returns an error only when a step fails, so an empty result means that the script went
  // through to its end.
  ASSERT_FALSE(script.run(real.host));
  auto find = [&](const std::string& name) { return findIn(*real.main->addNewItem, name); };
  platform::DisplayObject* overlay = find("removingOverlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->visible()) << "announced at the pick";
  real.advance(NewItem::kHandOverMs + 200);
  platform::DisplayObject* editor = find("pictureEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->visible()) << "the picture reached the screen";
  EXPECT_FALSE(p.visible());
}

TEST(NewItemScript, AScriptTakesAPieceFromTheFormToThePictureEditor) {
  // A whole run as a script gives it: an account, the add-item screen, the description,
  // "Take a photo", a picture that is no picture, a cancelled camera, then a real photo.
  AppHarness run(640, 960);
  // Log echo is a global setting. Restoring it in a destructor also covers the early return of a
  // failed ASSERT, which would otherwise leave later tests without echo.
  struct Quiet {
    Quiet() { platform::log::setEcho(false); }
    ~Quiet() { platform::log::setEcho(true); }
  } quiet;
  // The waits matter: 2800 ms pass before the first tap, and the 900 ms after the unreadable file
  // outlast the 700 ms hand-over time before the form is used again.
  const std::string script =
      "wait 2800\n"
      "tap @register_button\n"
      "tap @userReg_tf\n"
      "type lena\n"
      "tap @passReg_tf\n"
      "type pw\n"
      "tap @passRepeatReg_tf\n"
      "type pw\n"
      "tap @registerDone\n"
      "wait 900\n"
      "tap @Tops\n"
      "wait 900\n"
      "tap @addButton\n"
      "wait 900\n"
      "tap @name_tf\n"
      "type Linen shirt\n"
      "key Enter\n"
      "tap @selectType\n"
      "tap @Shirt\n"
      "tap @filterAddDone\n"
      "tap @selectOccasion\n"
      "tap @Casual\n"
      "tap @filterAddDone\n"
      "tap @selectSeason\n"
      "tap @Summer\n"
      "tap @filterAddDone\n"
      "tap @photoButton\n"
      "tap @newItemChoose\n"
      "pick " +
      fixture("bad/truncated.jpg").string() +
      "\n"
      "wait 900\n"
      "tap @photoButton\n"
      "tap @newItemTake\n"
      "pick cancel\n"
      "wait 100\n"
      "tap @photoButton\n"
      "tap @newItemChoose\n"
      "pick " +
      fixture("exif/camera-orient6.jpg").string() +
      "\n"
      "wait 100\n";
  const platform::Script steps = platform::Script::parse(script);
  ASSERT_TRUE(steps.ok()) << steps.error()->message();
  // Cleared right before the run, so the counts below cover the script's own picks: one unreadable
  // file and one cancelled camera.
  platform::log::clear();
  const std::optional<platform::ScriptError> failed = steps.run(run.host);
  ASSERT_FALSE(failed) << failed->message();

  const auto lines = platform::log::lines();
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& l) { return l.rfind("Picked picture not used: ", 0) == 0; }),
            1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Media capture canceled."), 1);

  AddNewItem& screen = *run.main->addNewItem;
  EXPECT_TRUE(findIn(screen, "removingOverlay")->visible()) << "Removing Background";
  EXPECT_EQ(screen.processedBitmap(), nullptr) << "not before the hand-over";
  // The script ended 100 ms after the pick, so about 800 ms have passed once this returns. That
  // leaves roughly 100 ms for reading and turning the photo before its 700 ms wait has to start.
  run.advance(NewItem::kHandOverMs);
  EXPECT_FALSE(findIn(screen, "removingOverlay")->visible());
  EXPECT_TRUE(findIn(screen, "pictureEditor")->visible());
  ASSERT_NE(screen.processedBitmap(), nullptr);
  // The photo stored 640x428 on its side arrives standing, at the view's width.
  EXPECT_EQ(screen.processedBitmap()->width(), 640);
  // Upright the photo is 428x640; widened to 640 its height becomes 640 * 640 / 428, about 957.
  EXPECT_EQ(screen.processedBitmap()->height(), 957);
}

TEST_F(NewItemTest, CancelOnAReopenedPopupDropsThePictureBeforeAndItsOverlay) {
  // A camera shot still being read when "Take a photo" opens the popup again: it was never
  // announced, and cancel leaves the screen as it is.
  show();
  tap("newItemTake");
  media().pick(fixture("exif/camera-orient6.jpg"));
  // Tapping take hid the popup, so its cancel button can be reached only after another opening.
  // The earlier pick is still under way at that point, and cancel must end it.
  show();
  tap("newItemCancel");
  app.advance(NewItem::kHandOverMs + 300);
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(popup().handOverPending());

  // A library pick whose data is still coming.
  show();
  tap("newItemChoose");
  platform::MediaHandle later = platform::MediaHandle::pending();
  media().pick(later);
  app.advance(100);
  show();
  tap("newItemCancel");
  // The data completes only after the cancel. The run that follows gives it time to be read and
  // handed over, so an empty record shows that the popup no longer follows this handle.
  later.finish(fixture("exif/f-orient1.jpg"));
  app.advance(NewItem::kHandOverMs + 300);
  EXPECT_TRUE(heard.empty());

  // A picture announced, upright and waiting for its hand-over: the overlay comes down.
  show();
  tap("newItemChoose");
  media().pick(fixture("exif/f-orient1.jpg"));
  untilUpright();
  show();
  tap("newItemCancel");
  // Checked before any further frame is run: cancel itself drops the waiting hand-over.
  EXPECT_FALSE(popup().handOverPending());
  app.advance(NewItem::kHandOverMs + 300);
  // Unlike the two cases above, this picture had been announced, so cancel owes the screen a
  // backRemovingFailed; without it the overlay would stay up with no picture to follow.
  EXPECT_EQ(calls(), (std::vector<std::string>{"showBackRemoving", "backRemovingFailed"}));
}
