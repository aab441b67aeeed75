#pragma once

#include <cstdint>

// The one look of every picture the app draws: its colours, measures, type sizes and icon
// glyphs. The drawing functions take every value from here, so that a change of style is a
// change in this file only.
//
// Measures are reference pixels of the 640-pixel-wide view (screen factor 1); the asset
// registry scales the pictures for the device.
namespace kelmora::art {

namespace colour {
// The system's colours.
inline constexpr uint32_t kText = 0x32393D;
inline constexpr uint32_t kAccent = 0x008ED4;
inline constexpr uint32_t kGreyLight = 0xB4C2CB;
inline constexpr uint32_t kGrey = 0x79858B;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kBlack = 0x000000;

// Shades derived from them: the pressed accent, pale accent tints for selections and
// backgrounds, and the light surfaces and hairlines of the flat panels.
inline constexpr uint32_t kAccentDeep = 0x0072AB;
inline constexpr uint32_t kAccentSoft = 0x7DC3E8;
inline constexpr uint32_t kAccentPale = 0xDCEFF9;
inline constexpr uint32_t kAccentMist = 0xEEF7FC;
inline constexpr uint32_t kSurface = 0xF3F6F8;
inline constexpr uint32_t kSurfaceDeep = 0xE6ECF0;
inline constexpr uint32_t kHairline = 0xDCE3E8;
inline constexpr uint32_t kBorder = 0xC9D4DB;
inline constexpr uint32_t kBack = 0xEDF1F4;
inline constexpr uint32_t kBackDot = 0xE2E8EC;
inline constexpr uint32_t kCanvasTop = 0xFFFFFF;
inline constexpr uint32_t kCanvasBottom = 0xEEF3F6;
inline constexpr uint32_t kScrim = 0x1B2023;
inline constexpr uint32_t kShadow = 0x000000;
// Small text on the light bars and panels (captions, field titles): the greys' darker shade,
// which keeps 4.5:1 against white and the light surfaces where kGrey does not.
inline constexpr uint32_t kGreyInk = 0x5E6A70;
// What cannot be undone (the delete confirmations' "Delete"): a red that keeps 4.5:1 under a
// white label.
inline constexpr uint32_t kDanger = 0xC62828;
inline constexpr uint32_t kDangerDeep = 0x9E1F1F;
// Error texts the app writes into a field or under it: a clear red that reaches 4.5:1 on
// white and on the light surfaces of the forms.
inline constexpr uint32_t kError = 0xC62828;

// The illustrations' few extra tones: a warm coral and its tints beside the accent family,
// so that garments read as different pieces without leaving the flat palette.
inline constexpr uint32_t kWarm = 0xEF8F72;
inline constexpr uint32_t kWarmSoft = 0xF6BBA8;
inline constexpr uint32_t kWarmPale = 0xFCE6DE;
inline constexpr uint32_t kSkin = 0xE9B99C;
inline constexpr uint32_t kWood = 0xC9A27E;
inline constexpr uint32_t kLeaf = 0x7FB7A4;
}  // namespace colour

namespace alpha {
inline constexpr double kScrimDeep = 0.66;  // behind progress overlays and most popups
inline constexpr double kScrimSoft = 0.55;  // behind the small choice popups
inline constexpr double kSheetShadow = 0.22;
inline constexpr double kPanelShadow = 0.07;
}  // namespace alpha

namespace measure {
// The reference view; full-view pictures are stretched to the real view by their users.
inline constexpr int kViewWidth = 640;
inline constexpr int kViewHeight = 960;

// Bars. The try-on header stays above the tool bar's first button (placed at y 90).
inline constexpr int kHeaderHeight = 104;
inline constexpr int kTryonHeaderHeight = 88;
inline constexpr int kFooterHeight = 110;
inline constexpr int kTryonFooterHeight = 100;
inline constexpr int kHairline = 2;

// The items sheet lies parked over the right 13 % of the home screen, so marks at the right
// end of the home screen's rows and header must stay left of its edge.
inline constexpr int kSheetParkedX = 557;

// Buttons and rows.
inline constexpr int kHeaderIconWide = 72;    // list, filter and back buttons
inline constexpr int kHeaderIconNarrow = 56;  // the three right-hand buttons of the items header
inline constexpr int kTryonHeaderIcon = 80;
inline constexpr int kFooterButton = 100;
inline constexpr int kToolBarWidth = 96;
inline constexpr int kToolButtonHeight = 72;
inline constexpr int kToolBarFirstButton = 90;
inline constexpr int kToolBarGap = 2;
inline constexpr int kToolCount = 10;
inline constexpr int kPressedCircle = 56;  // diameter of a pressed header icon's disc
inline constexpr int kPressedInset = 6;    // inset of a pressed footer or tool button's tile

// Corners.
inline constexpr double kRadiusSmall = 10;
inline constexpr double kRadius = 16;
inline constexpr double kRadiusPanel = 22;
inline constexpr double kBorderWidth = 2;

// Panels.
inline constexpr int kPanelAccentStrip = 8;
inline constexpr int kShareTabBand = 107;
}  // namespace measure

namespace type {
// Text sizes in pixels.
inline constexpr double kCaption = 17;  // under footer and tool icons
inline constexpr double kSmall = 22;
inline constexpr double kBody = 25;
inline constexpr double kButton = 30;
inline constexpr double kTitle = 36;
inline constexpr double kWordmark = 64;

// Icon sizes in pixels.
inline constexpr double kIconSmall = 28;
inline constexpr double kIcon = 38;
inline constexpr double kIconLarge = 48;
}  // namespace type

// Code points of the icon font's glyphs.
namespace glyph {
inline constexpr char32_t kCamera = 0xE412;
inline constexpr char32_t kTrash = 0xE872;
inline constexpr char32_t kUndo = 0xE166;
inline constexpr char32_t kResize = 0xF1CE;
inline constexpr char32_t kRotate = 0xE41A;
inline constexpr char32_t kDistort = 0xE428;
inline constexpr char32_t kLayerUp = 0xE883;
inline constexpr char32_t kLayerDown = 0xE882;
inline constexpr char32_t kMagicWand = 0xE663;
inline constexpr char32_t kOpacity = 0xE91C;
inline constexpr char32_t kShare = 0xE80D;
inline constexpr char32_t kFacebook = 0xF234;
inline constexpr char32_t kSpeech = 0xE0CA;
inline constexpr char32_t kEmail = 0xE0BE;
inline constexpr char32_t kPrevious = 0xE5CB;
inline constexpr char32_t kNext = 0xE5CC;
inline constexpr char32_t kLock = 0xE897;
inline constexpr char32_t kLockOpen = 0xE898;
inline constexpr char32_t kSettings = 0xE8B8;
inline constexpr char32_t kAdd = 0xE145;
inline constexpr char32_t kRemove = 0xE15B;
inline constexpr char32_t kFilter = 0xE152;
inline constexpr char32_t kTryOn = 0xF19E;  // a hanger
inline constexpr char32_t kBack = 0xE5C4;
inline constexpr char32_t kClear = 0xE16C;
inline constexpr char32_t kFavourite = 0xE87D;
inline constexpr char32_t kTools = 0xE429;
inline constexpr char32_t kLogout = 0xE9BA;
inline constexpr char32_t kRefresh = 0xE5D5;
inline constexpr char32_t kLibrary = 0xE413;
inline constexpr char32_t kClose = 0xE5CD;
inline constexpr char32_t kPerson = 0xE7FD;
inline constexpr char32_t kCheck = 0xE5CA;
inline constexpr char32_t kCheckCircle = 0xE86C;
inline constexpr char32_t kRadio = 0xE836;
inline constexpr char32_t kLess = 0xE5CE;
inline constexpr char32_t kMore = 0xE5CF;
inline constexpr char32_t kTouch = 0xE913;
inline constexpr char32_t kSwipe = 0xE9EC;
inline constexpr char32_t kSwipeLeft = 0xEB59;
inline constexpr char32_t kSwipeRight = 0xEB52;
inline constexpr char32_t kSwipeUp = 0xEB2E;
inline constexpr char32_t kEdit = 0xE3C9;
inline constexpr char32_t kDuplicate = 0xE14D;
// The icon font has no eraser: this code point of a private-use plane names the eraser mark
// that the artwork draws itself (see Marks.h).
inline constexpr char32_t kEraser = 0xF0001;
}  // namespace glyph

}  // namespace kelmora::art
