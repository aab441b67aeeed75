/*
 * Draws the help illustrations for the try-on workspace and its tools, for saved outfits, and for
 * sharing and the profile. The page number picks one function, which places one or two phones and,
 * on nearly all screens, starts with workspace to lay down the figure and its bars. Garments,
 * frames, tracks and knobs then go on top in the order of painting, with a scrim and panel last
 * where a popup is shown. Coordinates inside a phone are miniature units; the arrow joining two
 * phones is in page pixels. No state outlives a call.
 */
#include "app/art/Garments.h"
#include "app/art/Marks.h"
#include "app/art/Mini.h"
#include "app/art/Schematics.h"
#include "app/art/Style.h"

// Schematics of the try-on workspace, the favourites, sharing and the profile, in
// miniature units (Mini.h).
namespace kelmora::art {

namespace {

using platform::Point;
using platform::Rect;
using platform::TextAlign;

// Screen widths in page pixels for a lone phone and for each of a pair. SchematicsBrowse.cpp has
// its own copies in its unnamed namespace, so a change must be made in both to keep the pages
// alike.
constexpr double kOne = 220;
constexpr double kTwo = 176;
constexpr double kBar = 44;  // the try-on header and footer in miniature

const Cloth kLayerCloth{colour::kAccent, colour::kAccentDeep};
const Cloth kWarmCloth{colour::kWarm, colour::kWarmSoft};

// Centres for a pair of phones at a quarter and three quarters of the area's width, passed to
// phoneIn as the horizontal position.
double leftOfTwo(const Rect& a) {
  return a.x + a.width * 0.25;
}
double rightOfTwo(const Rect& a) {
  return a.x + a.width * 0.75;
}

// The try-on workspace with the user's photo: a figure before a plain wall.
void workspace(Drawing& s, bool withBars = true) {
  miniBackground(s, colour::kBack);
  // The wall fills the height between the two bars, and the darker floor starts at 360 and ends at
  // the footer's top edge. Without bars their two strips keep the plain background, so a caller
  // can paint its own there.
  s.rect({0, kBar, kMiniWidth, kMiniHeight - 2 * kBar}, 0xD9E0E5);
  s.rect({0, 360, kMiniWidth, kMiniHeight - kBar - 360}, 0xCBD4DA);
  // With its feet at 428 and a height of 360 the figure reaches up to 68, clear of the 44 high
  // header.
  figure(s, {160, 428}, 360, {colour::kGreyLight, colour::kGrey}, {colour::kGrey, colour::kText});
  if (!withBars) return;
  s.rect({0, 0, kMiniWidth, kBar}, colour::kWhite);
  s.rect({0, kBar - 1.5, kMiniWidth, 1.5}, colour::kHairline);
  s.icon(glyph::kBack, {20, kBar / 2}, 20, colour::kText);
  s.icon(glyph::kShare, {300, kBar / 2}, 20, colour::kText);
  s.text({.text = "Kelmora", .size = 16, .color = colour::kText}, {80, 0, 160, kBar});
  miniFooter(s, kBar);
  const char32_t icons[] = {glyph::kCamera, glyph::kClear, glyph::kFavourite};
  // Centres at 24, 68 and 112. The page about the camera button paints over the first one and
  // relies on that position.
  for (int i = 0; i < 3; ++i)
    s.icon(icons[i], {24.0 + i * 44, kMiniHeight - kBar / 2}, 20, colour::kText);
  s.icon(glyph::kTools, {296, kMiniHeight - kBar / 2}, 20, colour::kText);
}

// The tool bar, slid in at the right, with one tool lit.
void toolBar(Drawing& s, int lit) {
  // The order sets what the callers' index means: 1 is resize. The count of 10 is repeated in both
  // heights and in the loop, so a tool added or removed here changes those too.
  const char32_t tools[] = {glyph::kUndo,    glyph::kResize,    glyph::kDistort, glyph::kRotate,
                            glyph::kLayerUp, glyph::kLayerDown, glyph::kEraser,  glyph::kMagicWand,
                            glyph::kOpacity, glyph::kTrash};
  const double x = kMiniWidth - 48;
  s.roundRect({x, 0, 48, 45 + 10 * 36}, Corners{0, 0, 0, 10}, colour::kWhite);
  s.rect({x, 0, 1.5, 45 + 10 * 36}, colour::kHairline);
  for (int i = 0; i < 10; ++i) {
    // Icons are centred at 63, 99, 135 and so on: 45 units at the top, then half of a 36 unit
    // cell. The lit tile is 32 high, which leaves 2 units free above and below it in its cell. An
    // index outside 0 to 9 lights no tool.
    const Point c{x + 24, 45 + 18 + i * 36.0};
    if (i == lit) s.roundRect({x + 4, c.y - 16, 40, 32}, 7, colour::kAccent);
    symbol(s, tools[i], c, 18, i == lit ? colour::kWhite : colour::kText);
  }
}

// Centred on c, 34 by 22 lying or 22 by 34 standing. The radius of 11 is half the short side,
// which makes the ends round. A lit knob is solid accent and so goes without the outline.
void knob(Drawing& s, Point c, bool horizontal, bool lit = false) {
  const Rect r = horizontal ? Rect{c.x - 17, c.y - 11, 34, 22} : Rect{c.x - 11, c.y - 17, 22, 34};
  s.roundRect(r, 11, lit ? colour::kAccent : colour::kWhite);
  if (!lit) s.roundFrame(r, 11, 1.5, colour::kAccent);
}

void curvedArrow(Drawing& d, Point centre, double radius) {
  auto& g = d.shape();
  g.lineStyle(4, colour::kAccent);
  g.moveTo(centre.x - radius, centre.y);
  // Runs from the left of the centre over the top to the right. Control points 1.3 radii up lift
  // the middle of the curve to about 0.99 radius, so the arch looks close to a half circle.
  g.cubicCurveTo(centre.x - radius, centre.y - radius * 1.3, centre.x + radius,
                 centre.y - radius * 1.3, centre.x + radius, centre.y - radius * 0.15);
  const Point tip{centre.x + radius, centre.y + radius * 0.1};
  // The head points straight down and stays 18 wide and 13 high whatever the radius.
  const Point head[] = {tip, {tip.x - 9, tip.y - 13}, {tip.x + 9, tip.y - 13}};
  d.polygon(head, 3, colour::kAccent);
}

void tryon(Drawing& d, const Rect& area) {
  PhoneSlot p = phoneIn(d, area, kOne, area.x + area.width / 2);
  Drawing& s = p.screen;
  workspace(s);
  jacket(s, {160, 148}, 150, kLayerCloth);
  miniLayerFrame(s, {86, 138, 148, 166});
  // The camera button, pressed.
  const Point camera{24, kMiniHeight - kBar / 2};
  // Covers the plain camera icon that workspace has already drawn at this same point, then repeats
  // it in white.
  s.circle(camera, 19, colour::kAccent);
  s.icon(glyph::kCamera, camera, 20, colour::kWhite);
}

void moveResize(Drawing& d, const Rect& area) {
  PhoneSlot p = phoneIn(d, area, kOne, area.x + area.width / 2);
  Drawing& s = p.screen;
  workspace(s);
  tshirt(s, {136, 150}, 110, kWarmCloth);
  miniLayerFrame(s, {60, 142, 152, 122});
  for (Point tip : {Point{136, 112}, Point{136, 296}, Point{28, 203}, Point{244, 203}}) {
    // The arrows point away from the layer frame's centre at 136, 203 and start 55 percent of the
    // way to their tips. The upper one runs from about 153 to 112 and so crosses the frame's top
    // edge at 142; the other three cross their edges likewise.
    arrow(s, {136 + (tip.x - 136) * 0.55, 203 + (tip.y - 203) * 0.55}, tip, colour::kAccent);
  }
  // The resize panel: a vertical track up the left, a horizontal one along the bottom and
  // the lock in their corner.
  const double bottom = kMiniHeight - kBar - 20;
  // Ends 20 above the horizontal track's line, which leaves 6 units between it and the lock's disc
  // of radius 14. Track, knob and lock share the centre line x = 20.
  s.roundRect({18, 60, 4, bottom - 80}, 2, colour::kWhite);
  s.roundRect({44, bottom - 2, 210, 4}, 2, colour::kWhite);
  knob(s, {20, 150}, false);
  knob(s, {120, bottom}, true, true);
  s.circle({20, bottom}, 14, colour::kAccent);
  s.icon(glyph::kLock, {20, bottom}, 16, colour::kWhite);
  // Comes after workspace because the bar starts at the very top and must lie over the right end
  // of the header.
  toolBar(s, 1);
}

void rotateDistort(Drawing& d, const Rect& area) {
  PhoneSlot a = phoneIn(d, area, kTwo, leftOfTwo(area));
  Drawing& s = a.screen;
  workspace(s);
  // The group puts its origin at 160, 216 and turns about it. Unturned, the shirt's anchor would
  // be at 160, 140, so it swings round a point 76 units below that. The curved arrow is drawn on s
  // and stays upright.
  Drawing turned = s.group(160, 216, 1, 18);
  shirt(turned, {0, -76}, 150, kLayerCloth);
  curvedArrow(s, {160, 150}, 80);
  const double bottom = kMiniHeight - kBar - 22;
  s.roundRect({30, bottom - 2, 260, 4}, 2, colour::kWhite);
  knob(s, {210, bottom}, true, true);

  PhoneSlot b = phoneIn(d, area, kTwo, rightOfTwo(area));
  Drawing& f = b.screen;
  workspace(f, false);
  dress(f, {160, 130}, 230, kWarmCloth);
  // The envelope: four corners with their handles, its edges bent.
  const Point tl{70, 118}, tr{262, 100}, bl{58, 372}, br{256, 356};
  auto& edge = f.shape();
  edge.lineStyle(2, colour::kAccent);
  // The path goes top left, top right, bottom right, bottom left and back to its start, so each
  // edge begins where the last one ended and the outline closes.
  edge.moveTo(tl.x, tl.y);
  edge.cubicCurveTo(130, 80, 210, 140, tr.x, tr.y);
  edge.cubicCurveTo(300, 190, 230, 280, br.x, br.y);
  edge.cubicCurveTo(190, 400, 120, 330, bl.x, bl.y);
  edge.cubicCurveTo(20, 280, 100, 200, tl.x, tl.y);
  for (Point c : {tl, tr, bl, br}) f.rect({c.x - 9, c.y - 9, 18, 18}, colour::kAccent);
  // One control point of each edge, shown as a handle: top, right, bottom, left. The numbers
  // repeat those in the curves above, so a bent edge and its handle have to be moved together.
  for (Point h : {Point{130, 80}, Point{300, 190}, Point{120, 330}, Point{20, 280}}) {
    f.rect({h.x - 6, h.y - 6, 12, 12}, colour::kWhite);
    f.roundFrame({h.x - 6, h.y - 6, 12, 12}, 0, 1.5, colour::kAccent);
  }
  f.line(tl, {130, 80}, 1, colour::kAccent);
  f.line(tr, {300, 190}, 1, colour::kAccent);
  f.line(bl, {120, 330}, 1, colour::kAccent);
  f.line(tl, {20, 280}, 1, colour::kAccent);
}

void eraseWand(Drawing& d, const Rect& area) {
  PhoneSlot a = phoneIn(d, area, kTwo, leftOfTwo(area));
  Drawing& s = a.screen;
  workspace(s);
  dress(s, {160, 140}, 220, kWarmCloth);
  const Point disc{200, 250};
  s.circle(disc, 28, colour::kAccent, 0.2);
  s.ring(disc, 28, 2, colour::kAccent);
  // Points 60 below the disc's centre, so that the finger leaves the eraser's circle of radius 28
  // visible.
  finger(s, {disc.x, disc.y + 60}, 72);

  PhoneSlot b = phoneIn(d, area, kTwo, rightOfTwo(area));
  Drawing& f = b.screen;
  workspace(f);
  shirt(f, {160, 140}, 190, kLayerCloth);
  f.icon(glyph::kMagicWand, {204, 236}, 46, colour::kText);
  sparkle(f, {232, 204}, 10, colour::kWarm);
  const double bottom = kMiniHeight - kBar - 22;
  // The label ends 20 above the track's line and the knob reaches 11 above it, which keeps 9 units
  // between them. The nearly opaque white keeps the text readable over the picture.
  f.roundRect({40, bottom - 50, 240, 30}, 8, colour::kWhite, 0.85);
  f.text({.text = "Color Threshold: 10", .size = 13, .color = colour::kText},
         {40, bottom - 50, 240, 30});
  f.roundRect({30, bottom - 2, 260, 4}, 2, colour::kWhite);
  knob(f, {70, bottom}, true, true);
}

void favourites(Drawing& d, const Rect& area) {
  PhoneSlot a = phoneIn(d, area, kTwo, leftOfTwo(area));
  Drawing& s = a.screen;
  workspace(s);
  jacket(s, {160, 148}, 150, kLayerCloth);
  // Has to follow the workspace and the jacket to dim them both, and come before the panel, which
  // stays bright.
  miniScrim(s);
  const Rect panel{20, 150, 280, 170};
  s.roundRect(panel, 14, colour::kWhite);
  // The clip lets through just the top 5 units of a second, accent-coloured panel, so the strip
  // keeps the panel's rounded corners.
  Drawing strip = s.clipped({panel.x, panel.y, panel.width, 5});
  strip.roundRect(panel, 14, colour::kAccent);
  s.text({.text = "Enter favourite outfit name:", .size = 14, .color = colour::kText},
         {panel.x, panel.y + 14, panel.width, 26});
  const Rect name{panel.x + 26, panel.y + 52, panel.width - 52, 38};
  s.roundRect(name, 8, colour::kWhite);
  s.roundFrame(name, 8, 1.5, colour::kAccent);
  s.text({.text = "Friday evening", .size = 15, .color = colour::kText}, name);
  miniPill(s, {panel.x + 30, panel.bottom() - 50, 100, 30}, colour::kSurface, colour::kText,
           "Cancel");
  miniPill(s, {panel.right() - 130, panel.bottom() - 50, 100, 30}, colour::kSurface,
           colour::kAccent, "Done");

  PhoneSlot b = phoneIn(d, area, kTwo, rightOfTwo(area));
  Drawing& f = b.screen;
  // Leaves out the usual bars because this screen has its own, painted below. The jacket has the
  // same place and cloth as on the left, so both phones show one outfit.
  workspace(f, false);
  jacket(f, {160, 148}, 150, kLayerCloth);
  f.rect({0, 0, kMiniWidth, kBar}, colour::kWhite);
  f.icon(glyph::kBack, {20, kBar / 2}, 20, colour::kText);
  f.icon(glyph::kTrash, {160, kBar / 2}, 18, colour::kText);
  f.icon(glyph::kShare, {300, kBar / 2}, 20, colour::kText);
  miniFooter(f, kBar);
  f.icon(glyph::kPrevious, {22, kMiniHeight - kBar / 2}, 24, colour::kText);
  f.icon(glyph::kNext, {298, kMiniHeight - kBar / 2}, 24, colour::kText);
  // The same name as typed on the left phone; the two texts should change together. The box from
  // 60 to 260 stays between the arrow icons at 22 and 298.
  f.text({.text = "Friday evening", .size = 15, .color = colour::kText},
         {60, kMiniHeight - kBar, 200, kBar});
  f.circle({160, 250}, 34, colour::kWhite, 0.85);
  f.icon(glyph::kSwipe, {160, 250}, 40, colour::kAccent);
  arrow(d, {a.frame.right() + 6, a.frame.y + a.frame.height / 2},
        {b.frame.x - 6, a.frame.y + a.frame.height / 2}, colour::kAccent);
}

void shareProfile(Drawing& d, const Rect& area) {
  PhoneSlot a = phoneIn(d, area, kTwo, leftOfTwo(area));
  Drawing& s = a.screen;
  workspace(s);
  miniScrim(s);
  const Rect panel{14, 40, 292, 400};
  s.roundRect(panel, 14, colour::kWhite);
  s.roundRect({panel.x, panel.y, panel.width, 56}, Corners::top(14), colour::kSurface);
  const char32_t tabs[] = {glyph::kFacebook, glyph::kSpeech, glyph::kEmail};
  for (int i = 0; i < 3; ++i) {
    // Splits the panel into three equal parts and takes the middle of each: about 62.7, 160 and
    // 257.3.
    const double cx = panel.x + panel.width * (i + 0.5) / 3;
    // The tile starts 6 below the panel's top and is 50 high, so it ends exactly at the bottom of
    // the 56 high tab strip and merges with the white panel beneath.
    if (i == 0) s.roundRect({cx - 44, panel.y + 6, 88, 50}, Corners::top(8), colour::kWhite);
    s.icon(tabs[i], {cx, panel.y + 30}, 24, i == 0 ? colour::kAccent : colour::kGrey);
  }
  s.roundRect({panel.x + 16, panel.y + 72, 52, 52}, 6, colour::kSurfaceDeep);
  s.icon(glyph::kPerson, {panel.x + 42, panel.y + 100}, 40, colour::kGreyLight);
  miniText(s, {panel.x + 80, panel.y + 92, 100, 11}, colour::kGreyLight);
  s.text({.text = "Message:", .size = 13, .color = colour::kGreyLight, .align = TextAlign::Left},
         {panel.x + 16, panel.y + 136, 120, 20});
  const Rect message{panel.x + 16, panel.y + 160, panel.width - 32, 160};
  s.roundRect(message, 8, colour::kWhite);
  s.roundFrame(message, 8, 1.5, colour::kBorder);
  miniPill(s, {panel.x + 16, panel.bottom() - 50, 100, 32}, colour::kSurface, colour::kText,
           "Share");
  miniPill(s, {panel.right() - 116, panel.bottom() - 50, 100, 32}, colour::kSurface, colour::kText,
           "Cancel");

  PhoneSlot b = phoneIn(d, area, kTwo, rightOfTwo(area));
  Drawing& f = b.screen;
  miniBackground(f, colour::kBack);
  miniHeader(f);
  f.icon(glyph::kBack, {20, kMiniHeader / 2}, 20, colour::kText);
  f.text({.text = "Profile", .size = 18, .color = colour::kText}, {90, 0, 140, kMiniHeader});
  // Raised 6 units above the header's middle to make room for the small caption under it.
  f.icon(glyph::kLogout, {282, kMiniHeader / 2 - 6}, 18, colour::kText);
  f.text({.text = "Log out", .size = 10, .color = colour::kText}, {252, 30, 60, 14});
  f.roundRect({18, 70, 76, 76}, 8, colour::kSurfaceDeep);
  f.icon(glyph::kPerson, {56, 112}, 60, colour::kGreyLight);
  f.text({.text = "Anna", .size = 26, .color = colour::kText, .align = TextAlign::Left},
         {18, 160, 200, 40});
  const char* labels[] = {"Gender:", "Location:", "Email:"};
  for (int i = 0; i < 3; ++i) {
    const double y = 214 + i * 40.0;
    f.text({.text = labels[i], .size = 14, .color = colour::kText, .align = TextAlign::Left},
           {18, y, 90, 24});
    // The bars stand in for values and grow by 30 a row, 110, 140 and 170 wide, with 7 added to
    // the top to bring them level with the labels.
    miniText(f, {100, y + 7, 110 + i * 30.0, 10}, colour::kGreyLight);
  }
  miniPill(f, {90, 400, 140, 34}, colour::kSurface, colour::kText, "Save Profile");
}

}  // namespace

// Page 10 is the default, so any number outside 5 to 9, including the browse pages 0 to 4, draws
// the share and profile screens.
void tryonSchematic(Drawing& d, int page, const Rect& area) {
  switch (page) {
    case 5:
      tryon(d, area);
      break;
    case 6:
      moveResize(d, area);
      break;
    case 7:
      rotateDistort(d, area);
      break;
    case 8:
      eraseWand(d, area);
      break;
    case 9:
      favourites(d, area);
      break;
    default:
      shareProfile(d, area);
      break;
  }
}

}  // namespace kelmora::art
