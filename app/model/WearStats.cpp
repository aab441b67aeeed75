/*
 * Works out the wear figures in one pass over the records, then sorts and cuts copies of the
 * results. `all` holds one Piece for each entry of `pieces`, at the same position, and the record
 * loop raises its wears and last date; everything below that loop reads those counts, so it has to
 * run first. Nothing is kept between calls, and today's date comes from the caller.
 */
#include "app/model/WearStats.h"

#include <algorithm>
#include <map>
#include <set>

namespace kelmora {

namespace {

// Accepts plain digits only: "1250" gives 1250, while "", "-5" and "12.50" give nullopt, which
// leaves the piece out of the cost figures. At most 15 digits keep the sum well inside 64 bits.
std::optional<std::int64_t> minorUnits(const std::string& text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The id settles equal names, so the order never depends on the input's. Ids compare as text: "10"
// comes before "9".
bool byName(const WearStats::Piece& a, const WearStats::Piece& b) {
  return a.name != b.name ? a.name < b.name : a.id < b.id;
}

}  // namespace

WearStats WearStats::of(const ItemRecords& pieces, const WearRecords& records,
                        const CategoryRecords& categories, const ChoiceRecords& seasons,
                        const CalendarDate& today) {
  WearStats s;
  std::map<std::string, size_t> index;
  std::vector<Piece> all;
  all.reserve(pieces.size());
  for (const ItemRecord& p : pieces) {
    index[p.id] = all.size();
    all.push_back({p.id, p.name, 0, std::nullopt, minorUnits(p.price), p.currency});
  }
  std::set<std::string> days;
  for (const WearRecord& r : records) {
    // Done before any skip, so days with only outfits or since deleted pieces count too.
    days.insert(r.date);
    if (!r.favId.empty()) {
      ++s.outfitWears;
      continue;
    }
    const auto it = index.find(r.itemId);
    if (it == index.end()) continue;  // a piece deleted since
    ++s.pieceWears;
    Piece& p = all[it->second];
    ++p.wears;
    const std::optional<CalendarDate> d = CalendarDate::parse(r.date);
    if (d && (!p.lastWorn || *d > *p.lastWorn)) p.lastWorn = d;
  }
  s.daysWorn = static_cast<int>(days.size());

  std::vector<Piece> worn;
  for (const Piece& p : all) (p.wears > 0 ? worn : s.neverWorn).push_back(p);
  std::sort(s.neverWorn.begin(), s.neverWorn.end(), byName);
  // With today as day 1000 the limit is 911: last worn on 911 is still lately, on 910 it is not.
  const std::int64_t lately = today.dayNumber() - (kLatelyDays - 1);
  for (const Piece& p : worn)
    if (p.lastWorn && p.lastWorn->dayNumber() < lately) s.notLately.push_back(p);
  std::sort(s.notLately.begin(), s.notLately.end(), byName);

  s.mostWorn = worn;
  std::sort(s.mostWorn.begin(), s.mostWorn.end(), [](const Piece& a, const Piece& b) {
    return a.wears != b.wears ? a.wears > b.wears : byName(a, b);
  });
  if (s.mostWorn.size() > static_cast<size_t>(kListed)) s.mostWorn.resize(kListed);
  s.leastWorn = worn;
  std::sort(s.leastWorn.begin(), s.leastWorn.end(), [](const Piece& a, const Piece& b) {
    return a.wears != b.wears ? a.wears < b.wears : byName(a, b);
  });
  if (s.leastWorn.size() > static_cast<size_t>(kListed)) s.leastWorn.resize(kListed);

  for (const CategoryRecord& c : categories) {
    Share share{c.name, 0};
    for (size_t i = 0; i < pieces.size(); ++i)
      if (pieces[i].catId == c.id) share.wears += all[i].wears;
    s.byCategory.push_back(share);
  }
  for (const ChoiceRecord& season : seasons) {
    Share share{season.name, 0};
    for (size_t i = 0; i < pieces.size(); ++i)
      if (pieces[i].seasonId == season.id) share.wears += all[i].wears;
    s.bySeason.push_back(share);
  }

  std::vector<Value> values;
  std::map<std::string, std::int64_t> totals;
  for (const Piece& p : all) {
    if (!p.price) continue;
    totals[p.currency] += *p.price;
    // Adding half the divisor rounds to the nearest: 1000 over 6 wears is 1003 / 6 = 167, where
    // plain division gives 166.
    const std::int64_t cost = p.wears > 0 ? (*p.price + p.wears / 2) / p.wears : *p.price;
    values.push_back({p.id, p.name, *p.price, p.currency, p.wears, cost});
  }
  auto nameOrder = [](const Value& a, const Value& b) {
    return a.name != b.name ? a.name < b.name : a.id < b.id;
  };
  s.bestValue = values;
  std::sort(s.bestValue.begin(), s.bestValue.end(), [&](const Value& a, const Value& b) {
    return a.costPerWear != b.costPerWear ? a.costPerWear < b.costPerWear : nameOrder(a, b);
  });
  if (s.bestValue.size() > static_cast<size_t>(kListed)) s.bestValue.resize(kListed);
  s.worstValue = values;
  std::sort(s.worstValue.begin(), s.worstValue.end(), [&](const Value& a, const Value& b) {
    return a.costPerWear != b.costPerWear ? a.costPerWear > b.costPerWear : nameOrder(a, b);
  });
  if (s.worstValue.size() > static_cast<size_t>(kListed)) s.worstValue.resize(kListed);
  for (const auto& [currency, spent] : totals) s.spent.push_back({currency, spent});
  // The map yields currencies in alphabetical order, and the stable sort keeps that order for
  // equal totals.
  std::stable_sort(s.spent.begin(), s.spent.end(),
                   [](const Total& a, const Total& b) { return a.spent > b.spent; });
  return s;
}

}  // namespace kelmora
