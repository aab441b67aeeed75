#pragma once

#include "app/art/AssetTable.h"
#include "platform/display/PixelBuffer.h"

// One drawing function per family of pictures; each draws the picture its table entry
// describes, at the entry's size.
namespace kelmora::art {

platform::PixelBufferPtr drawBackdrop(const AssetSpec& spec);
platform::PixelBufferPtr drawBar(const AssetSpec& spec);
platform::PixelBufferPtr drawDivider(const AssetSpec& spec);
platform::PixelBufferPtr drawRow(const AssetSpec& spec);
platform::PixelBufferPtr drawPanel(const AssetSpec& spec);
platform::PixelBufferPtr drawField(const AssetSpec& spec);
platform::PixelBufferPtr drawFace(const AssetSpec& spec);
platform::PixelBufferPtr drawLabelledButton(const AssetSpec& spec);
platform::PixelBufferPtr drawTakePhoto(const AssetSpec& spec);
platform::PixelBufferPtr drawHeaderIcon(const AssetSpec& spec);
platform::PixelBufferPtr drawCaptionIcon(const AssetSpec& spec);
platform::PixelBufferPtr drawTab(const AssetSpec& spec);
platform::PixelBufferPtr drawRoundIcon(const AssetSpec& spec);
platform::PixelBufferPtr drawKnob(const AssetSpec& spec);
platform::PixelBufferPtr drawPointer(const AssetSpec& spec);
platform::PixelBufferPtr drawWordmark(const AssetSpec& spec);
platform::PixelBufferPtr drawTitle(const AssetSpec& spec);
platform::PixelBufferPtr drawHelpPage(const AssetSpec& spec);
platform::PixelBufferPtr drawHelpHint(const AssetSpec& spec);

// The splash: the mark and the name on a square.
platform::PixelBufferPtr drawSplashPicture(int side);

}  // namespace kelmora::art
