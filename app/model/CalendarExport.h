#pragma once

#include <filesystem>
#include <string>

#include "app/model/Records.h"

namespace kelmora {

// The wear diary as an iCalendar file (RFC 5545, written with libical) that opens in any
// calendar: one all-day event a day worn (DTSTART;VALUE=DATE and DTEND the day after),
// transparent (it takes no time in the calendar), its SUMMARY the outfits' names or else the
// pieces', its DESCRIPTION the pieces one a line, its CATEGORIES the pieces' occasions and
// seasons, and a UID of the user and the day that stays the same at every export, so that a
// calendar importing the file again updates its events instead of doubling them.
struct DiaryExport {
  std::string userId;
  WearRecords records;
  ItemRecords pieces;
  FavoriteRecords outfits;
  ChoiceRecords occasions;
  ChoiceRecords seasons;
  // DTSTAMP of every event: when the file is written, UTC ("2027-01-03T10:30:00Z").
  std::string writtenAt;

  // The file's text.
  std::string text() const;
};

// The UID of a user's day: "wear-" + user + "-" + YYYYMMDD + "@kelmora.app".
std::string wearDayUid(const std::string& userId, const std::string& isoDate);

}  // namespace kelmora
