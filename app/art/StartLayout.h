#pragma once

// The start screen's layout in reference pixels (screen factor 1), shared by the screen that
// places its pictures and by the title pictures, which are drawn to leave room for them: the
// app's name at the top left, the Facebook button and, below it, the login and register
// buttons near the bottom. The screen multiplies every measure by the device's factor.
namespace kelmora::art::startLayout {

// The "TITLE" picture (the app's name with its mark) and its top-left corner.
inline constexpr int kWordmarkWidth = 440;
inline constexpr int kWordmarkHeight = 120;
inline constexpr double kWordmarkX = 36;
inline constexpr double kWordmarkY = 44;

// The start buttons: "FACE_0"/"FACE_1" across, "LOGIN_*" and "REGISTER_*" side by side under
// it, all of one height; the pair spans the Facebook button's width.
inline constexpr int kFacebookWidth = 560;
inline constexpr int kLocalWidth = 260;
inline constexpr int kButtonHeight = 96;
inline constexpr double kLocalGap = 40;
static_assert(2 * kLocalWidth + kLocalGap == kFacebookWidth);

// Top edges, measured up from the bottom of the view.
inline constexpr double kFacebookFromBottom = 270;
inline constexpr double kLocalFromBottom = 128;

}  // namespace kelmora::art::startLayout
