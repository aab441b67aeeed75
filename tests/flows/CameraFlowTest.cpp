/*
 * Drives the whole app on a headless host with a real desktop camera object whose frames come from
 * a pipeline or from a provider that refuses access. Each test first calls start(), which builds
 * the app around the chosen provider and starts it, and then taps through popup, preview and
 * shutter to see where the shot ends up. App time moves only through advance(), so the taps and
 * waits carry the flow. The log is shared by the whole process and is cleared before each test,
 * because several checks count its lines or compare all of it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/ImageChoose.h"
#include "app/popup/NewItem.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "platform/media/CameraProvider.h"
#include "platform/media/DesktopCamera.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"
#include "tests/support/Lookup.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::logged;

namespace {

// A live test picture, 320x240 at 30 frames a second, the shape of a small webcam's.
const std::string kTestCamera =
    "videotestsrc is-live=true pattern=smpte ! "
    "capsfilter caps=video/x-raw,width=320,height=240,framerate=30/1";

// Reports a camera as present but answers open() with a refusal, so the app learns of it only when
// a preview is first asked for. The answer is given inside open() itself, not on a later frame.
class RefusingProvider : public platform::CameraProvider {
 public:
  bool present() override { return true; }
  void open(Done done) override { done({true, "access refused", {}}); }
  void close() override {}
};

// The whole app with the desktop camera over `provider`: its preview on the app's stage.
struct CameraApp {
  testing_support::TempDir shots;
  // Declared before app, like shots, because the factory passed to app's constructor fills this
  // pointer and reads shots.path(). Both also outlive app on destruction.
  std::shared_ptr<platform::DesktopCamera> camera;
  AppHarness app;

  // The factory captures this, so a CameraApp must keep its address; the fixture holds it through
  // a unique_ptr.
  explicit CameraApp(std::function<std::unique_ptr<platform::CameraProvider>()> provider)
      : app(640, 960,
            AppHarness::Devices{.makeCamera = [this, provider](platform::HeadlessHost& h) {
              camera =
                  std::make_shared<platform::DesktopCamera>(h.stagePtr(), provider(), shots.path());
              return std::shared_ptr<platform::MediaSource>(camera);
            }}) {}
};

std::function<std::unique_ptr<platform::CameraProvider>()> pipelines(
    std::vector<std::string> sources) {
  // The list is captured by copy, so the factory can be called after the argument is gone. An
  // empty list stands for a device without a camera.
  return [sources] { return platform::makePipelineCameraProvider(sources); };
}

struct CameraFlow : ::testing::Test {
  void SetUp() override {
    platform::log::setEcho(false);
    platform::log::clear();
  }
  void TearDown() override { platform::log::setEcho(true); }

  std::unique_ptr<CameraApp> cam;
  AppHarness& app() { return cam->app; }
  // The provider must be known when the app is built, so each test calls this itself instead of
  // SetUp. Until then cam is null and app() must not be used.
  void start(std::function<std::unique_ptr<platform::CameraProvider>()> provider) {
    cam = std::make_unique<CameraApp>(std::move(provider));
    app().startUp();
  }
  // A failed ASSERT here leaves only this helper; the calling test runs on.
  void tap(const std::string& name) {
    ASSERT_TRUE(app().host.tap(name)) << "no touchable " << name;
    app().advance(50);
  }
  // Lets a screen slide finish: its delay, its duration and the quality restore after it, 850 ms
  // in all.
  void settle() { app().advance(300 + 300 + 250); }
  bool touchable(const std::string& name) { return app().host.findTouchable(name).has_value(); }
  // The preview shows frames, then its shutter is pressed.
  void shoot() {
    // At 30 frames a second, 200 ms hold about six frames, so the bound of two below leaves slack.
    app().advance(200);
    ASSERT_TRUE(cam->camera->previewOpen());
    EXPECT_GE(cam->camera->framesShown(), 2);
    tap("cameraShutter");
    EXPECT_FALSE(cam->camera->previewOpen());
  }
  // Searches the display tree instead of the touchable objects, so it also finds a button that
  // takes no taps.
  const platform::DisplayObject* take(const char* name) {
    return testing_support::findIn(*app().main, name);
  }
};

}  // namespace

TEST_F(CameraFlow, AShotThroughThePreviewBecomesANewPiece) {
  start(pipelines({kTestCamera}));
  EXPECT_EQ(logged("Initializing camera..."), 2u);

  testing_support::Journey(app()).registerAccount("mia", "pw");
  tap("Tops");
  settle();
  tap("addButton");
  settle();
  ASSERT_EQ(Navigator::activScreen(), 3);
  tap("name_tf");
  app().host.type("Striped top");
  app().host.key(platform::Key::Enter);
  // The photo button takes no tap on an empty form, so the name and all three lists are filled
  // before it is pressed.
  for (const auto& [button, row] : std::vector<std::pair<std::string, std::string>>{
           {"selectType", "Blouse"}, {"selectOccasion", "Casual"}, {"selectSeason", "Summer"}}) {
    tap(button);
    tap(row);
    tap("filterAddDone");
  }
  tap("photoButton");
  ASSERT_TRUE(app().main->newItemImage->visible());
  tap("newItemTake");
  EXPECT_FALSE(app().main->newItemImage->visible()) << "the popup hides as the camera opens";
  shoot();

  // The shot goes the way of a picked photo: "Removing Background", then 700 ms later the
  // editor with the shot scaled to the view's width.
  app().advance(50);
  EXPECT_TRUE(touchable("removingBack"));
  EXPECT_EQ(app().main->addNewItem->processedBitmap(), nullptr);
  app().advance(NewItem::kHandOverMs + 100);
  const platform::PixelBufferPtr processed = app().main->addNewItem->processedBitmap();
  ASSERT_NE(processed, nullptr);
  EXPECT_EQ(processed->width(), 640);
  EXPECT_EQ(processed->height(), 480) << "320x240, scaled to the view's width";

  tap("editorDone");
  settle();
  // Waits at most 400 steps of 50 ms, 20 s of app time, for the save to finish before the database
  // is read.
  for (int i = 0; i < 400 && app().main->mainMenu->itemsScreen->preloader->visible(); ++i)
    app().advance(50);
  platform::db::Result rows = platform::db::Database(app().docs.path() / ".kelmora" / "kelmora.db")
                                  .run("SELECT ItemName FROM Items", {});
  ASSERT_TRUE(rows.ok()) << rows.error;
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].at("ItemName"), "Striped top");
}

TEST_F(CameraFlow, TheTryonAndProfileTargetsTakeTheirShotsThroughTheSamePopup) {
  start(pipelines({kTestCamera}));
  ImageChoose& popup = *app().main->imageChoose;
  std::vector<std::pair<std::string, platform::PixelBufferPtr>> got;
  // Returning to target 0 after 1 shows that each showPopup() replaces the receiver of the one
  // before.
  for (int target : {0, 1, 0}) {
    SCOPED_TRACE(target);
    got.clear();
    popup.showPopup(target, [&got, target](const platform::PixelBufferPtr& b) {
      got.emplace_back(target == 1 ? "profile" : "tryon", b);
    });
    tap("imageChooseTake");
    EXPECT_TRUE(popup.visible()) << "the popup stays behind the camera";
    shoot();
    app().advance(100);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, target == 1 ? "profile" : "tryon");
    // These targets receive the shot at the camera's own size, not scaled to the view as in the
    // editor.
    EXPECT_EQ(got[0].second->width(), 320);
    EXPECT_EQ(got[0].second->height(), 240);
  }
}

TEST_F(CameraFlow, ARefusedCameraLeavesBothTakeButtonsUnavailable) {
  start([] { return std::make_unique<RefusingProvider>(); });
  EXPECT_EQ(logged("Initializing camera..."), 2u) << "a camera is there until access is asked";
  // Drops the two start-up lines, so the comparison with the whole log below sees only what the
  // refusal adds.
  platform::log::clear();
  ImageChoose& popup = *app().main->imageChoose;
  popup.showPopup(ImageChoose::kTryonPhoto, nullptr);
  tap("imageChooseTake");
  app().advance(50);
  EXPECT_FALSE(cam->camera->previewOpen());
  EXPECT_EQ(platform::log::lines(), std::vector<std::string>{"Camera interface is not supported."});
  EXPECT_TRUE(popup.visible());
  EXPECT_FALSE(touchable("imageChooseTake"));
  EXPECT_DOUBLE_EQ(take("imageChooseTake")->alpha(), 0.3);
  tap("imageChooseCancel");

  // The other popup follows when it is shown, without saying it again.
  app().main->newItemImage->showPopup({});
  EXPECT_FALSE(touchable("newItemTake"));
  EXPECT_DOUBLE_EQ(take("newItemTake")->alpha(), 0.3);
  EXPECT_TRUE(touchable("newItemChoose"));
  EXPECT_EQ(logged("Camera interface is not supported."), 1u);
}

TEST_F(CameraFlow, WithoutACameraBothTakeButtonsAreUnavailableFromTheStart) {
  start(pipelines({}));
  EXPECT_EQ(logged("Camera interface is not supported."), 2u);
  EXPECT_EQ(logged("Initializing camera..."), 0u);
  app().main->imageChoose->showPopup(ImageChoose::kTryonPhoto, nullptr);
  EXPECT_FALSE(touchable("imageChooseTake"));
  EXPECT_DOUBLE_EQ(take("imageChooseTake")->alpha(), 0.3);
  app().main->imageChoose->hidePopup();
  app().main->newItemImage->showPopup({});
  EXPECT_FALSE(touchable("newItemTake"));
  EXPECT_DOUBLE_EQ(take("newItemTake")->alpha(), 0.3);
}

TEST_F(CameraFlow, ACameraThatFailsMidPreviewLogsOneLineAndThePopupServesAgain) {
  // The identity element raises an error after five buffers, about 170 ms into the preview at 30
  // frames a second.
  start(pipelines({kTestCamera + " ! identity error-after=5"}));
  ImageChoose& popup = *app().main->imageChoose;
  int delivered = 0;
  popup.showPopup(ImageChoose::kTryonPhoto,
                  [&delivered](const platform::PixelBufferPtr&) { ++delivered; });
  // The second round shows that a failed stream, unlike refused access, does not disable the
  // button.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    platform::log::clear();
    tap("imageChooseTake");
    // tap() has advanced just 50 ms, too short for five frames, so the preview is still open.
    ASSERT_TRUE(cam->camera->previewOpen());
    // Up to 60 steps of 17 ms, about one second, which is well past the fifth frame.
    for (int i = 0; i < 60 && cam->camera->previewOpen(); ++i) app().advance(17);
    app().advance(50);
    EXPECT_FALSE(cam->camera->previewOpen());
    const std::vector<std::string> lines = platform::log::lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Error: ", 0), 0u) << lines[0];
    EXPECT_TRUE(popup.visible());
    EXPECT_TRUE(touchable("imageChooseTake")) << "the popup is usable again";
  }
  // Counted over both attempts: a preview that fails before the shutter hands over no picture.
  EXPECT_EQ(delivered, 0);
}
