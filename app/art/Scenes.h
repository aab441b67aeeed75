#pragma once

#include "app/art/Drawing.h"

// The three wardrobe scenes of the start screen's illustrations, each drawn in a square of
// kSceneSize design pixels standing on a floor line at kSceneFloor.
namespace kelmora::art {

inline constexpr double kSceneSize = 600;
inline constexpr double kSceneFloor = 550;

// Clothes on hangers along a rail, shoes and a bag below.
void railScene(Drawing& d);
// A figure holding a dress against itself before a mirror, the dress framed as a layer.
void mirrorScene(Drawing& d);
// Folded pieces, shoes and accessories on open shelves.
void shelfScene(Drawing& d);

}  // namespace kelmora::art
