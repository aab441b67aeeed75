#include <algorithm>
#include <array>
#include <string_view>

#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Scenes.h"
#include "app/art/StartLayout.h"
#include "app/art/Style.h"

// The start screen's illustrations: one of three scenes with its words, covering one screen.
// The start screen lays the app's name over the top left and its three buttons over the
// bottom (StartLayout.h), so the scene keeps to the band between them and the words sit just
// above the buttons:
//
//   0 .. name zone        sky only (the app's name lies over it)
//   name zone .. band     the scene, as large as the band allows, standing on the floor
//   words                 heading, line and page dots, ending kButtonsMargin above
//   buttons .. bottom     floor only (the buttons lie over it)
//
// Every measure is a reference measure times the canvas's factor, so the picture fits any
// screen it is drawn for; only the scene's size follows the room that is left. A short
// screen (a window held sideways) first loses the scene and then the words, which are never
// drawn under the app's name: the picture is then sky above and floor below.
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;

struct SceneText {
  std::string_view heading;
  std::string_view line;
};

constexpr std::array<SceneText, 3> kWords = {{
    {"Your whole wardrobe", "Photograph your clothes and keep\nevery piece at hand."},
    {"Try outfits on", "Lay pieces over your photo\nand see what goes together."},
    {"Keep your favourites", "Save the looks you love\nand share them with friends."},
}};

// Reference measures, multiplied by the canvas's factor below.
constexpr double kNameZone = startLayout::kWordmarkY + startLayout::kWordmarkHeight + 6;
constexpr double kButtonsMargin = 20;  // between the page dots' zone and the Facebook button
constexpr double kButtonsZone = startLayout::kFacebookFromBottom + kButtonsMargin;
constexpr double kWordsHeight = 118;  // heading and line
constexpr double kDotsGap = 26;       // from the words' bottom to the page dots' zone
constexpr double kSceneGap = 16;      // between the scene's floor and the heading
constexpr double kFloorLine = 3;
constexpr double kWordsMargin = 40;  // left and right of the heading
// Below this height the band shows no scene rather than a speck of one (a landscape window).
constexpr double kSmallestScene = 120;

void drawScene(Drawing& d, int index) {
  switch (index) {
    case 0:
      railScene(d);
      break;
    case 1:
      mirrorScene(d);
      break;
    default:
      shelfScene(d);
      break;
  }
}

}  // namespace

platform::PixelBufferPtr drawTitle(const AssetSpec& vars) {
  const double w = vars.width, h = vars.height;
  const double f = vars.factor > 0 ? vars.factor : w / measure::kViewWidth;
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();

  const double buttonsTop = h - kButtonsZone * f;
  const double wordsTop = buttonsTop - (kWordsHeight + kDotsGap) * f;
  const double bandTop = kNameZone * f, bandBottom = wordsTop - kSceneGap * f;
  // The words need the room between the name and the buttons; where there is less, they
  // are left out rather than run into the name.
  const bool showWords = wordsTop >= bandTop;
  const double sceneSide = std::min(bandBottom - bandTop, w * 0.96);
  const bool showScene = showWords && sceneSide >= kSmallestScene * f;
  const double scale = sceneSide / kSceneSize;
  const double sceneX = (w - sceneSide) / 2;
  const double sceneY = bandTop + (bandBottom - bandTop - sceneSide) / 2;
  // The scene stands on the floor; without one, the floor begins under the band, and
  // without words just under the name (or at the buttons, where they reach higher).
  const double bareFloor = showWords ? bandBottom : std::min(bandTop, buttonsTop);
  const double floorY = std::clamp(showScene ? sceneY + kSceneFloor * scale : bareFloor, 0.0, h);

  // Sky and floor.
  verticalBlend(d, {0, 0, w, floorY}, colour::kAccentMist, colour::kWhite);
  d.rect({0, floorY, w, h - floorY}, colour::kSurface);
  d.rect({0, floorY, w, kFloorLine * f}, colour::kHairline);

  if (showScene) {
    Drawing scene = d.group(sceneX, sceneY, scale);
    drawScene(scene, vars.index);
  }

  if (!showWords) return s.render(Opacity::Opaque, colour::kWhite);

  // The words and the page dots.
  const SceneText& words = kWords[static_cast<size_t>(vars.index) % kWords.size()];
  const double margin = kWordsMargin * f;
  d.text({.text = words.heading, .size = type::kTitle * f, .color = colour::kText, .bold = true},
         {margin, wordsTop, w - 2 * margin, 50 * f});
  d.paragraph({.text = words.line,
               .size = type::kSmall * f,
               .color = colour::kGrey,
               .align = platform::TextAlign::Center},
              {margin + 30 * f, wordsTop + 56 * f, w - 2 * margin - 60 * f, 70 * f});
  const double dotsY = wordsTop + (kWordsHeight + kDotsGap / 2) * f;
  for (int i = 0; i < static_cast<int>(kWords.size()); ++i) {
    const bool current = i == vars.index;
    const double r = (current ? 6 : 5) * f;
    d.circle({w / 2 + (i - 1) * 22 * f, dotsY}, r, current ? colour::kAccent : colour::kGreyLight);
  }
  return s.render(Opacity::Opaque, colour::kWhite);
}

}  // namespace kelmora::art
