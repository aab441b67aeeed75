/*
 * Drives a stage without a display through a host whose time moves only when a test advances it.
 * Advancing runs the frame ticks that fall due, and those ticks carry delayed calls, tweens,
 * rendering and finished picture loads. The touch tests look objects up by name and tap or drag
 * them, with a TouchLog noting what was heard. The output tests read back a written PNG and the
 * text dump of the tree.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/display/Picture.h"
#include "platform/display/Shape.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"
#include "platform/tween/TweenEngine.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testing_support::TempDir;

namespace {

// The top byte of argb is alpha and red, green and blue follow, so 0xFF0000FF is opaque blue. The
// name is what touch lookups and dumps go by.
PicturePtr solid(int w, int h, uint32_t argb, const char* name) {
  auto p = Picture::create(PixelBuffer::create(w, h, true, argb));
  p->setName(name);
  return p;
}

// Records the touches a stage hears, as "begin 30,30" lines.
struct TouchLog {
  // The listeners keep a pointer to this log and are not removed, so the log must stay in place
  // for as long as the dispatcher may still send touches.
  explicit TouchLog(EventDispatcher& d) {
    for (const char* type : {TouchEvent::kBegin, TouchEvent::kMove, TouchEvent::kEnd}) {
      d.addEventListener(type, [this](Event& e) {
        // The cast is unchecked and relies on these three types being sent as TouchEvent objects.
        auto& t = static_cast<TouchEvent&>(e);
        const std::string kind = e.type() == TouchEvent::kBegin  ? "begin"
                                 : e.type() == TouchEvent::kMove ? "move"
                                                                 : "end";
        // Rounded to whole units so that positions between ticks compare as text: 16.67 becomes 17
        // and 8.33 becomes 8.
        lines.push_back(kind + " " + std::to_string(std::lround(t.stageX())) + "," +
                        std::to_string(std::lround(t.stageY())));
      });
    }
  }
  std::vector<std::string> lines;
};

}  // namespace

TEST(HeadlessHostTime, AdvanceRunsEveryTickThatFallsDue) {
  // A tick falls due every kFrameMs, about 16.67 ms. Steps of 10 and 10 reach 20 ms, past one
  // tick, so the clock reads 16.67 while the host reads 20. A lone 16 falls short. Steps of 50,
  // 450 and 500 give 3, 27 and 30 ticks, as many as a single 1000. Sixty separate frame steps must
  // also give 60, whatever rounding their sum picks up.
  struct Case {
    std::vector<double> steps;
    int ticks;
    double clockNow;  // the time of the last tick
  } cases[] = {
      {{1000}, 60, 1000},
      {{FrameClock::kFrameMs}, 1, FrameClock::kFrameMs},
      {{16}, 0, 0},
      {{10, 10}, 1, FrameClock::kFrameMs},
      {{100, 0, -5}, 6, 100},
      {std::vector<double>(60, FrameClock::kFrameMs), 60, 1000},
      {{50, 450, 500}, 60, 1000},
  };
  for (const Case& c : cases) {
    // A fresh host for each case, since time and the remainder towards the next tick carry over
    // between calls to advance.
    HeadlessHost host(20, 20);
    int ticks = 0;
    host.stage().clock().addFrameListener([&] { ++ticks; });
    double total = 0;
    for (double ms : c.steps) {
      host.advance(ms);
      // A negative step counts as zero: after 100, 0 and -5 the host's time is still 100.
      total += std::max(0.0, ms);
    }
    EXPECT_EQ(ticks, c.ticks) << "after " << total << " ms";
    EXPECT_DOUBLE_EQ(host.now(), total);
    EXPECT_NEAR(host.stage().clock().now(), c.clockNow, 1e-9) << "after " << total << " ms";
  }
}

TEST(HeadlessHostTime, DelayedCallsAndTweensFireAtTheirVirtualTime) {
  HeadlessHost host(200, 200);
  // Stays at -1 until the call fires, which no real clock time could be mistaken for.
  double firedAt = -1;
  host.stage().clock().delayedCall(100, [&] { firedAt = host.stage().clock().now(); });
  auto box = solid(10, 10, 0xFF000000, "box");
  host.stage().addChild(box);
  bool completed = false;
  TweenSpec vars;
  vars.to = {{TweenProp::X, 120}};
  vars.onComplete = [&] { completed = true; };
  // The duration is in seconds while the clock and advance use milliseconds, so 0.5 ends at 500
  // ms, on the 30th tick.
  host.stage().tweens().to(box, 0.5, vars);

  host.advance(99.9);
  EXPECT_EQ(firedAt, -1);
  // Brings the host to 100 ms, where the sixth tick falls due; the delayed call runs in that tick
  // and sees its time.
  host.advance(0.1);
  EXPECT_DOUBLE_EQ(firedAt, 100);

  host.advance(399);  // 499 ms: the tween's last step is due at 500
  EXPECT_FALSE(completed);
  // The latest tick by 499 ms is the 29th, at about 483.33 ms, so the box is under way but has not
  // arrived.
  EXPECT_GT(box->x(), 0);
  EXPECT_LT(box->x(), 120);
  host.advance(1);
  EXPECT_TRUE(completed);
  // Compared exactly: the last step has to land on the end value itself, not on an interpolation
  // close to it.
  EXPECT_EQ(box->x(), 120);
}

TEST(HeadlessHostTime, TicksThatChangeTheDisplayAreRendered) {
  HeadlessHost host(30, 30);
  host.stage().setBackgroundColor(0xFFFFFF);
  auto dot = solid(10, 10, 0xFF0000FF, "dot");
  // A frame listener adds the picture on the third tick; nothing but the ticks renders.
  int tick = 0;
  host.stage().clock().addFrameListener([&] {
    if (++tick == 3) host.stage().addChild(dot);
  });
  host.advance(2 * FrameClock::kFrameMs);
  ASSERT_EQ(host.renderer().frame()->width(), 30);
  // Two ticks have passed and the listener has added nothing yet, so the pixel shows the
  // background, given without alpha but rendered opaque.
  EXPECT_EQ(host.renderer().frame()->getPixel32(5, 5), 0xFFFFFFFFu);
  host.advance(FrameClock::kFrameMs);
  // The picture shows in the frame of the very tick that added it, so rendering has to come after
  // the frame listeners.
  EXPECT_EQ(host.renderer().frame()->getPixel32(5, 5), 0xFF0000FFu);
  // The tick's own render settles the change, leaving nothing outstanding for a later one.
  EXPECT_FALSE(host.stage().needsRedraw());
}

TEST(HeadlessHostTouch, FindsTheTopmostVisibleTouchableObjectOfAName) {
  HeadlessHost host(300, 300);
  Stage& stage = host.stage();
  auto shown = solid(40, 40, 0xFF00FF00, "btn");
  shown->setPosition(10, 10);
  auto hidden = solid(40, 40, 0xFF00FF00, "btn");
  hidden->setPosition(100, 100);
  hidden->setVisible(false);
  auto untouchable = solid(40, 40, 0xFF00FF00, "btn");
  untouchable->setPosition(200, 10);
  untouchable->setTakesTouches(false);
  auto panel = std::make_shared<Container>();
  panel->setName("panel");
  // Touches on anything inside go to the panel itself, so its "btn" child is no candidate under
  // its own name.
  panel->setChildrenTakeTouches(false);
  auto inPanel = solid(40, 40, 0xFF00FF00, "btn");
  inPanel->setPosition(10, 200);
  panel->addChild(inPanel);
  // The hidden, untouchable and panelled ones lie above the one that counts.
  stage.addChild(shown);
  stage.addChild(hidden);
  stage.addChild(untouchable);
  stage.addChild(panel);

  // The point returned is the object's centre in stage coordinates: 10 plus half of 40 on each
  // axis gives 30,30.
  ASSERT_EQ(host.findTouchable("btn"), (Point{30, 30}));
  // The panel itself is one target for everything on it.
  EXPECT_EQ(host.findTouchable("panel"), (Point{30, 220}));
  EXPECT_EQ(host.findTouchable("nothing"), std::nullopt);

  // The first log shows that the tap reached the button found by name; the second shows that its
  // namesake in the panel heard nothing.
  TouchLog shownLog(*shown), panelChildLog(*inPanel);
  EXPECT_TRUE(host.tap("btn"));
  EXPECT_EQ(shownLog.lines, (std::vector<std::string>{"begin 30,30", "end 30,30"}));
  EXPECT_FALSE(host.tap("nothing"));
  EXPECT_TRUE(panelChildLog.lines.empty());

  // Of two touchable objects with one name the one drawn last wins...
  auto upper = solid(20, 20, 0xFF00FF00, "btn");
  upper->setPosition(150, 150);
  stage.addChild(upper);
  EXPECT_EQ(host.findTouchable("btn"), (Point{160, 160}));
  // ...unless something else takes the touch at its centre.
  auto cover = solid(4, 4, 0xFF000000, "cover");
  cover->setPosition(158, 158);
  stage.addChild(cover);
  EXPECT_EQ(host.findTouchable("btn"), (Point{30, 30}));
  // A container whose own flag is off still passes touches to its children.
  auto passThrough = std::make_shared<Container>();
  passThrough->setName("group");
  passThrough->setTakesTouches(false);
  auto member = solid(10, 10, 0xFF000000, "member");
  member->setPosition(250, 250);
  passThrough->addChild(member);
  stage.addChild(passThrough);
  EXPECT_EQ(host.findTouchable("member"), (Point{255, 255}));
  // The group is found by its own name although its flag is off, because the touch at that point
  // lands on its child.
  EXPECT_EQ(host.findTouchable("group"), (Point{255, 255}));
}

TEST(HeadlessHostTouch, DragMovesOncePerTickBeforeEachTick) {
  HeadlessHost host(200, 200);
  TouchLog touches(host.stage());
  // Ticks go into the same list as the touches, so the comparison checks how the two interleave as
  // well as their number.
  host.stage().clock().addFrameListener([&] { touches.lines.push_back("tick"); });

  // In 100 ms six ticks fall due, and the k-th one is preceded by a move to k/6 of the way: the
  // second goes to 33.33,16.67, logged as 33,17. The sixth move is already at the end point, so
  // the release needs no extra move.
  host.drag(0, 0, 100, 50, 100);
  EXPECT_EQ(touches.lines,
            (std::vector<std::string>{"begin 0,0", "move 17,8", "tick", "move 33,17", "tick",
                                      "move 50,25", "tick", "move 67,33", "tick", "move 83,42",
                                      "tick", "move 100,50", "tick", "end 100,50"}));
  EXPECT_DOUBLE_EQ(host.now(), 100);
  EXPECT_FALSE(host.stage().pointerPressed());

  // Not ending on a tick: a last move to the end point comes before the release.
  touches.lines.clear();
  // The tick comes 16.67 ms into a drag of 20 ms, so the move before it is 5/6 of the way: 10 + 40
  // * 5/6 = 43.33.
  host.drag(10, 10, 50, 10, 20);  // from 100 ms to 120 ms: one tick, at 116.67 ms
  EXPECT_EQ(touches.lines, (std::vector<std::string>{"begin 10,10", "move 43,10", "tick",
                                                     "move 50,10", "end 50,10"}));
  EXPECT_DOUBLE_EQ(host.now(), 120);
}

TEST(HeadlessHostTouch, DraggedObjectFollowsThePointer) {
  HeadlessHost host(200, 200);
  auto knob = solid(20, 20, 0xFF000000, "knob");
  knob->setPosition(10, 10);
  host.stage().addChild(knob);
  // The rectangle has no height, which pins y to 0 and leaves x free from 0 to 100. The drag
  // starts inside the begin listener, while the pointer is at 15,15 and the knob at 10,10.
  knob->addEventListener(TouchEvent::kBegin, [&](Event&) { knob->startDrag(Rect{0, 0, 100, 0}); });
  host.drag(15, 15, 75, 90, 50);
  // With an offset of 5 the pointer's end at 75,90 would put the knob at 70,85; x is in range and
  // y is pulled back to 0.
  EXPECT_EQ(knob->x(), 70);  // the finger's offset kept, clamped to the rectangle's line
  EXPECT_EQ(knob->y(), 0);
}

TEST(HeadlessHostOutput, ScreenshotWritesAPngOfTheStage) {
  TempDir dir;
  HeadlessHost host(40, 30);
  host.stage().setBackgroundColor(0xFFFFFF);
  auto red = solid(10, 10, 0xFFFF0000, "red");
  red->setPosition(5, 5);
  host.stage().addChild(red);
  auto blue = Shape::create();
  blue->graphics().beginFill(0x0000FF);
  blue->graphics().drawRect(20, 10, 15, 15);
  host.stage().addChild(blue);

  // Nothing ticked yet: the screenshot renders the frame itself.
  ASSERT_TRUE(host.screenshot(dir / "shot.png"));
  EXPECT_EQ(dir.files(), (std::set<std::string>{"shot.png"}));
  cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "shot.png").c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 40);
  EXPECT_EQ(cairo_image_surface_get_height(png), 30);
  const auto* data = cairo_image_surface_get_data(png);
  const int stride = cairo_image_surface_get_stride(png);
  // Takes data by reference, so once data points to the second picture the same lambda reads that
  // one; the stride carries over because both pictures are equally wide. The mask drops the top
  // byte and leaves the colour.
  auto rgb = [&](int x, int y) {
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) & 0xFFFFFF;
  };
  EXPECT_EQ(rgb(0, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb(9, 9), 0xFF0000u);
  // The red square covers 5 up to but not including 15, so 15,15 is the first background pixel
  // past its corner.
  EXPECT_EQ(rgb(15, 15), 0xFFFFFFu);
  EXPECT_EQ(rgb(27, 17), 0x0000FFu);
  cairo_surface_destroy(png);

  // A later change shows in the next screenshot, which replaces the file.
  red->setX(25);
  ASSERT_TRUE(host.screenshot(dir / "shot.png"));
  png = cairo_image_surface_create_from_png((dir / "shot.png").c_str());
  data = cairo_image_surface_get_data(png);
  EXPECT_EQ(rgb(9, 9), 0xFFFFFFu);
  // Red now spans x 25 to 35 and y 5 to 15. Row 9 lies just above the blue square's top at 10, so
  // blue cannot hide it.
  EXPECT_EQ(rgb(29, 9), 0xFF0000u);
  cairo_surface_destroy(png);

  EXPECT_FALSE(host.screenshot(dir / "missing-folder" / "shot.png"));
  EXPECT_FALSE(host.screenshot(dir.path()));  // a folder cannot be replaced by a picture
  // The failed attempts leave nothing behind, not even a partial file, and the good picture is
  // still there.
  EXPECT_EQ(dir.files(), (std::set<std::string>{"shot.png"}));
}

TEST(HeadlessHostOutput, DumpListsTheVisibleTree) {
  HeadlessHost host(100, 80);
  Stage& stage = host.stage();
  auto panel = std::make_shared<Container>();
  panel->setName("panel");
  panel->setPosition(10, 20);
  panel->setAlpha(0.5);
  panel->setChildrenTakeTouches(false);
  auto face = solid(15, 10, 0xFF000000, "face");
  face->setPosition(1, 2);
  // Doubles the width only: 15x10 becomes 30x10 in the dump, and the position 1,2 inside the panel
  // at 10,20 becomes 11,22.
  face->setScaleX(2);
  panel->addChild(face);
  stage.addChild(panel);

  auto gone = std::make_shared<Container>();
  gone->setName("gone");
  // Hiding the container leaves out its child as well, although the child itself is visible.
  gone->setVisible(false);
  gone->addChild(solid(5, 5, 0xFF000000, "inside gone"));
  stage.addChild(gone);

  auto turned = solid(10, 10, 0xFF000000, "turned");
  // Turning a square of side 10 by 45 degrees about its top left corner spreads it from -7.07 to
  // 7.07 across and from 0 to 14.14 down.
  turned->setRotation(45);
  turned->setAlpha(1.0 / 3);
  stage.addChild(turned);

  auto dot = Shape::create();
  dot->setName("dot");
  dot->graphics().beginFill(0xFF0000);
  // Drawn around the shape's own origin, so at 50,50 with radius 5 its box starts at 45,45.
  dot->graphics().drawCircle(0, 0, 5);
  dot->setPosition(50, 50);
  dot->setTakesTouches(false);
  stage.addChild(dot);

  auto label = std::make_shared<TextField>();
  label->setName("label \"x\"");
  label->setMultiline(true);
  label->setSize(50, 20);
  label->setY(60);
  // Holds a quote, a backslash and a line break, each of which has to be escaped to keep the
  // object on one line of the dump.
  label->setText("say \"hi\"\\\n2");
  stage.addChild(label);

  // Boxes are in stage coordinates, and the panel's is that of its content, not its own position.
  // Alpha is each object's own value: the face says 1 although its panel is at 0.5. Touch does
  // take the parent into account, so the face says no. Numbers are rounded to two places.
  EXPECT_EQ(host.dump(),
            "Stage \"\" 0,0 100x80 alpha=1 touch=yes\n"
            "  Container \"panel\" 11,22 30x10 alpha=0.5 touch=yes\n"
            "    Picture \"face\" 11,22 30x10 alpha=1 touch=no\n"
            "  Picture \"turned\" -7.07,0 14.14x14.14 alpha=0.33 touch=yes\n"
            "  Shape \"dot\" 45,45 10x10 alpha=1 touch=no\n"
            "  TextField \"label \\\"x\\\"\" 0,60 50x20 alpha=1 touch=yes "
            "text=\"say \\\"hi\\\"\\\\\\n2\"\n");

  // A password field dumps what it shows, not what it holds.
  label->setDisplayAsPassword(true);
  label->setText("ab");
  const std::string dump = host.dump();
  // The label is the last object, so the last " text=" in the dump belongs to it. Two characters
  // give two bullets.
  EXPECT_EQ(dump.substr(dump.rfind(" text=")), " text=\"\u2022\u2022\"\n");
}

TEST(HeadlessHostTime, PictureLoadsArriveOnTheNextTickWhateverTheDecodeTakes) {
  testing_support::TempDir dir;
  // A picture large enough that its decode outlasts a frame on any machine.
  auto big = PixelBuffer::create(3000, 2000, false, 0xFF336699);
  cairo_surface_write_to_png(big->surface(), (dir.path() / "big.png").c_str());
  HeadlessHost host(100, 100);
  std::vector<int> widths;
  // A failed decode would be noted as -1, which keeps it apart from a callback that did not run at
  // all.
  loadPictureAsync(host.stage().clock(), dir.path() / "big.png", [&](DecodedImage img) {
    widths.push_back(img.ok() ? img.pixels->width() : -1);
  });
  EXPECT_TRUE(widths.empty());  // never inside the call
  // One virtual frame has to be enough, however long the decode takes in real time; otherwise
  // tests using loaded pictures would depend on the machine's speed.
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(widths, std::vector<int>{3000});
}
