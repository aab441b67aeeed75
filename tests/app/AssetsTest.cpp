/*
 * Checks the pictures Assets::getTexture hands out: their scale at several stage sizes, the
 * sharing of pixel buffers, and what unknown or substituted names give. Each test starts a whole
 * app in a harness first, and those that judge the log clear it after start-up so that only the
 * lookups count.
 */
#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/art/Artwork.h"
#include "platform/Log.h"
#include "tests/support/AppHarness.h"

using namespace kelmora;
using testing_support::AppHarness;

// The blocks end the first app before the second starts. Scaled names follow stage width over 640:
// 800 / 640 = 1.25 and 1080 / 640 = 1.6875.
TEST(Assets, DeviceSizedNamesFollowTheFactorOnlyWithoutAProfile) {
  {
    AppHarness app(800, 1280);  // ANDROID_5, factor 1.25
    app.startUp();
    EXPECT_DOUBLE_EQ(Assets::getTexture("ANDROID_5_0")->scaleX(), 1);
    EXPECT_DOUBLE_EQ(Assets::getTexture("BACK_TRANS")->scaleY(), 1);
    auto button = Assets::getTexture("ITEM_BUTTON_UP");
    EXPECT_DOUBLE_EQ(button->scaleX(), 1.25);
    EXPECT_DOUBLE_EQ(button->scaleY(), 1.25);
  }
  {
    AppHarness app(1080, 1920);  // no profile: factor 1080 / 640
    app.startUp();
    EXPECT_DOUBLE_EQ(Assets::getTexture("ANDROID_5_0")->scaleX(), 1.6875);
    EXPECT_DOUBLE_EQ(Assets::getTexture("BACK_TRANS")->scaleX(), 1.6875);
  }
}

TEST(Assets, OneBufferPerNameSharedByDistinctPictures) {
  AppHarness app(640, 960);
  app.startUp();
  auto a = Assets::getTexture("DELETE_BUTTON_UP");
  auto b = Assets::getTexture("DELETE_BUTTON_UP");
  // Separate objects let a caller scale or smooth one picture without changing another.
  EXPECT_NE(a, b);
  ASSERT_NE(a->buffer(), nullptr);
  EXPECT_EQ(a->buffer(), b->buffer());
  EXPECT_FALSE(a->smoothing());  // callers turn smoothing on where they want it
}

TEST(Assets, EveryNameHasAPicture) {
  AppHarness app(640, 960);
  app.startUp();
  platform::log::clear();
  for (const std::string& name : art::assetNames()) {
    auto p = Assets::getTexture(name);
    ASSERT_NE(p->buffer(), nullptr) << name;
    EXPECT_GT(p->width(), 0) << name;
  }
  EXPECT_TRUE(platform::log::lines().empty());
}

TEST(Assets, UnknownNameGivesAnEmptyPictureAndOneLogLine) {
  AppHarness app(640, 960);
  app.startUp();
  platform::log::clear();
  auto p = Assets::getTexture("NO_SUCH_PICTURE");
  // The result is an object even on failure, so callers can use it without a null check.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->buffer(), nullptr);
  EXPECT_DOUBLE_EQ(p->width(), 0);
  EXPECT_EQ(platform::log::lines().size(), 1u);
}

TEST(Assets, DeviceNamesWithoutTheirOwnTitleSetShowTheNearestSet) {
  AppHarness app(768, 1280);  // ANDROID_6
  app.startUp();
  platform::log::clear();
  for (const char* name : {"ANDROID_6_0", "IPHONE_4_1", "IPHONE_5_2"}) {
    auto p = Assets::getTexture(name);
    EXPECT_NE(p->buffer(), nullptr) << name;
  }
  // The loop only proves that something is shown; equal widths tie the substitute to the ANDROID_5
  // set.
  EXPECT_EQ(Assets::getTexture("ANDROID_6_1")->buffer()->width(),
            Assets::getTexture("ANDROID_5_1")->buffer()->width());
  EXPECT_TRUE(platform::log::lines().empty());
}
