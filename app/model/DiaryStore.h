#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/CalendarDate.h"
#include "app/model/Records.h"
#include "app/model/Statements.h"

namespace kelmora {

// The wear diary's statements over the Wear table: what a user wore on which calendar day.
// Ids are taken only as row ids (isRowId); every value is bound.
class DiaryStore {
 public:
  explicit DiaryStore(Statements& statements);

  // Writes in one statement that `userId` wore, on `date`, the outfit `favId` (when given)
  // and each of `itemIds`, written at `writtenAt`. A piece or outfit already recorded that
  // day keeps its record: it counts once. False when the statement failed (nothing written)
  // or an id is not a row id.
  bool record(const std::string& userId, const CalendarDate& date,
              const std::optional<std::string>& favId, const std::vector<std::string>& itemIds,
              const std::string& writtenAt);
  // The records of `userId` from `first` to `last`, both included, by date and then in the
  // order they were written.
  std::optional<WearRecords> between(const std::string& userId, const CalendarDate& first,
                                     const CalendarDate& last);
  // Every record of `userId`, by date.
  std::optional<WearRecords> all(const std::string& userId);
  // Removes the user's record `wearId`; whether the statement ran.
  bool remove(const std::string& userId, const std::string& wearId);

 private:
  Statements& _statements;
};

}  // namespace kelmora
