#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display/PixelBuffer.h"

// The app's pictures, drawn in code: every picture the asset registry hands out, and the
// splash. Each is drawn at the reference size of the 640-pixel-wide view; button faces come
// in released and pressed pairs of equal size.
//
// Drawing uses the app's text faces and the icon font, so the fonts must be registered
// (platform::registerAppFonts) before the first picture is drawn.
namespace kelmora::art {

// Every asset name the registry knows, in a stable order.
const std::vector<std::string>& assetNames();
bool hasAsset(std::string_view name);
// Draws the named picture at reference size; nullptr for an unknown name. Each call draws
// anew (the registry keeps what it has drawn).
platform::PixelBufferPtr drawAsset(std::string_view name);
// The splash picture (square; shown scaled to the stage by the app).
platform::PixelBufferPtr drawSplash();
// What stands in for a picture whose file is missing or cannot be read, `width` x `height`
// pixels: a soft tile with a crossed-out picture mark and the words "Picture missing" when
// there is room for them; nullptr for an empty size.
platform::PixelBufferPtr drawMissingPicture(int width, int height);

// The favourite viewer's two buttons that open an outfit on the canvas again, beside the
// registry's pictures: an icon with its caption, drawn like the tool bar's buttons (released:
// dark on the bar; pressed: white on an accent tile), at reference size.
enum class OutfitButton { Edit, Duplicate };
platform::PixelBufferPtr drawOutfitButton(OutfitButton button, bool pressed);
// The save popup's panel and button face when it asks whether to replace an opened outfit or
// save a new one: the save panel's card `height` reference pixels high (its own is 330), and
// the popups' rounded button face widened for a longer label.
platform::PixelBufferPtr drawSaveChoicePanel(int height);
platform::PixelBufferPtr drawWideButtonFace();

// The screen a title picture is drawn for, in the picture's own pixels: its size, and the
// factor by which the start screen's reference measures (its name at the top, its buttons at
// the bottom; see StartLayout.h) are multiplied there.
struct TitleCanvas {
  int width = 0;
  int height = 0;
  double factor = 1;
};

// Whether `name` is one of the start screen's title pictures ("ANDROID_5_0" and the like).
// drawAsset() draws them at the size of the screen their set is named after; a device's own
// screen may differ from it, so the registry draws them for that screen with
// drawTitlePicture().
bool isTitlePicture(std::string_view name);
// The title picture `name` drawn to cover `canvas` exactly, its words clear of the start
// screen's buttons and its scene clear of the app's name; nullptr for a name that is not a
// title picture or an empty canvas.
platform::PixelBufferPtr drawTitlePicture(std::string_view name, const TitleCanvas& canvas);

}  // namespace kelmora::art
