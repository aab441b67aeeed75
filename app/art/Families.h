#pragma once

#include "app/art/AssetTable.h"
#include "platform/display/PixelBuffer.h"

// One drawing function per family of pictures; each draws the picture its table entry
// describes, at the entry's size.
namespace kelmora::art {

platform::PixelBufferPtr drawBackdrop(const AssetSpec& vars);
platform::PixelBufferPtr drawBar(const AssetSpec& vars);
platform::PixelBufferPtr drawDivider(const AssetSpec& vars);
platform::PixelBufferPtr drawRow(const AssetSpec& vars);
platform::PixelBufferPtr drawPanel(const AssetSpec& vars);
platform::PixelBufferPtr drawField(const AssetSpec& vars);
platform::PixelBufferPtr drawFace(const AssetSpec& vars);
platform::PixelBufferPtr drawLabelledButton(const AssetSpec& vars);
platform::PixelBufferPtr drawTakePhoto(const AssetSpec& vars);
platform::PixelBufferPtr drawHeaderIcon(const AssetSpec& vars);
platform::PixelBufferPtr drawCaptionIcon(const AssetSpec& vars);
platform::PixelBufferPtr drawTab(const AssetSpec& vars);
platform::PixelBufferPtr drawRoundIcon(const AssetSpec& vars);
platform::PixelBufferPtr drawKnob(const AssetSpec& vars);
platform::PixelBufferPtr drawPointer(const AssetSpec& vars);
platform::PixelBufferPtr drawWordmark(const AssetSpec& vars);
platform::PixelBufferPtr drawTitle(const AssetSpec& vars);
platform::PixelBufferPtr drawHelpPage(const AssetSpec& vars);
platform::PixelBufferPtr drawHelpHint(const AssetSpec& vars);

// The splash: the mark and the name on a square.
platform::PixelBufferPtr drawSplashPicture(int side);

}  // namespace kelmora::art
