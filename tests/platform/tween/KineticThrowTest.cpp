/*
 * Throws a value with a release velocity and checks where and when it comes to rest between two
 * limits. Most tests run the throw through the engine frame by frame and record the box's y after
 * each update; the last two call planThrow directly and sample the plan without a clock. The
 * duration follows from speed over resistance, clamped to bounds, and the distance from velocity,
 * duration and the initial slope of the ease. Values are rounded to whole pixels unless a test
 * turns that off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/tween/KineticThrow.h"
#include "platform/tween/TweenEngine.h"
#include "tests/platform/tween/FrameStepper.h"
#include "tests/support/Box.h"

using namespace platform;
using testing_support::Box;
using testing_support::FrameStepper;

namespace {

// The limits may come in either order; one case below passes them reversed.
ThrowSpec throwSpec(double velocity, double min, double max) {
  ThrowSpec vars;
  vars.velocity = velocity;
  vars.min = min;
  vars.max = max;
  return vars;
}

// The record of one throw. low and high need at least one recorded value, since they dereference
// the result of a search over the vector.
struct ThrowRun {
  std::vector<double> values;  // after every step
  int frames = 0;              // from release to the last step
  bool completed = false;
  double low() const { return *std::min_element(values.begin(), values.end()); }
  double high() const { return *std::max_element(values.begin(), values.end()); }
};

// Throws the y of a fresh box released at `start` and runs frames until it completes.
ThrowRun runThrow(FrameStepper& f, double start, ThrowSpec vars) {
  auto box = Box::make(10, 10);
  box->setY(start);
  ThrowRun run;
  const int first = f.frame;
  vars.onUpdate = [&] { run.values.push_back(box->y()); };
  // The frame count is taken inside the completion callback, so it is the length of the throw
  // itself, whatever the loop around it does.
  vars.onComplete = [&] {
    run.completed = true;
    run.frames = f.frame - first;
  };
  f.tweens().throwProp(box, std::move(vars));
  // The cap of 2000 frames, about 33 s, ends the loop even if a throw never completes; completed
  // then stays false.
  for (int i = 0; i < 2000 && !run.completed; ++i) f.step();
  return run;
}

}  // namespace

TEST(KineticThrow, RestsInsideTheLimitsForEveryKindOfRelease) {
  struct Case {
    const char* name;
    double start, velocity, min, max;
    double end;
    int frames;  // -1: not checked here
  };
  // Quintic out (slope 5) and resistance 500: T = clamp(|v| / 500, 0.3, 10), e = s + v T / 5.
  const Case cases[] = {
      {"inside", 100, 300, -1000, 1000, 136, 36},
      {"inside, limits reversed", 100, -300, 1000, -1000, 64, 36},
      {"beyond max", 0, 2000, 0, 200, 200, -1},
      {"beyond min", 0, -2000, -300, 0, -300, -1},
      {"outside above, at rest", 500, 0, 0, 200, 200, 18},
      {"outside below, thrown inwards", -100, 1000, 0, 200, 0, 30},
      {"outside below, thrown outwards", -100, -1000, 0, 200, 0, 120},
      {"zero velocity", 40, 0, 0, 200, 40, 18},
  };
  // Traced: 300 px/s from 100 gives T = 300 / 500 = 0.6 s, 36 frames, and rests at 100 + 300 * 0.6
  // / 5 = 136. Released at -100 with 1000 px/s inwards, the value stops at the near limit 0 after
  // 30 frames, which is 5 * 100 / 1000 = 0.5 s: the time a slope of 5 needs to cover 100 px from
  // that speed. Thrown outwards it takes the full 2 s.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameStepper f;
    const ThrowRun run = runThrow(f, c.start, throwSpec(c.velocity, c.min, c.max));
    ASSERT_TRUE(run.completed);
    EXPECT_EQ(run.values.back(), c.end);
    if (c.frames >= 0) {
      EXPECT_EQ(run.frames, c.frames);
    }
    EXPECT_GE(run.frames, 18);  // never shorter than minDuration
    for (double v : run.values) EXPECT_EQ(v, std::round(v));
  }
}

TEST(KineticThrow, ReleasedTowardsALimitItRunsPastItAndComesBackWithinTheTolerance) {
  for (double direction : {1.0, -1.0}) {
    SCOPED_TRACE(direction);
    FrameStepper f;
    // Unlimited, this would travel 2000 * 4 / 5 = 1600 px, far past the limit at 200, so it has to
    // run over and come back.
    ThrowSpec vars = throwSpec(2000 * direction, -200, 200);
    const ThrowRun run = runThrow(f, 0, vars);
    const double limit = 200 * direction;
    EXPECT_EQ(run.values.back(), limit);
    EXPECT_GT(std::fabs(direction > 0 ? run.high() : run.low()), 200);
    int framesBeyond = 0;
    // The comparison adds 0 or 1 per recorded frame, so the sum is the time beyond the limit
    // counted in frames.
    for (double v : run.values) framesBeyond += std::fabs(v) > 200;
    EXPECT_LE(framesBeyond, vars.overshootTolerance * 60);
    // The way back may add up to half the tolerance to the longest duration. The extra 1 allows
    // for the end falling between two frames.
    EXPECT_LE(run.frames, (vars.maxDuration + vars.overshootTolerance / 2) * 60 + 1);
  }
}

TEST(KineticThrow, WithoutToleranceItEasesToTheLimitWithoutPassingIt) {
  FrameStepper f;
  ThrowSpec vars = throwSpec(2000, 0, 200);
  vars.overshootTolerance = 0;
  const ThrowRun run = runThrow(f, 0, vars);
  EXPECT_EQ(run.high(), 200);
  EXPECT_EQ(run.values.back(), 200);
  EXPECT_EQ(run.frames, 240);  // T = 2000 / 500 s
}

TEST(KineticThrow, DurationStaysWithinItsBounds) {
  struct Case {
    double velocity;
    int frames;
  };
  // 1e6 / 500 = 2000 s is cut to 10 s, 600 frames. 10 / 500 = 0.02 s is raised to 0.3 s, 18
  // frames. 1500 / 500 = 3 s lies between the bounds and gives 180 frames.
  for (const Case c : {Case{1e6, 600}, Case{10, 18}, Case{-1e6, 600}, Case{1500, 180}}) {
    SCOPED_TRACE(c.velocity);
    FrameStepper f;
    const ThrowRun run = runThrow(f, 0, throwSpec(c.velocity, -1e9, 1e9));
    EXPECT_EQ(run.frames, c.frames);
  }
  FrameStepper f;
  ThrowSpec custom = throwSpec(100, -1e9, 1e9);
  // 100 / 500 = 0.2 s would be the natural duration, so the raised minimum of 1 s decides and
  // gives 60 frames.
  custom.minDuration = 1;
  EXPECT_EQ(runThrow(f, 0, custom).frames, 60);
}

TEST(KineticThrow, ItLeavesAtTheReleaseVelocity) {
  FrameStepper f;
  ThrowSpec vars = throwSpec(600, -1e6, 1e6);
  // With rounding on, the first steps would be whole pixels and could hide the difference in speed
  // between two frames.
  vars.roundPixels = false;
  const ThrowRun run = runThrow(f, 0, vars);
  // One frame at 600 px/s is 10 px; the curve has only just begun to slow down.
  EXPECT_NEAR(run.values.front(), 10, 0.5);
  // The throw starts at 0, so the first value is also the distance of the first frame. The second
  // frame has to cover less.
  EXPECT_GT(run.values.front(), run.values[1] - run.values[0]);
  const bool fractional = std::any_of(run.values.begin(), run.values.end(),
                                      [](double v) { return v != std::round(v); });
  EXPECT_TRUE(fractional);
}

TEST(KineticThrow, KillingAThrowRunsNoCompletion) {
  for (bool byTarget : {false, true}) {
    FrameStepper f;
    auto box = Box::make(10, 10);
    int completes = 0, updates = 0;
    ThrowSpec vars = throwSpec(1000, 0, 10000);
    vars.onUpdate = [&] { ++updates; };
    vars.onComplete = [&] { ++completes; };
    auto tw = f.tweens().throwProp(box, std::move(vars));
    // The throw lasts 1000 / 500 = 2 s, so after 5 frames it is still well under way, and the 200
    // frames after the kill would have been enough to finish it.
    f.step(5);
    const double y = box->y();
    EXPECT_GT(y, 0);
    EXPECT_GT(tw->duration(), 0.3);
    if (byTarget) {
      f.tweens().killTweensOf(box.get());
    } else {
      tw->kill();
    }
    f.step(200);
    EXPECT_EQ(box->y(), y);
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(f.tweens().isTweening(box.get()));
  }
}

TEST(KineticThrow, ATweenOfTheSamePropertyTakesOverAThrow) {
  FrameStepper f;
  auto box = Box::make(10, 10);
  int completes = 0;
  ThrowSpec vars = throwSpec(1000, 0, 10000);
  vars.onComplete = [&] { ++completes; };
  auto thrown = f.tweens().throwProp(box, std::move(vars));
  f.step(5);
  TweenSpec back;
  back.to = {{TweenProp::Y, 0}};
  // The throw counts as a tween of Y for overwriting, so this tween kills it on starting and the
  // throw's completion never runs.
  f.tweens().to(box, 0.2, std::move(back));
  f.step(30);
  EXPECT_TRUE(thrown->killed());
  EXPECT_EQ(box->y(), 0);
  EXPECT_EQ(completes, 0);
}

// Tries every combination of ease, start and velocity, with starts inside, outside and between
// whole pixels, and checks the properties a plan must have, not fixed numbers.
TEST(ThrowPlan, PlansKeepTheirPromises) {
  const Ease eases[] = {Ease::Linear, Ease::SineOut, Ease::QuadOut, Ease::StrongOut};
  const double starts[] = {-500, -10, 0, 37.5, 100, 150, 400};
  const double velocities[] = {-5000, -800, -1, 0, 3, 250, 2400, 90000};
  for (Ease ease : eases) {
    for (double s : starts) {
      for (double v : velocities) {
        ThrowSpec vars = throwSpec(v, 0, 150);
        vars.ease = ease;
        const ThrowPlan plan = planThrow(s, vars);
        SCOPED_TRACE(testing::Message()
                     << "ease " << static_cast<int>(ease) << " s " << s << " v " << v);
        EXPECT_GE(plan.end, 0);
        EXPECT_LE(plan.end, 150);
        EXPECT_EQ(plan.end, std::round(plan.end));
        EXPECT_GE(plan.duration(), vars.minDuration);
        EXPECT_LE(plan.duration(), vars.maxDuration + vars.overshootTolerance / 2 + 1e-9);
        // Rounding covers the start too: 37.5 shows as 38 at time 0.
        EXPECT_EQ(plan.valueAt(0), std::round(s));
        EXPECT_EQ(plan.valueAt(plan.duration()), plan.end);
        // Time spent beyond a limit, sampled, stays within the tolerance unless the value
        // started out there.
        if (s >= 0 && s <= 150) {
          int beyond = 0;
          const int samples = 1000;
          for (int i = 0; i <= samples; ++i) {
            const double x = plan.valueAt(plan.duration() * i / samples);
            // Half a pixel of margin keeps a value resting on the limit from counting as beyond
            // it.
            beyond += x < -0.5 || x > 150.5;
          }
          EXPECT_LE(plan.duration() * beyond / samples, vars.overshootTolerance + 1e-3);
        }
        // Released inside the limits, the motion starts at the release velocity, up to the
        // rounding of its resting value, both when the natural end is inside and when the
        // value runs past a limit and back.
        const double k = easeInitialSlope(ease);
        const double T = std::clamp(std::fabs(v) / vars.resistance, 0.3, 10.0);
        // Where the value would stop without limits. With s = 0, v = 250 and a slope of 2, T is
        // 0.5 s and the natural end is 250 * 0.5 / 2 = 62.5, inside.
        const double natural = s + v * T / k;
        const bool naturalInside = natural >= 0 && natural <= 150;
        if (s >= 0 && s <= 150 && (naturalInside || plan.backSeconds > 0)) {
          const double h = 1e-7;
          ThrowPlan exact = plan;
          // Rounding has to be off in this copy, because over 1e-7 s a rounded value does not move
          // and the measured speed would be 0.
          exact.roundPixels = false;
          // Rounding the resting value shifts it by up to half a pixel, which changes the starting
          // speed by up to 0.5 * k / T. In the example above that is 0.5 * 2 / 0.5 = 2 px/s.
          const double slack = naturalInside ? 0.5 * k / plan.outSeconds : 0;
          EXPECT_NEAR((exact.valueAt(h) - exact.valueAt(0)) / h, v,
                      std::fabs(v) * 1e-3 + slack + 1e-6);
        }
      }
    }
  }
}

TEST(ThrowPlan, RestsOnAWholeNumberInsideFractionalLimits) {
  ThrowSpec vars = throwSpec(0, 0.4, 10.6);
  EXPECT_EQ(planThrow(10.55, vars).end, 10);
  EXPECT_EQ(planThrow(0.45, vars).end, 1);
  EXPECT_EQ(planThrow(20, vars).end, 10);
  vars.roundPixels = false;
  EXPECT_EQ(planThrow(20, vars).end, 10.6);
  ThrowSpec narrow = throwSpec(0, 0.2, 0.7);
  EXPECT_EQ(planThrow(5, narrow).end, 0.7);  // no whole number between the limits
}
