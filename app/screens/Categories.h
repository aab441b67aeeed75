#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/apputils/Liveness.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;
class UIButton;
class UIDivider;
class UIList;
class UIListItem;

// The main menu's categories view: the user's header (photo and name; a touch-down opens
// the profile), one list with the wardrobe categories and the saved favourites, and a
// footer with the settings button.
//
// Positions in the list, which the favourite viewer and the delete popup rely on, with N the
// number of Categories rows read at the last login (six in the template database):
//
//   0         "CATEGORIES" divider
//   1 to N    the categories, in the order of the Categories rows (toggle rows)
//   N + 1     "FAVOURITES" divider
//   N + 2 on  the user's favourites, newest first (plain rows, itemType "fav"): the
//             favourite at position p is Model.favorites_arr[p - firstFavoritePosition()]
//
// A category tap slides the items sheet in with that category's pieces; a favourite tap
// opens the favourite viewer on it (MainMenu.activFavorite := its position).
//
// The favourites are the list's tail of rows made near its window (UIList::setVirtualRows):
// a favourite's row, with its label drawn, exists only while it is in or near the window, so
// that a thousand outfits cost the memory and the time of a screenful.
class Categories : public platform::Container {
 public:
  explicit Categories(Main& main);
  ~Categories() override;

  // Shows the user in the header and moves on to the main menu once the header is ready:
  // at once for a user without a photo, after the photo has loaded otherwise. A photo that
  // cannot be loaded (a missing or damaged file, a name that is no file of the profile
  // folder, a Facebook picture, which this platform cannot fetch yet) leaves the frame empty
  // and still moves on, so that a login always ends on the main menu. A call made while an
  // earlier photo is still loading replaces that load.
  void setUser(const UserRecord& user);
  // The header and the share popup's Facebook form show `name`; nothing else changes.
  void showUserName(const std::string& name);
  // A new photo for the header, sized to the frame, in place of the one shown; a stored photo
  // still loading then only moves the app on when it arrives.
  void setUserImage(const std::shared_ptr<platform::Picture>& bitmap);

  // Rebuilds the list with the categories (once per login), makes the first one active,
  // loads its items and then the favourites (Model.loadFavorites).
  void addCategories(const CategoryRecords& rows);
  // The favourites section after login: one row per favourite, in order; none for nothing.
  // Rows already in the section are replaced, never doubled.
  void addFavorites(const std::optional<FavoriteRecords>& rows);
  // The favourites section after a save or a deletion.
  void addNewFavorites(const FavoriteRecords& rows);
  // Takes the favourites section out of the list (the user has none left).
  void removeFavorites();
  // The list position of the first favourite: the one after the "FAVOURITES" divider, which
  // follows the categories of the last addCategories.
  int firstFavoritePosition() const;

  // The user the header shows; an empty record before the first login.
  UserRecord user_obj;
  // The Categories rows of the last addCategories.
  CategoryRecords categories_arr;
  // The favourites the list shows, or nothing.
  std::optional<FavoriteRecords> favorites_arr;
  // The favourite rows the list holds now (those in or near its window), in list order.
  std::vector<std::shared_ptr<UIListItem>> favlistItems_arr;
  // The categories and favourites, and the "FAVOURITES" divider.
  std::shared_ptr<UIList> list;
  std::shared_ptr<UIDivider> divider1;
  // The header's photo holder and name.
  std::shared_ptr<platform::Container> image_sp;
  std::shared_ptr<platform::TextField> name_tf;
  // The footer's button to the settings screen.
  std::shared_ptr<UIButton> settings;
  // The footer's button to the wear diary's calendar (calendarButton).
  std::shared_ptr<UIButton> calendarButton;

  // The photo load under way or last made, for callers that wait for the decode.
  const platform::PictureLoad& photoLoad() const { return _photoLoad; }

 private:
  void buildHeader();
  void buildFooter();
  void buildList();
  std::shared_ptr<UIDivider> makeDivider(const char* texture, const char* label, int index) const;
  // A row of the list in the rows' common style; the two kinds add their own settings.
  std::shared_ptr<UIListItem> makeRow(const std::string& name, double labelSize) const;
  std::shared_ptr<UIListItem> makeCategoryRow(const std::string& name) const;
  std::shared_ptr<UIListItem> makeFavoriteRow(const std::string& name) const;
  std::shared_ptr<UIListItem> makeEmptyFavouritesRow() const;
  // Lists the empty favourites section's row, or takes it out of the list.
  void showNoFavourites(bool shown);
  void addFavoriteRows(const FavoriteRecords& rows);
  std::shared_ptr<UIListItem> favoriteRow(int at);
  void favoriteRowReleased(const std::shared_ptr<UIListItem>& row);
  void dropFavoriteRows();
  void onCategoryTap(const UIListItem& row);

  void loadPhoto(const std::filesystem::path& file);
  void photoLoaded(platform::DecodedImage image);
  void showPhoto(const std::shared_ptr<platform::Picture>& photo);
  // A Facebook user's picture, fetched by the social service off the UI thread; shown as
  // its centred square, scaled to cover the holder.
  void fetchFacebookPicture(const std::string& address);
  static platform::PixelBufferPtr centredSquare(const platform::PixelBufferPtr& pixels);
  // A photo is in: the holder and the user record take it, and the header is ready.
  void photoReady(const platform::PixelBufferPtr& pixels);
  // The header is ready: the profile screen takes the user, and the app moves on.
  void userReady();

  Main& _main;
  std::shared_ptr<platform::Picture> _canvas;
  std::shared_ptr<platform::Container> _header;
  std::shared_ptr<platform::Container> _footer;
  std::shared_ptr<UIDivider> _divider0;
  // "No favourites yet": listed after the "FAVOURITES" divider while there is none.
  std::shared_ptr<UIListItem> _noFavourites;
  std::vector<std::shared_ptr<UIListItem>> _categoryRows;
  platform::PictureLoad _photoLoad;
  // A photo was handed over (setUserImage) since the load under way began.
  bool _photoReplaced = false;
  // The Facebook picture fetch under way: its answer counts until this is renewed.
  Liveness _pictureFetch;
};

}  // namespace kelmora
