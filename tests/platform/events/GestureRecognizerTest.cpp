#include "platform/events/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A finger track: "d ID X Y" (down), "m ID X Y" (move), "u ID" (lift), separated by ';'.
void play(GestureRecognizer& g, const std::string& track) {
  std::istringstream steps(track);
  std::string step;
  while (std::getline(steps, step, ';')) {
    std::istringstream in(step);
    char what = 0;
    FingerId id = 0;
    double x = 0, y = 0;
    in >> what >> id;
    if (what == 'u') {
      g.up(id);
      continue;
    }
    in >> x >> y;
    ASSERT_FALSE(in.fail()) << step;
    if (what == 'd') {
      g.down(id, {x, y});
    } else {
      ASSERT_EQ(what, 'm') << step;
      g.move(id, {x, y});
    }
  }
}

// Two fingers at angle `degrees` (clockwise from the x axis) and radius r about (cx, cy).
std::string pair(char what, double cx, double cy, double r, double degrees) {
  const double a = degrees * std::numbers::pi / 180;
  std::ostringstream out;
  out.precision(17);
  out << what << " 1 " << cx - r * std::cos(a) << " " << cy - r * std::sin(a) << ";" << what
      << " 2 " << cx + r * std::cos(a) << " " << cy + r * std::sin(a) << ";";
  return out.str();
}

// A turn from a1 to a2 degrees in steps of 10 degrees, radius r about (cx, cy).
std::string turn(double cx, double cy, double r, double a1, double a2) {
  std::string out;
  const int steps = static_cast<int>(std::ceil(std::fabs(a2 - a1) / 10));
  for (int i = 1; i <= steps; ++i) out += pair('m', cx, cy, r, a1 + (a2 - a1) * i / steps);
  return out;
}

struct Case {
  const char* name;
  std::string track;
  double dx, dy, scale, rotation;
  // Where the point (170, 100) ends up.
  Point probe;
};

}  // namespace

TEST(GestureRecognizer, TracksOfTwoFingersGiveTheirCentresMoveSpreadAndTurn) {
  const std::vector<Case> cases = {
      {"pure translation",
       "d 1 100 100; d 2 200 100; m 1 130 140; m 2 230 140",
       30,
       40,
       1,
       0,
       {200, 140}},
      {"pure pinch out to twice the spread",
       "d 1 100 100; d 2 200 100; m 1 50 100; m 2 250 100",
       0,
       0,
       2,
       0,
       {190, 100}},
      {"pinch in to half",
       "d 1 100 100; d 2 200 100; m 1 125 100; m 2 175 100",
       0,
       0,
       0.5,
       0,
       {160, 100}},
      {"pure twist a quarter turn clockwise",
       pair('d', 150, 100, 50, 0) + turn(150, 100, 50, 0, 90),
       0,
       0,
       1,
       90,
       {150, 120}},
      {"twist back past the start",
       pair('d', 150, 100, 50, 0) + turn(150, 100, 50, 0, -30),
       0,
       0,
       1,
       -30,
       {150 + 10 * std::sqrt(3.0), 90}},
      {"move, spread and turn at once",
       pair('d', 150, 100, 50, 0) + turn(150, 100, 50, 0, 30) + pair('m', 250, 150, 100, 30),
       100,
       50,
       2,
       30,
       {250 + 20 * std::sqrt(3.0), 170}},
      // The second finger lifts: the first alone moves the content; a finger that comes back
      // starts a new pair from where the transform stands.
      {"one finger lifting and coming back",
       "d 1 100 100; d 2 200 100; m 2 300 100; u 2; m 1 110 100; d 2 310 100; m 2 410 100",
       // spread x2 about (150,100), 10 pixels to the right, x1.5 about the new pair's centre
       110,
       0,
       3,
       0,
       {320, 100}},
      // The first finger lifts and the second goes on with a new one.
      {"the first finger lifting, a third taking its place",
       "d 1 100 100; d 2 200 100; u 1; d 3 0 100; m 3 -100 100",
       -25,
       0,
       1.5,
       0,
       {155, 100}},
      // The fingers swap places, passing each other: half a turn, no jump.
      {"fingers crossing",
       "d 1 100 95; d 2 200 105; m 1 150 85; m 2 150 115; m 1 200 105; m 2 100 95",
       0,
       0,
       1,
       180,
       {130, 100}},
      {"a third finger is ignored",
       "d 1 100 100; d 2 200 100; d 3 0 0; m 3 500 500",
       0,
       0,
       1,
       0,
       {170, 100}},
      {"moves of a finger that is not down are ignored",
       "d 1 100 100; d 2 200 100; m 7 0 0; u 7",
       0,
       0,
       1,
       0,
       {170, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GestureRecognizer g;
    play(g, c.track);
    ASSERT_TRUE(g.active());
    const GestureTransform& t = g.transform();
    EXPECT_NEAR(t.translation.x, c.dx, 1e-6);
    EXPECT_NEAR(t.translation.y, c.dy, 1e-6);
    EXPECT_NEAR(t.scale, c.scale, 1e-6);
    EXPECT_NEAR(t.rotation, c.rotation, 1e-6);
    const Point p = t.apply({170, 100});
    EXPECT_NEAR(p.x, c.probe.x, 1e-6);
    EXPECT_NEAR(p.y, c.probe.y, 1e-6);
  }
}

TEST(GestureRecognizer, BeginsWithTheSecondFingerAndEndsWithTheLast) {
  GestureRecognizer g;
  std::vector<std::string> heard;
  g.onGesture = [&](GestureRecognizer::Phase phase, const GestureTransform& t) {
    const char* names[] = {"began", "changed", "ended"};
    std::ostringstream line;
    line << names[static_cast<int>(phase)] << " " << t.scale;
    heard.push_back(line.str());
  };
  play(g, "d 1 100 100; m 1 120 100");
  EXPECT_TRUE(heard.empty()) << "one finger is no gesture";
  EXPECT_FALSE(g.active());
  play(g, "d 2 220 100; m 2 320 100; u 1; m 2 330 100; u 2");
  EXPECT_EQ(heard, (std::vector<std::string>{"began 1", "changed 2", "changed 2", "ended 2"}));
  EXPECT_FALSE(g.active());

  heard.clear();
  play(g, "d 1 0 0; d 2 10 0");
  g.reset();
  play(g, "u 1; u 2");
  EXPECT_EQ(heard, (std::vector<std::string>{"began 1"})) << "a reset gesture never ends";
}

TEST(GestureRecognizer, FingersTooCloseHoldScaleAndTurn) {
  GestureRecognizer g;
  // Down on one spot: the pair's line is measured once they are apart.
  play(g, "d 1 100 100; d 2 101 100; m 2 140 100; m 2 180 100");
  EXPECT_NEAR(g.transform().scale, 2, 1e-6);
  EXPECT_NEAR(g.transform().rotation, 0, 1e-6);
  // Pinched together: the spread is not trusted, only the centre moves.
  play(g, "m 2 102 100");
  EXPECT_NEAR(g.transform().scale, 2, 1e-6);
  EXPECT_NEAR(g.transform().rotation, 0, 1e-6);
  EXPECT_NEAR(g.transform().translation.x + g.transform().origin.x, 101, 1e-6);
}
