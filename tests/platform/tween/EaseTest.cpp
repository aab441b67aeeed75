/*
 * Checks the easing curves, which map progress from 0 to 1 onto a value from 0 to 1, together with
 * their slope at the start and their inverse. The throw code relies on that slope to leave at the
 * release velocity, so slope and curve are compared with each other as well as with known numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/Ease.h"

using namespace platform;

namespace {
// The order matters: the slope test pairs these entries by index with its list of expected values.
constexpr Ease kAll[] = {Ease::Linear, Ease::SineOut, Ease::QuadOut, Ease::StrongOut,
                         Ease::Default};
}

TEST(Ease, EveryCurveIsExactAtTheEndsAndClampsOutside) {
  for (Ease e : kAll) {
    SCOPED_TRACE(static_cast<int>(e));
    EXPECT_EQ(applyEase(e, 0), 0.0);
    EXPECT_EQ(applyEase(e, 1), 1.0);
    EXPECT_EQ(applyEase(e, -0.5), 0.0);
    EXPECT_EQ(applyEase(e, 1.5), 1.0);
    EXPECT_EQ(applyEase(e, std::nan("")), 0.0);
    double last = 0;
    for (int i = 1; i <= 100; ++i) {
      const double v = applyEase(e, i / 100.0);
      // Strictly rising values are also what makes the inverse unique.
      EXPECT_GT(v, last) << "at " << i;
      last = v;
    }
  }
}

TEST(Ease, CurveShapes) {
  struct Case {
    Ease e;
    double t;
    double expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.25, 0.25},
      {Ease::Linear, 0.5, 0.5},
      {Ease::SineOut, 0.5, std::sqrt(0.5)},
      {Ease::SineOut, 1.0 / 3, 0.5},
      {Ease::QuadOut, 0.5, 0.75},
      {Ease::QuadOut, 0.25, 0.4375},
      {Ease::Default, 0.5, 0.75},
      {Ease::StrongOut, 0.5, 1 - 1.0 / 32},
      {Ease::StrongOut, 0.1, 1 - std::pow(0.9, 5)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(applyEase(c.e, c.t), c.expected, 1e-12)
        << "ease " << static_cast<int>(c.e) << " at " << c.t;
  }
}

TEST(Ease, InitialSlopeMatchesTheCurve) {
  // Derivatives at 0: the sine curve sin(t * pi / 2) gives pi / 2, 1 - (1 - t)^2 gives 2, and 1 -
  // (1 - t)^5 gives 5.
  const double expected[] = {1, M_PI / 2, 2, 5, 2};
  for (int i = 0; i < 5; ++i) {
    const Ease e = kAll[i];
    EXPECT_NEAR(easeInitialSlope(e), expected[i], 1e-12);
    const double h = 1e-7;
    // The step is small enough for the curvature to vanish in the tolerance: for the quintic the
    // quotient is off by about 10 * h = 1e-6.
    EXPECT_NEAR(applyEase(e, h) / h, easeInitialSlope(e), 1e-5);
  }
}

TEST(Ease, InverseUndoesTheCurve) {
  for (Ease e : kAll) {
    for (double y : {0.0, 0.01, 0.3, 0.5, 0.77, 0.999, 1.0}) {
      EXPECT_NEAR(applyEase(e, inverseEase(e, y)), y, 1e-12)
          << "ease " << static_cast<int>(e) << " y " << y;
    }
  }
}
