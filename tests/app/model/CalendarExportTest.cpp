#include "app/model/CalendarExport.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Model.h"
#include "tests/support/ModelHarness.h"

using namespace kelmora;

namespace {

// One event as libical reads it back.
struct Event {
  std::string uid, start, end, summary, description, categories, transp;
};

std::vector<Event> readBack(const std::string& text) {
  std::vector<Event> out;
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  EXPECT_NE(calendar, nullptr);
  if (!calendar) return out;
  EXPECT_EQ(icalcomponent_isa(calendar), ICAL_VCALENDAR_COMPONENT);
  for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
       e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    Event ev;
    ev.uid = icalcomponent_get_uid(e);
    const icaltimetype start = icalcomponent_get_dtstart(e);
    EXPECT_TRUE(start.is_date) << ev.uid << ": an all-day event";
    ev.start = icaltime_as_ical_string(start);
    ev.end = icaltime_as_ical_string(icalcomponent_get_dtend(e));
    ev.summary = icalcomponent_get_summary(e);
    ev.description = icalcomponent_get_description(e) ? icalcomponent_get_description(e) : "";
    std::string cats;
    for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(e, ICAL_CATEGORIES_PROPERTY))
      cats += (cats.empty() ? "" : ",") + std::string(icalproperty_get_categories(p));
    ev.categories = cats;
    icalproperty* transp = icalcomponent_get_first_property(e, ICAL_TRANSP_PROPERTY);
    ev.transp = transp ? icalproperty_get_value_as_string(transp) : "";
    out.push_back(ev);
  }
  icalcomponent_free(calendar);
  return out;
}

DiaryExport diary() {
  DiaryExport d;
  d.userId = "7";
  d.pieces = {{"1", "Linen shirt", "1", "2", "1", "2", "s.png", "7"},
              {"2", "Jeans; blue, long", "2", "9", "2", "5", "j.png", "7"}};
  d.outfits = {{"4", "Monday", false, "m.jpg"}};
  d.occasions = {{"1", "Casual", ""}, {"2", "Work", ""}};
  d.seasons = {{"2", "Summer", ""}, {"5", "All Year", ""}};
  d.records = {{"1", "2026-12-31", "", "1", ""},
               {"2", "2027-01-02", "", "1", ""},
               {"3", "2027-01-02", "", "2", ""},
               {"4", "2027-01-02", "4", "", ""},
               {"5", "2027-01-03", "4", "", ""},
               {"6", "2027-01-04", "", "99", ""}};  // a piece deleted since
  d.writtenAt = "2027-01-05T08:00:00Z";
  return d;
}

}  // namespace

// One transparent all-day event a day worn, in date order: the outfit's name as its summary
// when one was worn, else the pieces'; the pieces one a line; their occasions and seasons as
// categories; texts with commas and semicolons read back whole; a day of nothing left is no
// event.
TEST(CalendarExport, OneAllDayEventADayWornReadsBackWithItsTexts) {
  const std::vector<Event> events = readBack(diary().text());
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].start, "20261231");
  EXPECT_EQ(events[0].end, "20270101");
  EXPECT_EQ(events[0].summary, "Linen shirt");
  EXPECT_EQ(events[0].categories, "Casual,Summer");
  EXPECT_EQ(events[1].start, "20270102");
  EXPECT_EQ(events[1].summary, "Monday");
  EXPECT_EQ(events[1].description, "Linen shirt\nJeans; blue, long");
  EXPECT_EQ(events[1].categories, "Casual,Summer,Work,All Year");
  EXPECT_EQ(events[2].summary, "Monday");
  EXPECT_EQ(events[2].description, "Outfit: Monday");
  for (const Event& e : events) {
    EXPECT_EQ(e.transp, "TRANSPARENT");
    EXPECT_EQ(e.uid, wearDayUid("7", e.start.substr(0, 4) + "-" + e.start.substr(4, 2) + "-" +
                                         e.start.substr(6, 2)));
  }
}

// The same day keeps its UID from one export to the next, also when its records change.
TEST(CalendarExport, ADaysUidIsStableAcrossExports) {
  DiaryExport later = diary();
  later.records.push_back({"7", "2027-01-02", "", "2", ""});
  later.writtenAt = "2027-02-01T09:00:00Z";
  const std::vector<Event> first = readBack(diary().text());
  const std::vector<Event> second = readBack(later.text());
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].uid, second[i].uid);
  EXPECT_EQ(first[0].uid, "wear-7-20261231@kelmora.app");
}

// Model's export writes the user's diary whole to the file chosen; a folder that is not
// there is told and leaves nothing.
TEST(CalendarExport, TheModelWritesTheUsersDiaryOrSaysWhyNot) {
  testing_support::ModelHarness h;
  h.startUp();
  ASSERT_TRUE(h.model.registerUser("ann", "pw"));
  ASSERT_TRUE(h.model.firstLoadUser());
  h.model.loadFavorites();
  platform::db::Database db(h.docs / ".kelmora" / "kelmora.db");
  ASSERT_TRUE(db.run("INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId) "
                     "VALUES ('Coat', 4, 23, 2, 4, 'c.png', 1)")
                  .ok());
  ASSERT_TRUE(h.model.markWorn({2027, 1, 3}, std::nullopt, {"1"}));
  const std::filesystem::path file = h.docs / "diary.ics";
  ASSERT_TRUE(h.model.exportDiary(file));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<Event> events = readBack(text.str());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].summary, "Coat");
  EXPECT_EQ(events[0].start, "20270103");
  EXPECT_EQ(events[0].categories, "Work,Winter");

  EXPECT_FALSE(h.model.exportDiary(h.docs / "missing" / "diary.ics"));
  ASSERT_FALSE(h.shell.notices.empty());
  EXPECT_EQ(h.shell.notices.back().rfind("Not exported: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(h.docs / "missing"));
}
