#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/model/OutfitRecipe.h"
#include "app/model/Records.h"
#include "app/model/Statements.h"

namespace kelmora {

// The statements of outfits with their recipes: a favourite's row and its layer rows
// (OutfitLayers) are written and removed together, in one transaction.
class OutfitStore {
 public:
  explicit OutfitStore(Statements& statements);

  // The recipe of `userId`'s favourite `favId`: nothing when the statement failed or the user
  // has no such favourite; a recipe with an empty folder for a favourite saved as its picture
  // only. Each layer's pieceImage is the piece's picture when the piece is still the user's.
  std::optional<OutfitRecipe> recipe(const std::string& favId, const std::string& userId);
  // The pieces (ItemId) of the favourite's layers, from the bottom up; nothing when the
  // statement failed, and none for a favourite without a recipe.
  std::optional<std::vector<std::string>> pieces(const std::string& favId);

  // Inserts the favourite for `userId` with its recipe; the new FavId goes to `favId`.
  bool insert(const FavoriteRecord& favorite, const OutfitRecipe& recipe, const std::string& userId,
              std::string* favId = nullptr);
  // The favourite `favId` of `userId` becomes `favorite` with `recipe`, keeping its id and so
  // its place in the list.
  bool replace(const std::string& favId, const FavoriteRecord& favorite, const OutfitRecipe& recipe,
               const std::string& userId);
  // Removes the favourite and its layer rows.
  bool remove(const std::string& favId);

 private:
  Statements& _statements;
};

}  // namespace kelmora
