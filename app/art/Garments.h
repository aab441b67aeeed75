#pragma once

#include <cstdint>

#include "app/art/Drawing.h"

// Flat drawings of clothes, accessories and furniture for the illustrations and the help
// pages. Each is designed on a grid 100 units tall and scaled so that those 100 units are
// `height` pixels. `at` is where a garment's top centre goes; shoes, bags, hats, plants and
// the figure stand on it (it is their bottom centre).
namespace kelmora::art {

// A garment's two tones: its cloth and its trims (collar, seams, buttons).
struct Cloth {
  uint32_t body;
  uint32_t trim;
};

void tshirt(Drawing& d, platform::Point at, double height, Cloth cloth);
void shirt(Drawing& d, platform::Point at, double height, Cloth cloth);
void dress(Drawing& d, platform::Point at, double height, Cloth cloth);
void trousers(Drawing& d, platform::Point at, double height, Cloth cloth);
void jacket(Drawing& d, platform::Point at, double height, Cloth cloth);
void skirt(Drawing& d, platform::Point at, double height, Cloth cloth);

// A hanger whose hook tip is at `at`; its bar is `height` x 0.9 wide.
void hanger(Drawing& d, platform::Point at, double height, uint32_t rgb);
// A folded piece seen from the front: a flat rounded block with a fold and a collar notch.
void folded(Drawing& d, const platform::Rect& r, Cloth cloth);
// A shoe is 100 units long and about 42 high.
void sneaker(Drawing& d, platform::Point at, double height, Cloth cloth, bool facingLeft);
void tote(Drawing& d, platform::Point at, double height, Cloth cloth);
void hat(Drawing& d, platform::Point at, double height, Cloth cloth);
void plant(Drawing& d, platform::Point foot, double height);

// A standing figure (its feet at `foot`), dressed in a top and trousers.
void figure(Drawing& d, platform::Point foot, double height, Cloth top, Cloth legs);
// A four-pointed sparkle.
void sparkle(Drawing& d, platform::Point centre, double radius, uint32_t rgb);

}  // namespace kelmora::art
