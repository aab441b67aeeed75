// The app torn down the way the program does it (the stage alone holds the app, then the host
// goes) in the middle of a press, a drag or a slide. Under the sanitizers any part that
// outlives the stage, or a listener, capture or tween that runs into a part already gone,
// fails the run; everywhere the app's parts must be gone once the host is.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/apputils/Navigator.h"
#include "app/popup/LoginPopup.h"
#include "app/screens/AboutScreen.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/CanvasGestures.h"
#include "app/screens/Categories.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/HelpScreen.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/StartScreen.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Stage.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"
#include "tests/support/TryonScene.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

// Holds the harness through a unique_ptr so that a test can destroy it half way and still check
// afterwards. release leaves app null, so it or tearDown comes last in a test and nothing may use
// app after it.
struct Teardown : ::testing::Test {
  std::unique_ptr<AppHarness> app = std::make_unique<AppHarness>();

  // Stops right after the form is sent, before the slide to the main menu, so callers can settle
  // or act in mid-slide. A failed ASSERT in a helper like this ends the helper, not the test that
  // called it.
  void registerAnn() {
    app->startUp();
    ASSERT_TRUE(app->host.tap("register_button"));
    for (const auto& [field, text] : {std::pair{"userReg_tf", "ann"}, std::pair{"passReg_tf", "pw"},
                                      std::pair{"passRepeatReg_tf", "pw"}}) {
      ASSERT_TRUE(app->host.tap(field)) << field;
      app->host.type(text);
    }
    ASSERT_TRUE(app->host.tap("registerDone"));
  }
  // 300 ms until a slide starts, 300 for the slide itself and 250 to spare.
  void settle() { app->advance(300 + 300 + 250); }

  // Presses the named object's centre and moves the pointer by (dx, dy) in steps.
  void pressAndMove(const std::string& name, double dx, double dy) {
    const auto at = app->host.findTouchable(name);
    ASSERT_TRUE(at) << name;
    app->host.touchDown(at->x, at->y);
    // No touchUp follows, so the press is still held when the helper returns. A drag of -120
    // arrives as -30, -60, -90 and -120, 16 ms apart.
    for (int i = 1; i <= 4; ++i) {
      app->host.touchMove(at->x + dx * i / 4, at->y + dy * i / 4);
      app->advance(16);
    }
  }

  // Gives a weak pointer, since a shared one would keep the part alive and fail the final check.
  // For a name not found it is empty, which counts as expired too; hence the asserts in several
  // tests that it is not expired before the teardown.
  std::weak_ptr<platform::DisplayObject> named(const std::string& name) {
    platform::DisplayObject* o = testing_support::findIn(*app->main, name);
    return o ? o->weak_from_this() : std::weak_ptr<platform::DisplayObject>();
  }

  // Lets the stage alone hold the app and takes the host down; every part watched is gone.
  void tearDown(std::vector<std::weak_ptr<platform::DisplayObject>> watched) {
    // Guards the point of the test: had the press or slide already ended, the teardown would pass
    // without trying anything.
    ASSERT_TRUE(app->host.stage().pointerPressed() || app->host.stage().animating());
    release(std::move(watched));
  }
  // The same without a press or a slide under way.
  void release(std::vector<std::weak_ptr<platform::DisplayObject>> watched) {
    // The caller's parts keep the first indexes and these five follow, so with one part given, a
    // failure at part 1 means main.
    watched.push_back(app->main);
    watched.push_back(app->main->startScreen);
    watched.push_back(app->main->mainMenu);
    watched.push_back(app->main->addNewItem);
    watched.push_back(app->main->loginPopup);
    std::weak_ptr<platform::Stage> stage = app->host.stagePtr();
    // Dropped first, so that the stage is the app's last holder when the harness goes, and the
    // host with it.
    app->main.reset();
    app.reset();
    EXPECT_TRUE(stage.expired());
    for (size_t i = 0; i < watched.size(); ++i) EXPECT_TRUE(watched[i].expired()) << "part " << i;
  }
};

}  // namespace

TEST_F(Teardown, DuringAPressOnAButton) {
  app->startUp();
  const auto at = app->host.findTouchable("register_button");
  ASSERT_TRUE(at);
  auto button = named("register_button");
  app->host.touchDown(at->x, at->y);
  ASSERT_TRUE(app->host.stage().pointerCaptured());
  tearDown({button});
}

TEST_F(Teardown, DuringAListDrag) {
  registerAnn();
  settle();
  ASSERT_EQ(Navigator::activScreen(), 1);
  auto list = named("list");
  ASSERT_FALSE(list.expired());
  pressAndMove("Tops", 0, -120);
  ASSERT_TRUE(app->host.stage().pointerCaptured());
  tearDown({list});
}

TEST_F(Teardown, DuringAKnobDrag) {
  registerAnn();
  settle();
  AddNewItem& screen = *app->main->addNewItem;
  screen.resetScreen();
  app->main->navigator->goForvardScreen(3);
  settle();
  // A light picture with a darker block in its middle: 220 + 200 / 2 = 320 is half of 640, and 300
  // + 300 / 2 = 450 is half of 900.
  auto photo = platform::PixelBuffer::create(640, 900, false, 0xFFF0F0F0);
  photo->fillRect({220, 300, 200, 300}, 0xFF2050A0);
  screen.showMedia(photo);
  auto knob = named("thresholdKnob");
  ASSERT_FALSE(knob.expired());
  pressAndMove("thresholdKnob", -60, 0);
  ASSERT_TRUE(app->host.stage().pointerCaptured());
  tearDown({knob});
}

TEST_F(Teardown, DuringASlideWithAButtonHeld) {
  registerAnn();
  // Half way through the slide to the main menu, with a finger on the settings button.
  app->advance(300 + 150);
  ASSERT_TRUE(app->host.stage().animating());
  auto settings = named("settings");
  ASSERT_FALSE(settings.expired());
  // The button is still moving, so its centre is worked out from where it is on the stage at this
  // moment. The pointer from lock() lasts for this statement; keeping it would hold the button
  // alive.
  const platform::Rect b = settings.lock()->getBounds(&app->host.stage());
  app->host.touchDown(b.x + b.width / 2, b.y + b.height / 2);
  tearDown({settings});
}

TEST_F(Teardown, DuringTheFirstSlideOfTheStartScreen) {
  // startUp would run past the slide. The screens are built at 2000 ms, the slide starts 300 later
  // and is half done after 150 more.
  app->advance(2000 + 300 + 150);
  ASSERT_TRUE(app->host.stage().animating());
  tearDown({});
}

// On the try-on screen with two pieces laid on the canvas, one of them the active layer.
struct TryonTeardown : Teardown {
  void openTryon() {
    registerAnn();
    settle();
    const std::string user = app->main->userID;
    const auto items = app->docs.path() / ".kelmora" / "items" / user;
    testing_support::writePiece(items / "a.png", 140, 140, 10, 10, 120, 120, 0xC0392B);
    ItemRecord piece;
    piece.id = "1";
    piece.image = "a.png";
    // The active item must be set, and its picture written, before the screen opens: it becomes
    // the first layer and addNewLayer adds the second, which makes the two expected below.
    app->main->model->activItem = piece;
    app->main->navigator->goForvardScreen(2);
    settle();
    app->main->tryon->addNewLayer("a.png");
    app->advance(50);
    ASSERT_EQ(app->main->tryon->layers().size(), 2u);
  }
};

TEST_F(TryonTeardown, DuringALayerDrag) {
  openTryon();
  const double cx = Model::viewWidth() / 2.0, cy = Model::viewHeight() / 2.0;
  // The pieces lie at the middle of the view, so a press there takes hold of one; the moves carry
  // it 40 right and 20 down.
  app->host.touchDown(cx, cy);
  for (int i = 1; i <= 4; ++i) {
    app->host.touchMove(cx + 10 * i, cy + 5 * i);
    app->advance(16);
  }
  ASSERT_TRUE(app->main->tryon->layerDragging());
  std::weak_ptr<platform::DisplayObject> layer = app->main->tryon->layers().back();
  std::weak_ptr<platform::DisplayObject> tryon = app->main->tryon;
  tearDown({layer, tryon});
}

TEST_F(TryonTeardown, DuringAResizeHandleDrag) {
  openTryon();
  app->main->tools->onToolTap(*app->main->tools->button("RESIZE_BUTTON"));
  auto handle = named("dragerHor");
  pressAndMove("dragerHor", 60, 0);
  ASSERT_TRUE(app->host.stage().pointerCaptured());
  tearDown({handle, app->main->tools});
}

TEST_F(TryonTeardown, DuringARotateHandleDragWhileTheBarSlides) {
  openTryon();
  app->main->tools->onToolTap(*app->main->tools->button("ROTATE_BUTTON"));
  // Sets the bar moving without waiting for it. The drag that follows takes 4 x 16 = 64 ms, so
  // both are under way together.
  app->main->tryon->onToolsButtonTap();
  auto handle = named("dragerRot");
  pressAndMove("dragerRot", -40, 0);
  ASSERT_TRUE(app->host.stage().pointerCaptured());
  tearDown({handle, app->main->tools});
}

TEST_F(TryonTeardown, DuringATwoFingerGesture) {
  openTryon();
  const double cx = Model::viewWidth() / 2.0, cy = Model::viewHeight() / 2.0;
  // The fingers start 80 apart on a level line and end 160 apart across and 40 down, so the
  // gesture both spreads and turns.
  app->host.fingerDown(1, cx - 40, cy);
  app->host.fingerDown(2, cx + 40, cy);
  for (int i = 1; i <= 4; ++i) {
    app->host.fingerMove(1, cx - 40 - 10 * i, cy - 5 * i);
    app->host.fingerMove(2, cx + 40 + 10 * i, cy + 5 * i);
    app->advance(16);
  }
  ASSERT_TRUE(app->main->tryon->gestures()->active());
  std::weak_ptr<platform::DisplayObject> layer = app->main->tryon->layers().back();
  std::weak_ptr<platform::DisplayObject> tryon = app->main->tryon;
  tearDown({layer, tryon});
}

// A user with two saved outfits.
struct FavoritesTeardown : TryonTeardown {
  void saveTwo() {
    openTryon();
    for (const char* name : {"Mon", "Tue"}) {
      FavoriteRecord f;
      f.name = name;
      app->main->model->saveFavorite(f, platform::PixelBuffer::create(120, 90, false, 0xFF3366CC),
                                     *app->main->tryon);
      // Waits for one outfit's file before the next is begun. The cap of 100 x 50 = 5000 ms keeps
      // an unfinished write from hanging the run.
      for (int i = 0; i < 100 && app->main->model->pictureWrites() > 0; ++i) app->advance(50);
    }
    ASSERT_TRUE(app->main->model->favorites_arr.has_value());
    ASSERT_EQ(app->main->model->favorites_arr->size(), 2u);
  }
};

TEST_F(FavoritesTeardown, WhileAnOutfitIsBeingWritten) {
  openTryon();
  FavoriteRecord f;
  f.name = "Tall";
  // Many rows: many slices.
  app->main->model->saveFavorite(f, platform::PixelBuffer::create(64, 8000, false),
                                 *app->main->tryon);
  app->advance(50);
  // The write must still be open after 50 ms, or the teardown would meet no work in progress.
  // release is used because tearDown insists on a press or a slide.
  ASSERT_EQ(app->main->model->pictureWrites(), 1);
  ASSERT_TRUE(app->main->tryon->preloadShown());
  release({app->main->tryon});
}

TEST_F(FavoritesTeardown, WhileTheViewersChangeSlides) {
  saveTwo();
  app->main->navigator->goBackScreen();
  settle();
  MainMenu& menu = *app->main->mainMenu;
  menu.activFavorite = menu.catScreen->firstFavoritePosition();
  menu.goToFavDisplay();
  settle();
  ASSERT_TRUE(app->host.tap("nextFav"));
  app->advance(50);
  // Two children mean the outgoing picture has not left yet while the next one comes in.
  ASSERT_EQ(app->main->favoriteDisplay->pictureArea()->numChildren(), 2);
  std::weak_ptr<platform::DisplayObject> viewer = app->main->favoriteDisplay;
  std::weak_ptr<platform::DisplayObject> picture = app->main->favoriteDisplay->shownPicture();
  tearDown({viewer, picture});
}

// The settings, help, about and profile screens, reached from the home screen.
struct InfoTeardown : Teardown {
  void open(const char* button, int screen) {
    registerAnn();
    settle();
    ASSERT_TRUE(app->host.tap("settings"));
    settle();
    ASSERT_TRUE(app->host.tap(button));
    settle();
    ASSERT_EQ(Navigator::activScreen(), screen);
  }
};

TEST_F(InfoTeardown, DuringADragOfTheAboutText) {
  open("aboutButton", 7);
  pressAndMove("aboutText_sp", 0, -200);
  ASSERT_TRUE(app->host.stage().pointerCaptured());
  tearDown({app->main->aboutScreen, app->main->aboutScreen->aboutText_sp});
}

TEST_F(InfoTeardown, DuringTheThrowOfTheAboutText) {
  open("aboutButton", 7);
  pressAndMove("aboutText_sp", 0, 300);
  const auto at = app->host.findTouchable("aboutText_sp");
  ASSERT_TRUE(at);
  // Lifting right after 300 px in four quick steps starts the throw; the 50 ms that follow must be
  // short enough to find it still running.
  app->host.touchUp(at->x, at->y);
  app->advance(50);
  ASSERT_TRUE(app->main->aboutScreen->throwing());
  tearDown({app->main->aboutScreen});
}

TEST_F(InfoTeardown, WhileAHelpPageSlidesInAndTheHintFades) {
  open("helpButton", 8);
  // A swipe from x = 550 to 90, 460 px to the left, brings in the second page, images_arr[1].
  app->host.drag(550, 500, 90, 500, 150);
  ASSERT_TRUE(app->main->helpScreen->anim);
  tearDown(
      {app->main->helpScreen, app->main->helpScreen->images_arr[1], app->main->helpScreen->hint});
}

TEST_F(InfoTeardown, WhileTheProfilePhotoIsBeingWritten) {
  registerAnn();
  settle();
  ASSERT_TRUE(app->host.tap("header"));
  settle();
  Profile& profile = *app->main->profile;
  // Nine million pixels, so that the write is still going after a single 16 ms step.
  profile.newUserPhoto(platform::PixelBuffer::create(3000, 3000, false));
  ASSERT_TRUE(app->host.tap("saveProfile"));
  app->advance(16);
  ASSERT_TRUE(profile.preloadShown());
  ASSERT_EQ(app->main->model->pictureWrites(), 1);
  release({app->main->profile});
}

TEST_F(InfoTeardown, WhileTheStoredProfilePhotoLoads) {
  registerAnn();
  settle();
  ASSERT_TRUE(app->host.tap("header"));
  settle();
  Profile& profile = *app->main->profile;
  profile.newUserPhoto(platform::PixelBuffer::create(600, 600, false));
  ASSERT_TRUE(app->host.tap("saveProfile"));
  // Here the write has to finish, within 200 x 50 = 10000 ms, because the test is about loading
  // the photo once it is stored.
  for (int i = 0; i < 200 && profile.preloadShown(); ++i) app->advance(50);
  // The header has asked for the stored photo; the profile asks too once it has it.
  ASSERT_FALSE(app->main->model->user_obj._userImage.empty());
  profile.setItems(app->main->model->user_obj);
  ASSERT_EQ(profile.shownPhoto(), nullptr);  // its picture comes at a later tick
  release({app->main->profile, app->main->mainMenu->catScreen});
}
