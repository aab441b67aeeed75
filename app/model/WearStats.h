#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/CalendarDate.h"
#include "app/model/Records.h"

namespace kelmora {

// The figures of the statistics screen, all from a user's pieces and wear records. A wear of
// a piece is one record of it (a piece counts once a day); an outfit's records count for the
// outfit alone.
struct WearStats {
  struct Piece {
    std::string id;
    std::string name;
    int wears = 0;
    std::optional<CalendarDate> lastWorn;
    std::optional<std::int64_t> price;  // minor units
    std::string currency;
    bool operator==(const Piece&) const = default;
  };
  struct Share {
    std::string name;
    int wears = 0;
    bool operator==(const Share&) const = default;
  };
  struct Value {
    std::string id;
    std::string name;
    std::int64_t price = 0;  // minor units
    std::string currency;
    int wears = 0;
    // Minor units a wear, rounded to the nearest; the price itself while never worn.
    std::int64_t costPerWear = 0;
    bool operator==(const Value&) const = default;
  };
  struct Total {
    std::string currency;
    std::int64_t spent = 0;
    bool operator==(const Total&) const = default;
  };

  static constexpr int kListed = 5;
  static constexpr int kLatelyDays = 90;

  int pieceWears = 0;   // records of pieces
  int outfitWears = 0;  // records of outfits
  int daysWorn = 0;     // days with any record
  // The most worn pieces, most first; the least worn of those worn at least once, least
  // first; ties by name, then id. At most kListed each.
  std::vector<Piece> mostWorn;
  std::vector<Piece> leastWorn;
  // Every piece never worn, and every piece worn but not within the kLatelyDays days up to
  // today (today included), by name.
  std::vector<Piece> neverWorn;
  std::vector<Piece> notLately;
  // Wears of pieces by category and by season, in the order of the lists given; those
  // without wears included.
  std::vector<Share> byCategory;
  std::vector<Share> bySeason;
  // Cost per wear of the priced pieces: the best (lowest) first, the worst (highest) first;
  // at most kListed each, ties by name.
  std::vector<Value> bestValue;
  std::vector<Value> worstValue;
  // What the priced pieces cost, a total per currency, the largest first.
  std::vector<Total> spent;

  static WearStats of(const ItemRecords& pieces, const WearRecords& records,
                      const CategoryRecords& categories, const ChoiceRecords& seasons,
                      const CalendarDate& today);
};

}  // namespace kelmora
