#include <algorithm>
#include <array>
#include <string_view>

#include "app/art/Drawing.h"
#include "app/art/Families.h"
#include "app/art/Marks.h"
#include "app/art/Scenes.h"
#include "app/art/Style.h"

// The start screen's illustrations: one of three scenes with its words, laid out for one
// device's full screen. The start screen puts its title near the top and its three buttons
// in the lowest 270 reference pixels (times the device's factor), so the scene keeps to the
// band between them and the words sit just above the buttons.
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

// Reference measures of the start screen, multiplied by the device's factor below.
constexpr double kTitleZone = 170;    // kept clear for the title
constexpr double kButtonsZone = 290;  // the buttons and a margin above them
constexpr double kWordsHeight = 118;  // heading and line
constexpr double kDotsGap = 26;       // from the words' bottom to the page dots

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
  const double f = w / measure::kViewWidth;
  Sketch s(vars.width, vars.height);
  Drawing& d = s.draw();

  // Sky and floor. The words end above the buttons of this screen and of any shorter one
  // that borrows the set (there the factor is 1).
  double buttonsTop = h - kButtonsZone * f;
  if (vars.borrowedByHeight > 0)
    buttonsTop = std::min(buttonsTop, vars.borrowedByHeight - kButtonsZone);
  const double wordsTop = buttonsTop - (kWordsHeight + kDotsGap) * f;
  const double bandTop = kTitleZone * f, bandBottom = wordsTop - 16 * f;
  const double scale = std::min(bandBottom - bandTop, w * 0.96) / kSceneSize;
  const double sceneX = (w - kSceneSize * scale) / 2;
  const double sceneY = bandTop + (bandBottom - bandTop - kSceneSize * scale) / 2;
  const double floorY = sceneY + kSceneFloor * scale;
  verticalBlend(d, {0, 0, w, floorY}, colour::kAccentMist, colour::kWhite);
  d.rect({0, floorY, w, h - floorY}, colour::kSurface);
  d.rect({0, floorY, w, 3 * f}, colour::kHairline);

  Drawing scene = d.group(sceneX, sceneY, scale);
  drawScene(scene, vars.index);

  // The words and the page dots.
  const SceneText& words = kWords[static_cast<size_t>(vars.index) % kWords.size()];
  const double margin = 40 * f;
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
