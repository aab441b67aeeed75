#pragma once

#include <optional>

#include "app/model/Records.h"

namespace kelmora {

// Where Model shows the wardrobe it has read: the home screen's list of categories and
// favourites, the items sheet and the user in the header. The main menu implements it; Main
// hands it to Model once the screens are built, and Model shows nothing before.
class WardrobeView {
 public:
  virtual ~WardrobeView() = default;

  // Every Categories row, once per login.
  virtual void addCategories(const CategoryRecords& rows) = 0;
  // The items of the active category, only ever with rows.
  virtual void setItems(const ItemRecords& rows) = 0;
  // The items list is emptied (before every new list, and when none is left).
  virtual void deleteItems() = 0;
  // The items of the active category after a piece was saved or deleted (rows may be
  // empty): the list may change in place. By default it is emptied and filled again.
  virtual void changeItems(const ItemRecords& rows) {
    deleteItems();
    if (!rows.empty()) setItems(rows);
  }
  // One piece more at the end of the items last set / the piece `itemId` gone from them, in
  // place. False when the view cannot (then Model reads the items again and calls
  // changeItems).
  virtual bool itemAdded(const ItemRecord&) { return false; }
  virtual bool itemRemoved(const std::string& /*itemId*/) { return false; }
  // The user's favourites after a login, or nothing when there are none.
  virtual void addFavorites(const std::optional<FavoriteRecords>& rows) = 0;
  // The favourites after a save or a deletion, only ever with rows.
  virtual void addNewFavorites(const FavoriteRecords& rows) = 0;
  // The last favourite is gone.
  virtual void removeFavorites() = 0;
  // The logged-in user, shown in the header (after a login, a profile change, a new photo).
  virtual void setUser(const UserRecord& user) = 0;
  // The user's fields changed on the profile without a new photo: the header and the share
  // form show the new name at once, and the screen on display stays.
  virtual void showUserFields(const UserRecord& user) = 0;

  // The number of items last listed; new pieces' file names count on it.
  virtual int listedItemsCount() const = 0;
};

}  // namespace kelmora
