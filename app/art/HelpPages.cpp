#include <array>
#include <string>
#include <string_view>

#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/HelpLayout.h"
#include "app/art/Marks.h"
#include "app/art/Schematics.h"
#include "app/art/Style.h"
#include "platform/text/Translate.h"

// The help screen's eleven pages, one feature each: a card with the page's number and
// title, a schematic drawing of the screen, a few short lines, and the page dots. The hint
// that lies above the pages says how to turn them.
namespace kelmora::art {

namespace {

using platform::marked;
using platform::Point;
using platform::Rect;
using platform::TextAlign;
using platform::tr;

// English, as marked for the catalogue; drawn in the user's language.
struct HelpText {
  const char* title;
  std::array<const char*, 3> lines;
};

constexpr std::array<HelpText, 11> kPages = {{
    {marked("Home and categories"),
     {marked("The home screen lists your six categories and the outfits you saved."),
      marked("Tap a category to slide in its pieces. Tap your name to open your profile."),
      marked("The gear below leads to settings, help and contact.")}},
    {marked("Adding a piece"),
     {marked("Open a category and tap + in its header."),
      marked("Name the piece, then pick its type, occasion and season."),
      marked("Once all four are set, Take a photo is ready.")}},
    {marked("Photo and background"),
     {marked("Take a new photo or choose one from your library."),
      marked("Kelmora turns it upright and removes the background."),
      marked("A plain, evenly lit surface gives the cleanest cut-out.")}},
    {marked("Threshold and eraser"),
     {marked("Move the threshold and tap Recalculate to remove more or less."),
      marked("Switch on the eraser to wipe off what is left; its slider sets the size."),
      marked("Tap Done to add the piece to your wardrobe.")}},
    {marked("Your pieces and filters"),
     {marked("Tap a piece to select it, and tap it again to let it go."),
      marked("The filter button shows one type, occasion or season."),
      marked("A selected piece can be deleted or taken to the try-on.")}},
    {marked("The try-on screen"),
     {marked("Tap the camera to use a photo of yourself as the canvas."),
      marked("The piece you selected is laid over it as a layer."),
      marked("Clear empties the canvas; Tools opens the tool bar.")}},
    {marked("Moving and resizing"),
     {marked("Touch a layer to make it active and drag it into place."),
      marked("Resize shrinks it with two sliders; the lock keeps its shape."),
      marked("Raise and Lower change which piece lies on top.")}},
    {marked("Rotate and distort"),
     {marked("Rotate turns the active layer; the middle of the slider is upright."),
      marked("Distort gives it four corners with handles to follow your pose."),
      marked("Undo takes back the last change of a tool.")}},
    {marked("Eraser and magic wand"),
     {marked("The eraser wipes away the circle just above your finger."),
      marked("The wand removes the colour you touch; its slider sets how alike."),
      marked("Opacity makes a layer see-through to check the fit.")}},
    {marked("Saving and favourites"),
     {marked("Tap Save and name the outfit to keep it as a favourite."),
      marked("Your favourites are listed on the home screen."),
      marked("Page through them with the arrows or a swipe; swipe up to delete.")}},
    {marked("Sharing and profile"),
     {marked("Share sends an outfit to Facebook, Twitter or by e-mail."),
      marked("Your profile keeps your photo, name and details."),
      marked("Log out there: everyone on the device has a wardrobe of their own.")}},
}};

// Page layout, in the page's pixels.
// HelpLayout.h places the page dots on this card.
constexpr Rect kCard{28, 34, 584, 892};
constexpr double kPad = 36;
constexpr double kBadge = 26;
constexpr double kSchematicTop = 132;
constexpr double kSchematicHeight = 452;
constexpr double kLinesTop = 612;
constexpr double kLineGap = 18;
// The lines end above the page dots (HelpLayout.h) by this room.
constexpr double kLinesBottom = kHelpDotsY - 22;

}  // namespace

platform::PixelBufferPtr drawHelpPage(const AssetSpec& vars) {
  const int page = vars.index;
  const HelpText& text = kPages[static_cast<size_t>(page) % kPages.size()];
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();

  d.roundRect({kCard.x, kCard.y + 4, kCard.width, kCard.height}, measure::kRadiusPanel,
              colour::kShadow, alpha::kPanelShadow);
  d.roundRect(kCard, measure::kRadiusPanel, colour::kWhite);

  // Number and title.
  const Point badge{kCard.x + kPad + kBadge, kCard.y + kPad + kBadge};
  d.circle(badge, kBadge, colour::kAccent);
  const std::string number = std::to_string(page + 1);
  d.text({.text = number, .size = type::kBody, .color = colour::kWhite, .bold = true},
         {badge.x - kBadge, badge.y - kBadge, 2 * kBadge, 2 * kBadge});
  const double titleX = badge.x + kBadge + 18;
  // A title too long for the card's line (a longer language's) takes a smaller size.
  const double titleW = kCard.right() - kPad - titleX;
  Label title{.text = tr(text.title),
              .size = type::kTitle - 4,
              .color = colour::kText,
              .align = TextAlign::Left,
              .bold = true};
  while (textWidth(title) > titleW && title.size > (type::kTitle - 4) * 0.75) title.size -= 1;
  d.text(title, {titleX, badge.y - kBadge, titleW, 2 * kBadge});

  // The schematic on a light panel.
  const Rect area{kCard.x + kPad / 2, kSchematicTop, kCard.width - kPad, kSchematicHeight};
  d.roundRect(area, measure::kRadius, colour::kSurface);
  if (page < 5) {
    browseSchematic(d, page, area);
  } else {
    tryonSchematic(d, page, area);
  }

  // The lines, each after an accent dot. Lines longer than the room above the page dots
  // (a longer language's) take a smaller size, down to four fifths of the body's.
  double y = kLinesTop;
  const double textX = kCard.x + kPad + 24;
  const double textW = kCard.right() - kPad - textX;
  auto lineLabel = [](const char* line, double size) {
    return Label{.text = tr(line),
                 .size = size,
                 .color = colour::kText,
                 .align = TextAlign::Left,
                 .leading = 4};
  };
  double size = type::kBody;
  for (; size > type::kBody * 0.8; size -= 1) {
    double height = kLineGap * (text.lines.size() - 1);
    for (const char* line : text.lines) height += paragraphHeight(lineLabel(line, size), textW);
    if (height <= kLinesBottom - kLinesTop) break;
  }
  for (const char* line : text.lines) {
    d.circle({kCard.x + kPad + 6, y + size * 0.7}, 5, colour::kAccent);
    y += d.paragraph(lineLabel(line, size), {textX, y, textW, 120}) + kLineGap;
  }

  // Which page of how many (the help screen makes each dot lead to its page).
  static_assert(kHelpPageCount == kPages.size());
  for (int i = 0; i < kHelpPageCount; ++i) {
    const bool current = i == page;
    d.circle(helpDotCentre(i), current ? 6 : 4.5, current ? colour::kAccent : colour::kGreyLight);
  }
  return s.render();
}

platform::PixelBufferPtr drawHelpHint(const AssetSpec& vars) {
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();
  const Rect r = s.bounds();
  d.roundRect(r, measure::kRadiusPanel + 6, colour::kScrim, 0.86);
  const double icon = 64;
  const Point c{44 + icon / 2, r.height / 2};
  d.circle(c, icon / 2 + 8, colour::kAccent);
  d.icon(glyph::kSwipe, c, icon * 0.8, colour::kWhite);
  const double x = c.x + icon / 2 + 30;
  const Label words{.text = tr("Swipe left or right to turn the pages, up or down to close."),
                    .size = type::kBody,
                    .color = colour::kWhite,
                    .align = TextAlign::Left,
                    .leading = 4};
  const double width = r.width - x - 36;
  const double height = paragraphHeight(words, width);
  d.paragraph(words, {x, (r.height - height) / 2, width, height});
  return s.render();
}

}  // namespace kelmora::art
