#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Picture;
}

namespace kelmora {

// The wardrobe's rows as the screens take them. Every field is the text of its column as the
// database holds it; SQL NULL, and a column the table lacks, read as the empty text. Ids are
// carried as text ("1") and compared as text.

// A row of Categories.
struct CategoryRecord {
  std::string id;    // CatId
  std::string name;  // CatName, shown in the categories list and as the items header

  bool operator==(const CategoryRecord&) const = default;
};
using CategoryRecords = std::vector<CategoryRecord>;

// A row of Items: one piece of a user's wardrobe.
struct ItemRecord {
  std::string id;        // ItemId
  std::string name;      // ItemName
  std::string catId;     // CatId
  std::string typeId;    // TypeId
  std::string occId;     // OccId
  std::string seasonId;  // SeasonId
  std::string image;     // Image: the file name of the picture and of its thumbnail
  std::string userId;    // UserId, the owner
  // What the owner told of the piece besides its name; each may be empty.
  std::string price{};         // Price: whole minor units of the currency ("1250")
  std::string currency{};      // Currency: an ISO 4217 code ("EUR")
  std::string brand{};         // Brand
  std::string colour{};        // Colour: "#RRGGBB" when picked from the picture, or a word
  std::string notes{};         // Notes
  std::string purchaseDate{};  // PurchaseDate: a calendar date, "YYYY-MM-DD"

  bool operator==(const ItemRecord&) const = default;
};
using ItemRecords = std::vector<ItemRecord>;

// A favourite outfit: a row of Favorites, or one being saved (then without id, and with the
// image that saveFavorite sets).
struct FavoriteRecord {
  std::string id;     // FavId; grows with every insert
  std::string name;   // FavName, as the user gave it
  bool item = false;  // FavItem, the try-on screen's flag: stored, never acted on
  std::string image;  // FavImage, the outfit's file name
  // FavRecipe, the folder of the outfit's recipe (OutfitStore); empty for an outfit saved as
  // its picture only, which cannot be opened on the canvas again.
  std::string recipe = {};

  bool operator==(const FavoriteRecord&) const = default;
};
using FavoriteRecords = std::vector<FavoriteRecord>;

// An entry of the pick lists and filters: a row of Type, Occasion or Season.
struct ChoiceRecord {
  std::string id;     // TypeId, OccId or SeasonId
  std::string name;   // Name, shown in the pickers and filters
  std::string catId;  // CatId, the category of a type; empty for occasions and seasons

  bool operator==(const ChoiceRecord&) const = default;
};
using ChoiceRecords = std::vector<ChoiceRecord>;

// A row of Wear: the user wore an outfit (favId) or a piece (itemId) on a calendar date.
struct WearRecord {
  std::string id;         // WearId
  std::string date;       // WornOn, "YYYY-MM-DD"
  std::string favId;      // FavId, or empty for a piece
  std::string itemId;     // ItemId, or empty for an outfit
  std::string writtenAt;  // WrittenAt, UTC, "YYYY-MM-DDTHH:MM:SSZ"

  bool operator==(const WearRecord&) const = default;
};
using WearRecords = std::vector<WearRecord>;

// A row of Profile: a local account.
struct AccountRecord {
  std::string id;         // UserId
  std::string userName;   // UserName, compared exactly
  std::string userPass;   // UserPass, the password's salted hash
  std::string userImage;  // UserImage, a photo file name of the profile folder or empty
  std::string gender;     // UserGender
  std::string location;   // UserLocation
  std::string email;      // UserEmail

  bool operator==(const AccountRecord&) const = default;
};
using AccountRecords = std::vector<AccountRecord>;

// The logged-in user. Replaced as a whole at each login; screens read and edit its fields.
struct UserRecord {
  std::string _id;  // the Profile row's UserId (a Facebook account's own row, too)
  std::string _userName;
  std::string _userImage;  // a photo file name, the Facebook picture address, or empty
  // The photo once the header has loaded it; nothing before.
  std::shared_ptr<platform::Picture> _userImageBitmap;
  std::string _gender;
  std::string _location;
  std::string _email;
};

}  // namespace kelmora
