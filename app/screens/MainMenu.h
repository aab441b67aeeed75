#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/Records.h"
#include "app/model/WardrobeView.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/tween/Tween.h"

namespace kelmora {

class Main;
class Categories;
class Items;

// Screen 1, the home screen that follows every login. Two views lie on top of each other:
// the categories view (the user's header, the list of categories and favourites, the
// footer) and, above it, the items sheet with the pieces of the active category. It is
// Model's wardrobe view (Main hands it over): Model shows what it reads through the
// operations below, which pass it on to the two views.
//
// The items sheet has two resting places and one moving state:
//
//   state    sheet x     categories view    sheet's grid   swipes   quality
//   parked   screenPos   takes touches      inert          none     high
//   shown    0           inert              takes touches  gesture  high
//   moving   0..parked   visible            as before      none     low while dragged
//
// It is parked from construction until the first category tap (or a drag released at or
// left of half the view width), and parked again by the list button or a drag released
// right of half. It can be dragged by a touch within 120 x factor of its left edge.
class MainMenu : public platform::Container, public WardrobeView {
 public:
  explicit MainMenu(Main& main);
  ~MainMenu() override;

  // --- what Model shows after its reads (the wardrobe view) -------------------------------
  // Every Categories row, once per login: the categories view rebuilds its list.
  void addCategories(const CategoryRecords& rows) override;
  // The user's favourites after login, or nothing when there are none.
  void addFavorites(const std::optional<FavoriteRecords>& rows) override;
  // The favourites after a save or a deletion, only ever with rows.
  void addNewFavorites(const FavoriteRecords& rows) override;
  // The last favourite is gone: the categories view drops its favourites.
  void removeFavorites() override;
  // The items of the active category, only ever with rows: items_arr and itemsCount follow.
  void setItems(const ItemRecords& rows) override;
  // Empties the items list; itemsCount keeps its value.
  void deleteItems() override;
  // The items after a save or a deletion: the sheet changes one row in place where it can;
  // items_arr and itemsCount follow as with setItems (and keep their values for no rows).
  void changeItems(const ItemRecords& rows) override;
  // One row in or out of the sheet in place; items_arr and itemsCount follow (and keep their
  // values when the last piece goes, as with an empty list).
  bool itemAdded(const ItemRecord& row) override;
  bool itemRemoved(const std::string& itemId) override;
  int listedItemsCount() const override { return itemsCount; }

  // The rows last passed to setItems, and their number; neither is reset when the items
  // list is emptied (new items' file names count on it).
  ItemRecords items_arr;
  int itemsCount = 0;

  // The categories view, the lowest child, and the items sheet above it.
  std::shared_ptr<Categories> catScreen;
  std::shared_ptr<Items> itemsScreen;

  // --- the items sheet -------------------------------------------------------------------
  void setHeaderCategory(const std::string& name);
  void loadItems(const std::string& catId);
  // The delete popup's item mode: deletes the selected piece.
  void deleteSelectedItem();
  // The delete popup's favourite mode: deletes the favourite at list position
  // activFavorite (Model.favorites_arr[activFavorite - catScreen->firstFavoritePosition()])
  // through Model; nothing when that is no favourite.
  void deleteFavorite();
  // Model.activItem := item (nothing for none).
  void setActivItem(const std::optional<ItemRecord>& item);
  void deactivateItem();
  void stopScrolling();
  // Slide the sheet in (to x 0) or out (to screenPos) over 0.3 s; see the table above for
  // what each sets at once and on arrival.
  void showItems();
  void hideItems();
  // A favourite row was chosen: the viewer drops its last picture and slides in (screen 4).
  void goToFavDisplay();

  // True while the items sheet is fully shown.
  bool itemsActiv_bool = false;
  // The parked x of the items sheet: the view width x 0.87, rounded.
  const int screenPos;
  // List position of the favourite being viewed: catScreen->firstFavoritePosition() + its
  // index in Model.favorites_arr.
  int activFavorite = 0;

  // Whether a drag of the sheet by its edge is in progress.
  bool draggingItems() const { return _itemsDrag.active(); }

  // --- the logged-in user ----------------------------------------------------------------
  // After a login, a profile change or a new profile photo: the categories view shows the
  // user in its header and, once the header is ready, calls startApp().
  void setUser(const UserRecord& user) override;
  void showUserFields(const UserRecord& user) override;
  // A new profile photo, shown in the header at once (the picture is sized to the frame).
  void setUserImage(const std::shared_ptr<platform::Picture>& bitmap);
  // The header is ready: the start screen moves the navigator on to the main menu.
  void startApp();

  // A picture of the asset registry, for both views.
  static std::shared_ptr<platform::Picture> getTexture(std::string_view name);

 private:
  void slideItems(double toX, std::function<void()> arrived);
  void setCategoriesTouchable(bool on);

  // The edge drag of the sheet: touch-down on the sheet, then moves and the release
  // wherever the finger is.
  void onItemsDown(platform::TouchEvent& e);
  void onItemsMove();
  void onItemsRelease();
  // Ends a drag in progress without letting the sheet go anywhere.
  void stopItemsDrag();
  void onSwipe(const platform::SwipeEvent& e);

  Main& _main;
  platform::TweenPtr _slide;
  // The stage whose moves and release the drag follows; the stage outlives the app, but
  // a weak reference keeps tear-down order out of it.
  platform::PointerCapture _itemsDrag;
  double _dragStartX = 0;
  bool _dragFromShown = false;
};

}  // namespace kelmora
