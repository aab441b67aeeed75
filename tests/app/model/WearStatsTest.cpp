/*
 * Checks the figures of WearStats::of against the same figures worked out a second, plainer way. A
 * seeded random diary goes to both sides: WearStats computes its lists and sums, while the test
 * rescans all records for each piece and sorts everything. The random diary only names pieces that
 * exist, so a second test sets up a few records by hand for a deleted piece, an outfit and the
 * last day that still counts as lately.
 */
#include "app/model/WearStats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace kelmora;

namespace {

// A wardrobe of 40 pieces (some priced, in two currencies) over 6 categories and 5 seasons,
// and 400 days of records drawn at random with a fixed seed, with duplicates left out as the
// Wear table leaves them out.
struct Diary {
  ItemRecords pieces;
  WearRecords records;
  CategoryRecords categories;
  ChoiceRecords seasons;
  CalendarDate today{2027, 1, 3};

  // The sequence of mt19937 is fixed by the C++ standard and the draws are reduced with %, so a
  // seed gives the same diary on every platform. Each draw moves the generator on: adding,
  // removing or reordering one changes everything drawn after it.
  explicit Diary(unsigned seed) {
    std::mt19937 rng(seed);
    for (int c = 1; c <= 6; ++c)
      categories.push_back({std::to_string(c), "Cat" + std::to_string(c)});
    for (int s = 1; s <= 5; ++s)
      seasons.push_back({std::to_string(s), "Season" + std::to_string(s), ""});
    for (int i = 1; i <= 40; ++i) {
      ItemRecord p;
      p.id = std::to_string(i);
      // Pieces 1 and 38 are both "Piece 99", 2 and 39 "Piece 98", 3 and 40 "Piece 97". Names
      // mostly run against the ids, so a list in id order does not pass for one in name order.
      p.name = "Piece " + std::to_string(100 - i % 37);  // some names shared
      p.catId = std::to_string(1 + rng() % 6);
      p.seasonId = std::to_string(1 + rng() % 5);
      if (rng() % 3 != 0) {
        p.price = std::to_string(rng() % 30000);
        p.currency = rng() % 4 == 0 ? "USD" : "EUR";
      }
      pieces.push_back(p);
    }
    // The key keeps outfits and pieces apart by the side of the slash: outfit 3 gives "3/" and
    // piece 3 gives "/3", so both can be recorded on one day.
    std::set<std::pair<std::string, std::string>> seen;
    int id = 0;
    for (int n = 0; n < 900; ++n) {
      // The cast has to come before the minus, since rng() is unsigned and its negation would wrap
      // to a huge number. The days run from today back to 399 days before, 2025-11-30.
      const CalendarDate day = today.plusDays(-static_cast<int>(rng() % 400));
      WearRecord r;
      r.date = day.iso();
      if (rng() % 5 == 0)
        r.favId = std::to_string(1 + rng() % 4);
      else
        r.itemId = std::to_string(1 + rng() % 30);  // pieces 31..40 are never worn
      // A duplicate is dropped before it takes an id, so ids stay consecutive and the diary may
      // hold fewer than 900 records.
      if (!seen.insert({r.date, r.favId + "/" + r.itemId}).second) continue;
      r.id = std::to_string(++id);
      records.push_back(r);
    }
  }
};

}  // namespace

// Every figure against a computation of its own: counts by counting records, the lists by
// sorting every piece, costs per wear in floating point rounded half up.
TEST(WearStats, EveryFigureEqualsAnIndependentComputation) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const Diary d(seed);
    const WearStats s = WearStats::of(d.pieces, d.records, d.categories, d.seasons, d.today);

    auto wearsOf = [&](const std::string& id) {
      return static_cast<int>(std::count_if(d.records.begin(), d.records.end(),
                                            [&](const WearRecord& r) { return r.itemId == id; }));
    };
    // ISO dates have a fixed width, so comparing them as text puts them in calendar order. A piece
    // never worn gives an empty string.
    auto lastOf = [&](const std::string& id) {
      std::string last;
      for (const WearRecord& r : d.records)
        if (r.itemId == id) last = std::max(last, r.date);
      return last;
    };
    int pieceWears = 0, outfitWears = 0;
    std::set<std::string> days;
    for (const WearRecord& r : d.records) {
      (r.favId.empty() ? pieceWears : outfitWears)++;
      // The set counts a day once however much was worn: two pieces and an outfit on one day add
      // three wears but one day.
      days.insert(r.date);
    }
    EXPECT_EQ(s.pieceWears, pieceWears);
    EXPECT_EQ(s.outfitWears, outfitWears);
    EXPECT_EQ(s.daysWorn, static_cast<int>(days.size()));

    // (wears, name, id) sorted: the most worn from the end, the least from the front.
    std::vector<std::tuple<int, std::string, std::string>> ranked;
    std::vector<std::string> never, notLately;
    // Counting today, the window is 90 days: for 2027-01-03 the cutoff is 2026-10-06. The
    // comparison below is strict, so a piece last worn on the cutoff itself still counts as worn
    // lately.
    const std::string cutoff = d.today.plusDays(-89).iso();
    for (const ItemRecord& p : d.pieces) {
      const int w = wearsOf(p.id);
      if (w == 0) never.push_back(p.name + "#" + p.id);
      if (w > 0) ranked.emplace_back(w, p.name, p.id);
      // A piece without wears goes into the never-worn list only; it is neither among the least
      // worn nor among those not worn lately.
      if (w > 0 && lastOf(p.id) < cutoff) notLately.push_back(p.name + "#" + p.id);
    }
    std::sort(never.begin(), never.end());
    std::sort(notLately.begin(), notLately.end());
    auto names = [](const std::vector<WearStats::Piece>& list) {
      std::vector<std::string> out;
      for (const auto& p : list) out.push_back(p.name + "#" + p.id);
      return out;
    };
    EXPECT_EQ(names(s.neverWorn), never);
    EXPECT_EQ(names(s.notLately), notLately);
    // This also checks the random data: each seed must have drawn every one of pieces 1 to 30 at
    // least once.
    EXPECT_EQ(never.size(), 10u) << "pieces 31 to 40";

    auto least = ranked;
    std::sort(least.begin(), least.end());
    auto most = ranked;
    // Only the wears are compared in reverse. Pieces with equal wears still go by name and then
    // id, ascending, so this is not simply the least-worn list read backwards.
    std::sort(most.begin(), most.end(), [](const auto& a, const auto& b) {
      return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : a < b;
    });
    ASSERT_EQ(s.mostWorn.size(), 5u);
    ASSERT_EQ(s.leastWorn.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(s.mostWorn[i].id, std::get<2>(most[i]));
      EXPECT_EQ(s.mostWorn[i].wears, std::get<0>(most[i]));
      EXPECT_EQ(s.leastWorn[i].id, std::get<2>(least[i]));
    }

    for (size_t c = 0; c < d.categories.size(); ++c) {
      int sum = 0;
      for (const ItemRecord& p : d.pieces)
        if (p.catId == d.categories[c].id) sum += wearsOf(p.id);
      EXPECT_EQ(s.byCategory[c], (WearStats::Share{d.categories[c].name, sum}));
    }
    // Every piece has one of the five seasons and every piece record names an existing piece, so
    // the season sums must add up to all piece wears.
    int seasonTotal = 0;
    for (size_t i = 0; i < d.seasons.size(); ++i) {
      int sum = 0;
      for (const ItemRecord& p : d.pieces)
        if (p.seasonId == d.seasons[i].id) sum += wearsOf(p.id);
      EXPECT_EQ(s.bySeason[i].wears, sum);
      seasonTotal += sum;
    }
    EXPECT_EQ(seasonTotal, pieceWears);

    std::map<std::string, long long> spent;
    std::vector<std::pair<long long, std::string>> costs;
    for (const ItemRecord& p : d.pieces) {
      if (p.price.empty()) continue;
      const long long price = std::stoll(p.price);
      spent[p.currency] += price;
      const int w = wearsOf(p.id);
      // A piece never worn costs its full price, which also avoids dividing by zero. llround takes
      // halves away from zero, so 1001 over 2 wears is 500.5 and becomes 501; the tiny addend
      // keeps a quotient that lands just under a half from rounding down.
      costs.emplace_back(w == 0 ? price : std::llround(static_cast<double>(price) / w + 1e-9),
                         p.name + "#" + p.id);
    }
    std::sort(costs.begin(), costs.end());
    ASSERT_EQ(s.bestValue.size(), 5u);
    // Only the costs are compared, not the ids, so the order among pieces of equal cost is left
    // open here.
    for (size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(s.bestValue[i].costPerWear, costs[i].first);
      EXPECT_EQ(s.worstValue[i].costPerWear, costs[costs.size() - 1 - i].first);
    }
    ASSERT_EQ(s.spent.size(), spent.size());
    for (const WearStats::Total& t : s.spent) EXPECT_EQ(t.spent, spent[t.currency]) << t.currency;
    // The diary has at most two currencies, so comparing front and back checks the whole order,
    // largest sum first.
    EXPECT_GE(s.spent.front().spent, s.spent.back().spent);
  }
}

// Outfit records count for no piece; a piece worn exactly 90 days before today counts as worn
// lately until the day after; a record of a deleted piece counts for nothing.
TEST(WearStats, TheEdgesOfTheCounts) {
  const CalendarDate today{2027, 3, 31};
  const ItemRecords pieces = {{"1", "Coat", "4", "", "", "4", "c.png", "1", "9000", "EUR"},
                              {"2", "Hat", "6", "", "", "1", "h.png", "1"}};
  // The first record lies on the cutoff: 89 days before 2027-03-31 is 2027-01-01. The second is an
  // outfit's, and the third names piece 77, which is not in the wardrobe.
  const WearRecords records = {{"1", today.plusDays(-89).iso(), "", "1", ""},
                               {"2", today.plusDays(-1).iso(), "3", "", ""},
                               {"3", today.iso(), "", "77", ""}};
  const WearStats s = WearStats::of(pieces, records, {{"4", "Outerwear"}}, {}, today);
  EXPECT_EQ(s.pieceWears, 1);
  EXPECT_EQ(s.outfitWears, 1);
  EXPECT_TRUE(s.notLately.empty());
  ASSERT_EQ(s.neverWorn.size(), 1u);
  EXPECT_EQ(s.neverWorn[0].name, "Hat");
  EXPECT_EQ(s.bestValue.at(0).costPerWear, 9000);
  // One day later the cutoff moves to 2027-01-02, past the coat's only wear, so the same records
  // now put it in the list.
  const WearStats later = WearStats::of(pieces, records, {}, {}, today.plusDays(1));
  ASSERT_EQ(later.notLately.size(), 1u);
  EXPECT_EQ(later.notLately[0].name, "Coat");
}
