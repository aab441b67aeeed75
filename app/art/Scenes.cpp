#include "app/art/Scenes.h"

#include "app/art/Garments.h"
#include "app/art/Marks.h"
#include "app/art/Style.h"

namespace kelmora::art {

using platform::Point;
using platform::Rect;

namespace {

constexpr double kMid = kSceneSize / 2;

// What every scene stands on: a pale disc behind it and a soft shadow on the floor.
void stage(Drawing& d, double shadowWidth) {
  d.circle({kMid, kMid - 10}, 262, colour::kAccentPale, 0.7);
  d.ellipse({kMid - shadowWidth / 2, kSceneFloor - 12, shadowWidth, 26}, colour::kShadow, 0.06);
}

const Cloth kAccentCloth{colour::kAccent, colour::kAccentDeep};
const Cloth kSoftCloth{colour::kAccentSoft, colour::kWhite};
const Cloth kWarmCloth{colour::kWarm, colour::kWarmSoft};
const Cloth kDarkCloth{colour::kText, colour::kGreyLight};
const Cloth kGreyCloth{colour::kGreyLight, colour::kGrey};
const Cloth kPaleCloth{colour::kWarmPale, colour::kWarmSoft};
const Cloth kShoeCloth{colour::kText, colour::kWhite};
const Cloth kBrightShoeCloth{colour::kWarm, colour::kWhite};

}  // namespace

void railScene(Drawing& d) {
  stage(d, 500);
  constexpr double kBar = 96;
  // The rail: two posts on feet and a bar across.
  d.rect({80, kBar, 10, kSceneFloor - kBar - 6}, colour::kText);
  d.rect({510, kBar, 10, kSceneFloor - kBar - 6}, colour::kText);
  d.roundRect({52, kSceneFloor - 10, 66, 10}, 5, colour::kText);
  d.roundRect({482, kSceneFloor - 10, 66, 10}, 5, colour::kText);
  // Hangers first, so that every garment hangs in front of its neighbour's hook.
  constexpr double kHanger = 100;
  const double xs[] = {158, 250, 346, 440};
  for (double x : xs) hanger(d, {x, kBar - 4}, kHanger, colour::kGrey);
  d.roundRect({66, kBar - 8, 468, 12}, 6, colour::kText);
  const double top = kBar + 27;
  shirt(d, {xs[0], top}, 210, kAccentCloth);
  dress(d, {xs[1], top + 8}, 256, kWarmCloth);
  jacket(d, {xs[2], top}, 214, kDarkCloth);
  tshirt(d, {xs[3], top + 4}, 150, kSoftCloth);
  // Below the rail: a pair of shoes and a bag.
  sneaker(d, {164, kSceneFloor - 2}, 70, kShoeCloth, true);
  sneaker(d, {240, kSceneFloor - 2}, 70, kShoeCloth, true);
  tote(d, {430, kSceneFloor - 2}, 108, {colour::kWarmSoft, colour::kWarm});
  sparkle(d, {548, 66}, 16, colour::kAccentSoft);
  sparkle(d, {40, 236}, 11, colour::kWarmSoft);
}

void mirrorScene(Drawing& d) {
  stage(d, 470);
  // An arched standing mirror.
  const Rect frame{352, 76, 186, kSceneFloor - 84};
  d.roundRect(frame, Corners::top(93), colour::kWood);
  const Rect glass = inset(frame, 12);
  d.roundRect(glass, Corners::top(81), colour::kAccentPale);
  Drawing shine = d.clipped(glass);
  shine.group(glass.x + 40, glass.y + 60, 1, 30).rect({0, 0, 16, 300}, colour::kWhite, 0.55);
  shine.group(glass.x + 78, glass.y + 70, 1, 30).rect({0, 0, 7, 300}, colour::kWhite, 0.55);
  d.roundRect({frame.x - 14, kSceneFloor - 10, frame.width + 28, 10}, 5, colour::kWood);
  // The figure, and the dress it holds against itself, framed as a layer being tried on.
  const double foot = kSceneFloor - 2, height = 440;
  figure(d, {210, foot}, height, kSoftCloth, kDarkCloth);
  const double dressTop = foot - 0.79 * height;
  dress(d, {210, dressTop}, 236, kWarmCloth);
  const Rect layer{210 - 128, dressTop - 12, 256, 262};
  auto& outline = d.shape();
  outline.lineStyle(2.5, colour::kAccent);
  outline.drawRect(layer.x, layer.y, layer.width, layer.height);
  for (Point c : {Point{layer.x, layer.y}, Point{layer.right(), layer.y},
                  Point{layer.x, layer.bottom()}, Point{layer.right(), layer.bottom()}}) {
    d.rect({c.x - 9, c.y - 9, 18, 18}, colour::kAccent);
  }
  sparkle(d, {70, 118}, 18, colour::kAccentSoft);
  sparkle(d, {326, 148}, 12, colour::kWarmSoft);
  sparkle(d, {560, 300}, 10, colour::kAccentSoft);
}

void shelfScene(Drawing& d) {
  stage(d, 480);
  const uint32_t edge = mix(colour::kWood, 0x000000, 0.14);
  // Open shelves: two sides and three boards.
  const double left = 104, right = 496;
  const double boards[] = {206, 356, 506};
  d.rect({left, boards[0], 14, kSceneFloor - boards[0]}, edge);
  d.rect({right - 14, boards[0], 14, kSceneFloor - boards[0]}, edge);
  for (double y : boards) d.roundRect({left - 10, y, right - left + 20, 14}, 4, colour::kWood);
  // On top: a hat and a plant.
  hat(d, {214, boards[0]}, 84, kAccentCloth);
  plant(d, {410, boards[0]}, 118);
  // Middle board: two stacks of folded pieces and a bag.
  const Cloth stackA[] = {kWarmCloth, kSoftCloth, kAccentCloth, kGreyCloth};
  const Cloth stackB[] = {kDarkCloth, kPaleCloth, kWarmCloth};
  double y = boards[1];
  for (const Cloth& c : stackA) {
    y -= 30;
    folded(d, {134, y, 118, 28}, c);
  }
  y = boards[1];
  for (const Cloth& c : stackB) {
    y -= 30;
    folded(d, {268, y, 112, 28}, c);
  }
  tote(d, {436, boards[1]}, 96, kSoftCloth);
  // Bottom board: shoes and a shoe box.
  sneaker(d, {166, boards[2]}, 66, kBrightShoeCloth, false);
  sneaker(d, {238, boards[2]}, 66, kBrightShoeCloth, false);
  d.roundRect({300, boards[2] - 62, 156, 62}, 4, colour::kAccentSoft);
  d.roundRect({294, boards[2] - 70, 168, 18}, 4, colour::kAccent);
  d.roundRect({356, boards[2] - 38, 44, 14}, 3, colour::kWhite, 0.8);
  sparkle(d, {62, 150}, 14, colour::kWarmSoft);
  sparkle(d, {548, 232}, 16, colour::kAccentSoft);
}

}  // namespace kelmora::art
