/*
 * Builds the calendar text from the records the struct holds. text() groups the wear records by
 * day, looks up the names of the outfits and pieces they point to, and adds an event for each day
 * that still has a name to show. Properties and events are handed to their parent component as
 * they are added, so freeing the calendar at the end frees the whole tree.
 */
#include "app/model/CalendarExport.h"

#include <libical/ical.h>

#include <map>
#include <set>
#include <vector>

#include "app/model/CalendarDate.h"

namespace kelmora {

namespace {

icaltimetype dateOf(const CalendarDate& d) {
  icaltimetype t = icaltime_null_date();
  t.year = d.year;
  t.month = d.month;
  t.day = d.day;
  // Marks the value as a date without a time of day.
  t.is_date = 1;
  return t;
}

icaltimetype stampOf(const std::string& utc) {
  // "YYYY-MM-DDTHH:MM:SSZ"; anything else stamps the epoch.
  icaltimetype t = icaltime_from_timet_with_zone(0, 0, icaltimezone_get_utc_timezone());
  // Read into locals first, so that a text which stops halfway leaves the epoch stamp whole
  // instead of mixing the two.
  int y, mo, d, h, mi, s;
  if (std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &y, &mo, &d, &h, &mi, &s) == 6) {
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
  }
  return t;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : separator) + p;
  return out;
}

// An id without a row gives an empty name, which the category step in text() skips.
std::string nameIn(const ChoiceRecords& rows, const std::string& id) {
  for (const ChoiceRecord& r : rows)
    if (r.id == id) return r.name;
  return {};
}

}  // namespace

std::string wearDayUid(const std::string& userId, const std::string& isoDate) {
  std::string day;
  for (const char c : isoDate)
    if (c != '-') day += c;
  return "wear-" + userId + "-" + day + "@kelmora.app";
}

std::string DiaryExport::text() const {
  // The records by day, in date order.
  std::map<std::string, std::vector<const WearRecord*>> days;
  // Records with an unreadable date are dropped here, which is why the loop below may dereference
  // parse() unchecked. The zero-padded text sorts as the dates do, so the map's order is date
  // order.
  for (const WearRecord& r : records)
    if (CalendarDate::parse(r.date)) days[r.date].push_back(&r);

  icalcomponent* calendar = icalcomponent_new_vcalendar();
  icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar, icalproperty_new_prodid("-//Kelmora//Wear diary//EN"));
  icalcomponent_add_property(calendar, icalproperty_new_calscale("GREGORIAN"));
  const icaltimetype stamp = stampOf(writtenAt);
  for (const auto& [iso, worn] : days) {
    const CalendarDate day = *CalendarDate::parse(iso);
    std::vector<std::string> outfitNames, pieceNames;
    std::set<std::string> seen;
    std::vector<std::string> categories;
    // The set stops repeats, the vector keeps the order in which names first appear.
    auto category = [&](const std::string& name) {
      if (!name.empty() && seen.insert(name).second) categories.push_back(name);
    };
    for (const WearRecord* r : worn) {
      // A record with an outfit id counts as an outfit alone; its item id is not looked at. If the
      // outfit no longer exists, it adds nothing.
      if (!r->favId.empty()) {
        for (const FavoriteRecord& f : outfits)
          if (f.id == r->favId) outfitNames.push_back(f.name);
        continue;
      }
      for (const ItemRecord& p : pieces)
        if (p.id == r->itemId) {
          pieceNames.push_back(p.name);
          category(nameIn(occasions, p.occId));
          category(nameIn(seasons, p.seasonId));
        }
    }
    if (outfitNames.empty() && pieceNames.empty()) continue;  // only deleted things that day
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(wearDayUid(userId, iso).c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalproperty* start = icalproperty_new_dtstart(dateOf(day));
    icalproperty_add_parameter(start, icalparameter_new_value(ICAL_VALUE_DATE));
    icalcomponent_add_property(event, start);
    // The end date is exclusive: a day worn on 2026-12-31 ends on 2027-01-01.
    icalproperty* end = icalproperty_new_dtend(dateOf(day.plusDays(1)));
    icalproperty_add_parameter(end, icalparameter_new_value(ICAL_VALUE_DATE));
    icalcomponent_add_property(event, end);
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    const std::string summary =
        !outfitNames.empty() ? joined(outfitNames, ", ") : joined(pieceNames, ", ");
    icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    // With outfit "Office" and piece "Coat" on one day, the summary is "Office" and the
    // description "Coat"; with the outfit alone the description is "Outfit: Office".
    const std::string description =
        pieceNames.empty() ? "Outfit: " + joined(outfitNames, ", ") : joined(pieceNames, "\n");
    icalcomponent_add_property(event, icalproperty_new_description(description.c_str()));
    if (!categories.empty())
      icalcomponent_add_property(event,
                                 icalproperty_new_categories(joined(categories, ",").c_str()));
    icalcomponent_add_component(calendar, event);
  }
  // The _r variant returns a buffer the caller owns, so it is copied and then freed separately
  // from the calendar.
  char* text = icalcomponent_as_ical_string_r(calendar);
  std::string out = text ? text : "";
  free(text);
  icalcomponent_free(calendar);
  return out;
}

}  // namespace kelmora
