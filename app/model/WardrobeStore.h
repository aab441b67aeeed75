#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/Records.h"
#include "app/model/Statements.h"

namespace kelmora {

class Item;

// The wardrobe's statements: the reads of categories, pieces, favourites, types, occasions
// and seasons as typed records, and the inserts and deletions of pieces and favourites.
// Every read returns nothing when its statement failed and the (possibly empty) list of
// records otherwise, in the order the statement gives.
class WardrobeStore {
 public:
  explicit WardrobeStore(Statements& statements);

  // Every category, in table order.
  std::optional<CategoryRecords> categories();
  // The pieces of `userId` in category `catId`, narrowed by each filter that is given, in
  // the order they were inserted.
  std::optional<ItemRecords> items(const std::string& catId, const std::string& userId,
                                   const std::optional<std::string>& typeId,
                                   const std::optional<std::string>& occId,
                                   const std::optional<std::string>& seasonId);
  // The favourites of `userId`, newest (highest FavId) first; `operation` names the read in
  // the log.
  std::optional<FavoriteRecords> favorites(std::string_view operation, const std::string& userId);
  // Every type and every occasion by Name; every season in table order.
  std::optional<ChoiceRecords> types();
  std::optional<ChoiceRecords> occasions();
  std::optional<ChoiceRecords> seasons();
  // The picture file names every piece of `userId` stores, whatever its category.
  std::optional<std::vector<std::string>> itemImages(const std::string& userId);
  // The user's items of catId whose ItemId is above afterId (a number), in id order: the
  // pieces saved since a list that ended with afterId was read.
  std::optional<ItemRecords> itemsAfter(const std::string& catId, const std::string& userId,
                                        const std::string& afterId);

  // Inserts the piece (name, ids and its image file name) for `userId`.
  bool insertItem(const Item& item, const std::string& userId);
  bool deleteItem(const std::string& itemID);
  // Names another picture file for the user's piece `itemID`; false also when no such row.
  bool setItemImage(const std::string& itemID, const std::string& userId, const std::string& image);
  // Every piece of `userId`, whatever its category, in the order they were inserted.
  std::optional<ItemRecords> allItems(const std::string& userId);
  // Writes the piece's name, type, occasion, season and details into its row (by ItemId,
  // and only when `userId` owns it); its category and picture stay.
  bool updateItem(const ItemRecord& item, const std::string& userId);
  // Inserts the favourite (name, image, flag) for `userId`.
  bool insertFavorite(const FavoriteRecord& favorite, const std::string& userId);
  bool deleteFavorite(const std::string& favID);

 private:
  Statements& _statements;
};

}  // namespace kelmora
