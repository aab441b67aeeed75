/*
 * Checks the two steps that turn a screen size into a device profile: resolutionKey builds a text
 * key from the two sides, and profileForKey looks that key up, falling back to a default computed
 * from the stage width.
 */
#include <gtest/gtest.h>

#include "app/apputils/DeviceProfiles.h"

using namespace kelmora;

// The key holds both orders of the sides, smaller first, so a rotated screen finds the same row.
TEST(DeviceProfiles, KeyDoesNotDependOnOrientation) {
  EXPECT_EQ(resolutionKey(720, 1280), "720x1280:1280x720");
  EXPECT_EQ(resolutionKey(1280, 720), "720x1280:1280x720");
  EXPECT_EQ(resolutionKey(500, 500), "500x500:500x500");
}

TEST(DeviceProfiles, EveryRowAndTheDefaultRule) {
  struct Case {
    // In a matched row stageWidth does not set the factor: 1280x720 with stage 1280 still expects
    // 1.125, not 1280 / 640 = 2.
    int w, h, stageWidth;
    const char* device;
    double factor;
    bool isDefault;
  } cases[] = {
      {640, 960, 640, "IPHONE_4", 1, false},
      {1136, 640, 1136, "IPHONE_5", 1, false},
      {480, 800, 480, "ANDROID_1", 0.75, false},
      {600, 1024, 600, "ANDROID_2", 0.9375, false},
      {976, 600, 976, "ANDROID_2", 0.9375, false},
      {1280, 720, 1280, "ANDROID_3", 1.125, false},  // landscape phone, same as portrait
      {720, 1280, 720, "ANDROID_3", 1.125, false},
      {800, 1232, 800, "ANDROID_5", 1.25, false},
      {800, 1280, 800, "ANDROID_5", 1.25, false},
      {768, 1280, 768, "ANDROID_6", 1.2, false},
      {1232, 768, 1232, "ANDROID_6", 1.2, false},
      {768, 1024, 768, "ANDROID_1", 1.2, false},  // the tablet: not 0.75
      {1080, 1920, 1080, "ANDROID_5", 1.6875, true},
      {500, 700, 500, "ANDROID_5", 0.78125, true},  // a desktop window
  };
  for (const Case& c : cases) {
    const DeviceProfile p = profileForKey(resolutionKey(c.w, c.h), c.stageWidth);
    EXPECT_EQ(p.device, c.device) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(p.factor, c.factor) << c.w << "x" << c.h;
    EXPECT_EQ(p.isDefault, c.isDefault) << c.w << "x" << c.h;
  }
}

TEST(DeviceProfiles, DefaultFactorComesFromTheStageWidthNotTheScreen) {
  // A phone whose screen matches no row but whose stage is narrower than the screen.
  const DeviceProfile p = profileForKey(resolutionKey(1440, 2560), 720);
  EXPECT_TRUE(p.isDefault);
  // 720 / 640 = 1.125; the screen's own width would give 1440 / 640 = 2.25.
  EXPECT_DOUBLE_EQ(p.factor, 1.125);
}
