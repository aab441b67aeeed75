#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/apputils/Liveness.h"

using kelmora::Liveness;

// Callbacks queued by an owner, as a service or the clock would call them later.
TEST(LivenessTest, RenewingOrDroppingTheOwnerCancelsEarlierCallbacks) {
  auto owner = std::make_unique<Liveness>();
  std::vector<int> ran;
  std::vector<std::function<void()>> later;
  auto queue = [&](int n) {
    later.push_back([&ran, n, token = owner->token()] {
      if (token) ran.push_back(n);
    });
  };
  queue(1);
  queue(2);
  owner->renew();
  queue(3);
  for (auto& f : later) f();
  EXPECT_EQ(ran, std::vector<int>{3});

  ran.clear();
  owner.reset();
  for (auto& f : later) f();
  EXPECT_TRUE(ran.empty());
  EXPECT_FALSE(Liveness::Token{}.alive());
}
