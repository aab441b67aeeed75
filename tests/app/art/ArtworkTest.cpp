#include "app/art/Artwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/text/Fonts.h"

namespace {

using platform::PixelBufferPtr;

// The names the asset registry hands out, grouped by the screens that use them.
const std::vector<std::string> kRegistryNames = {
    // shared
    "BACK", "BACK_TRANS", "CANVAS", "ITEM_BUTTON_UP", "ITEM_BUTTON_DOWN", "NEWITEM_HEADER",
    "NEWITEM_UP", "NEWITEM_DOWN", "NEWITEM_NAME", "BUTTONSOC_BACK", "FOOTER", "DRAGERH_BUTTON_UP",
    "DRAGERH_BUTTON_DOWN", "IMAGE_CHOOSE_BACK", "DELETE_BUTTON_UP", "DELETE_BUTTON_DOWN",
    "MESSAGE_BACK",
    // start screen
    "TITLE", "FACE_0", "FACE_1", "LOGIN_0", "LOGIN_1", "REGISTER_0", "REGISTER_1", "ANDROID_1_0",
    "ANDROID_1_1", "ANDROID_1_2", "ANDROID_2_0", "ANDROID_2_1", "ANDROID_2_2", "ANDROID_3_0",
    "ANDROID_3_1", "ANDROID_3_2", "ANDROID_5_0", "ANDROID_5_1", "ANDROID_5_2",
    // login popup
    "LOGIN_BACK", "REGISTER_BACK",
    // profile
    "IMAGEPRO_BACK", "PROFILE_INPUT_BACK", "LOGOUT_UP", "LOGOUT_DOWN",
    // categories
    "HEADER", "SETTINGS_0", "SETTINGS_1", "DIV_CAT", "DIV_FAV", "ITEM_CAT",
    // items
    "ITEMS_HEADER", "ITEMS_SHADOW", "FILTER_BUTTON_UP", "FILTER_BUTTON_DOWN", "TRYON_BUTTON_UP",
    "TRYON_BUTTON_DOWN", "ADD_BUTTON_UP", "ADD_BUTTON_DOWN", "IMPORT_BUTTON_UP",
    "IMPORT_BUTTON_DOWN", "REMOVE_BUTTON_UP", "REMOVE_BUTTON_DOWN", "ITEM_BACK",
    // filter popups
    "FILTER_SELECTLIST_BACK", "FILTER_SELECTLIST_BACK2", "FILTER_ITEM_UP", "FILTER_ITEM_DOWN",
    // image choice
    "IMAGE_PICKER_BACK", "TAKE_BUTTON_UP", "TAKE_BUTTON_DOWN", "CHOOSE_BUTTON_UP",
    "CHOOSE_BUTTON_DOWN", "CANCEL_BUTTON_UP", "CANCEL_BUTTON_DOWN",
    // add item
    "TAKE_PHOTO", "RECALC", "ERASENEW_UP", "ERASENEW_DOWN",
    // try-on and favourite viewer
    "TRYON_HEADER", "TRYON_FOOTER", "ITEMTRYON_BUTTON_UP", "ITEMTRYON_BUTTON_DOWN",
    "SOCIAL_BUTTON_UP", "SOCIAL_BUTTON_DOWN", "CAM_BUTTON_UP", "CAM_BUTTON_DOWN", "SAVE_BUTTON_UP",
    "SAVE_BUTTON_DOWN", "CLEAR_BUTTON_UP", "CLEAR_BUTTON_DOWN", "TOOL_BUTTON_UP",
    "TOOL_BUTTON_DOWN",
    // tool bar
    "TOOLS_BACK", "UNDO_BUTTON_UP", "UNDO_BUTTON_DOWN", "RESIZE_BUTTON_UP", "RESIZE_BUTTON_DOWN",
    "DISTORT_BUTTON_UP", "DISTORT_BUTTON_DOWN", "ROTATE_BUTTON_UP", "ROTATE_BUTTON_DOWN",
    "UP_BUTTON_UP", "UP_BUTTON_DOWN", "DOWN_BUTTON_UP", "DOWN_BUTTON_DOWN", "ERASE_BUTTON_UP",
    "ERASE_BUTTON_DOWN", "MAGIC_BUTTON_UP", "MAGIC_BUTTON_DOWN", "TRANS_BUTTON_UP",
    "TRANS_BUTTON_DOWN", "TRASH_BUTTON_UP", "TRASH_BUTTON_DOWN",
    // resize tool
    "DRAGERV_BUTTON_UP", "DRAGERV_BUTTON_DOWN", "LOCKED_BUTTON_UP", "LOCKED_BUTTON_DOWN",
    // save favourite
    "SAVEFAV_BACK",
    // favourite viewer
    "NEXTFAV_UP", "NEXTFAV_DOWN", "PREVFAV_UP", "PREVFAV_DOWN",
    // share popup
    "SOCIAL_BACK", "FACE_UP", "FACE_DOWN", "TWITT_UP", "TWITT_DOWN", "EMAIL_UP", "EMAIL_DOWN",
    "ACTIV_POINT",
    // help
    "HELP_ABOUT", "HELP_0", "HELP_1", "HELP_2", "HELP_3", "HELP_4", "HELP_5", "HELP_6", "HELP_7",
    "HELP_8", "HELP_9", "HELP_10"};

constexpr uint32_t kAccent = 0x008ED4;

uint8_t alphaOf(uint32_t argb) {
  return static_cast<uint8_t>(argb >> 24);
}

struct AlphaRange {
  int min = 255, max = 0;
};

AlphaRange alphaRange(const platform::PixelBuffer& b) {
  AlphaRange r;
  for (uint32_t p : b.getPixels(b.rect())) {
    r.min = std::min<int>(r.min, alphaOf(p));
    r.max = std::max<int>(r.max, alphaOf(p));
  }
  return r;
}

// How many pixels show the accent colour (within a small distance, solid enough to see).
int accentPixels(const platform::PixelBuffer& b) {
  int n = 0;
  for (uint32_t p : b.getPixels(b.rect())) {
    if (alphaOf(p) < 128) continue;
    const int dr = static_cast<int>((p >> 16) & 0xFF) - static_cast<int>((kAccent >> 16) & 0xFF);
    const int dg = static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((kAccent >> 8) & 0xFF);
    const int db = static_cast<int>(p & 0xFF) - static_cast<int>(kAccent & 0xFF);
    if (dr * dr + dg * dg + db * db < 40 * 40) ++n;
  }
  return n;
}

// Mean luminance of the picture laid over white, 0..255.
double luminanceOverWhite(const platform::PixelBuffer& b) {
  double sum = 0;
  const std::vector<uint32_t> pixels = b.getPixels(b.rect());
  for (uint32_t p : pixels) {
    const double a = alphaOf(p) / 255.0;
    auto over = [a](uint32_t c) { return c * a + 255 * (1 - a); };
    sum +=
        0.2126 * over((p >> 16) & 0xFF) + 0.7152 * over((p >> 8) & 0xFF) + 0.0722 * over(p & 0xFF);
  }
  return pixels.empty() ? 255 : sum / static_cast<double>(pixels.size());
}

bool endsWith(const std::string& s, std::string_view tail) {
  return s.ends_with(tail);
}

// Every picture, drawn once for the whole suite (drawing all of them takes a moment).
class Artwork : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(platform::registerAppFonts(KELMORA_ASSETS_DIR "/fonts"));
    for (const std::string& name : kelmora::art::assetNames()) {
      _drawn.emplace(name, kelmora::art::drawAsset(name));
    }
  }
  static void TearDownTestSuite() { _drawn.clear(); }

  static const PixelBufferPtr& drawn(const std::string& name) {
    static const PixelBufferPtr none;
    auto it = _drawn.find(name);
    return it == _drawn.end() ? none : it->second;
  }

  // The released and pressed names of every button pair: NAME_UP/NAME_DOWN, and the start
  // screen's NAME_0/NAME_1.
  static std::vector<std::pair<std::string, std::string>> pairs() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& name : kRegistryNames) {
      if (endsWith(name, "_UP")) {
        out.emplace_back(name, name.substr(0, name.size() - 3) + "_DOWN");
      } else if (endsWith(name, "_0") && !name.starts_with("ANDROID_") && name != "HELP_0") {
        out.emplace_back(name, name.substr(0, name.size() - 2) + "_1");
      }
    }
    return out;
  }

  static inline std::map<std::string, PixelBufferPtr> _drawn;
};

TEST_F(Artwork, NamesAreExactlyTheRegistrysInOneStableList) {
  const std::vector<std::string>& names = kelmora::art::assetNames();
  const std::set<std::string> distinct(names.begin(), names.end());
  EXPECT_EQ(names.size(), 140u);
  EXPECT_EQ(distinct.size(), names.size()) << "a name is listed twice";
  EXPECT_EQ(distinct, std::set<std::string>(kRegistryNames.begin(), kRegistryNames.end()));
  EXPECT_EQ(&names, &kelmora::art::assetNames());
  for (const std::string& name : kRegistryNames) EXPECT_TRUE(kelmora::art::hasAsset(name)) << name;
}

TEST_F(Artwork, UnknownNamesHaveNoPicture) {
  for (const char* name : {"", "back", "NOPE", "ANDROID_6_0", "IPHONE_4_0", "HELP_11",
                           "ITEM_BUTTON", "ITEM_BUTTON_UP ", "BACK_TRANS2"}) {
    EXPECT_FALSE(kelmora::art::hasAsset(name)) << '"' << name << '"';
    EXPECT_EQ(kelmora::art::drawAsset(name), nullptr) << '"' << name << '"';
  }
}

TEST_F(Artwork, EveryNameDrawsAVisiblePictureAtReferenceSize) {
  for (const std::string& name : kRegistryNames) {
    const PixelBufferPtr& b = drawn(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_GT(b->width(), 0) << name;
    EXPECT_GT(b->height(), 0) << name;
    // Drawn for the 640-pixel-wide view; only the title sets are drawn for their devices.
    if (!name.starts_with("ANDROID_")) {
      EXPECT_LE(b->width(), 640) << name;
    }
    EXPECT_GT(alphaRange(*b).max, 0) << name << " is blank";
  }
}

TEST_F(Artwork, FullViewPicturesCoverTheReferenceView) {
  for (const char* name : {"BACK", "CANVAS", "BACK_TRANS", "IMAGE_CHOOSE_BACK"}) {
    const PixelBufferPtr& b = drawn(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->width(), 640) << name;
    EXPECT_EQ(b->height(), 960) << name;
  }
}

TEST_F(Artwork, PairsHaveEqualSizesAndDifferentPixels) {
  const auto all = pairs();
  EXPECT_EQ(all.size(), 42u);  // 38 _UP/_DOWN pairs and the start and settings buttons
  for (const auto& [up, down] : all) {
    const PixelBufferPtr& u = drawn(up);
    const PixelBufferPtr& d = drawn(down);
    ASSERT_NE(u, nullptr) << up;
    ASSERT_NE(d, nullptr) << down;
    EXPECT_EQ(u->width(), d->width()) << up;
    EXPECT_EQ(u->height(), d->height()) << up;
    EXPECT_FALSE(u->equals(*d)) << up << " and " << down << " look the same";
  }
  // No pressed face without its released face.
  for (const std::string& name : kRegistryNames) {
    if (endsWith(name, "_DOWN")) {
      EXPECT_TRUE(kelmora::art::hasAsset(name.substr(0, name.size() - 5) + "_UP")) << name;
    }
  }
}

TEST_F(Artwork, TextlessFacesLeaveTheirMiddleEmptyForTheAppsLabel) {
  // The app writes the labels of these faces; a face with words of its own would show them
  // under the label. Their middle (left of any chevron or mark at the right end) is one
  // flat colour.
  for (const char* name : {"BUTTONSOC_BACK", "NEWITEM_UP", "NEWITEM_DOWN", "DELETE_BUTTON_UP",
                           "DELETE_BUTTON_DOWN", "FILTER_ITEM_UP", "FILTER_ITEM_DOWN"}) {
    const PixelBufferPtr& b = drawn(name);
    ASSERT_NE(b, nullptr) << name;
    const platform::IntRect middle{b->width() / 8, b->height() / 4, b->width() * 5 / 8,
                                   b->height() / 2};
    const std::vector<uint32_t> pixels = b->getPixels(middle);
    const std::set<uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_EQ(colours.size(), 1u) << name;
  }
}

TEST_F(Artwork, PressedFacesLookPressed) {
  // A pressed face shows more of the accent colour than its released face, except where the
  // released face is accent already: there the pressed one is darker.
  const std::set<std::string> accentAtRest = {"FACE_0"};
  for (const auto& [up, down] : pairs()) {
    const PixelBufferPtr& u = drawn(up);
    const PixelBufferPtr& d = drawn(down);
    ASSERT_TRUE(u && d) << up;
    if (accentAtRest.contains(up)) {
      EXPECT_LT(luminanceOverWhite(*d), luminanceOverWhite(*u) - 10) << up;
    } else {
      EXPECT_GT(accentPixels(*d), accentPixels(*u) + u->width()) << up;
    }
  }
}

TEST_F(Artwork, TitleSetsHaveTheirDevicesScreenSizes) {
  struct Device {
    const char* prefix;
    int width, height;
  };
  for (const Device& dev : {Device{"ANDROID_1_", 480, 800}, Device{"ANDROID_2_", 600, 1024},
                            Device{"ANDROID_3_", 720, 1280}, Device{"ANDROID_5_", 800, 1280}}) {
    std::vector<PixelBufferPtr> scenes;
    for (int i = 0; i < 3; ++i) {
      const std::string name = dev.prefix + std::to_string(i);
      const PixelBufferPtr& b = drawn(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->width(), dev.width) << name;
      EXPECT_EQ(b->height(), dev.height) << name;
      EXPECT_EQ(alphaRange(*b).min, 255) << name << " must be opaque";
      scenes.push_back(b);
    }
    // Three different scenes per set.
    EXPECT_FALSE(scenes[0]->equals(*scenes[1])) << dev.prefix;
    EXPECT_FALSE(scenes[1]->equals(*scenes[2])) << dev.prefix;
    EXPECT_FALSE(scenes[0]->equals(*scenes[2])) << dev.prefix;
  }
}

TEST_F(Artwork, OpaqueAndTranslucentBackgrounds) {
  for (const char* name : {"BACK", "CANVAS"}) {
    ASSERT_NE(drawn(name), nullptr) << name;
    EXPECT_EQ(alphaRange(*drawn(name)).min, 255) << name;
  }
  // The overlays let what lies below show through everywhere, without being invisible.
  for (const char* name : {"BACK_TRANS", "IMAGE_CHOOSE_BACK"}) {
    ASSERT_NE(drawn(name), nullptr) << name;
    const AlphaRange r = alphaRange(*drawn(name));
    EXPECT_LT(r.max, 255) << name;
    EXPECT_GT(r.min, 64) << name;
  }
  // The sheet's shadow fades out towards the left.
  const PixelBufferPtr& shadow = drawn("ITEMS_SHADOW");
  ASSERT_NE(shadow, nullptr);
  const int y = shadow->height() / 2;
  EXPECT_LT(alphaOf(shadow->getPixel32(0, y)), alphaOf(shadow->getPixel32(shadow->width() - 1, y)));
}

TEST_F(Artwork, HelpPagesAreElevenDifferentPages) {
  std::vector<PixelBufferPtr> pages;
  for (int i = 0; i <= 10; ++i) {
    const PixelBufferPtr& b = drawn("HELP_" + std::to_string(i));
    ASSERT_NE(b, nullptr) << i;
    EXPECT_EQ(b->width(), 640) << i;
    for (const PixelBufferPtr& earlier : pages) EXPECT_FALSE(b->equals(*earlier)) << i;
    pages.push_back(b);
  }
}

TEST_F(Artwork, DrawingIsRepeatable) {
  // The registry draws each picture once; drawing again gives the same pixels, so a picture
  // never depends on what was drawn before it.
  for (const char* name : {"ITEM_BUTTON_DOWN", "DIV_FAV", "TAKE_PHOTO"}) {
    const PixelBufferPtr again = kelmora::art::drawAsset(name);
    ASSERT_NE(again, nullptr) << name;
    EXPECT_NE(again, drawn(name)) << name << ": each call draws a new picture";
    EXPECT_TRUE(again->equals(*drawn(name))) << name;
  }
}

TEST_F(Artwork, SplashIsASquareWithTheMark) {
  const PixelBufferPtr splash = kelmora::art::drawSplash();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(splash->width(), splash->height());
  EXPECT_GT(accentPixels(*splash), splash->width() * 20);
}

}  // namespace
