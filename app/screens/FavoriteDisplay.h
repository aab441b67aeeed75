#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"
#include "platform/tween/Tween.h"

namespace kelmora {

class Main;
class UIButton;

// The favourite viewer (screen 4): the user's saved outfits one at a time, as their stored
// JPEG at its own pixel size under the header, with the outfit's name in the footer.
//
// activIndex is the shown favourite's index in Model.favorites_arr (newest first). Next (the
// button, or a swipe to the left) goes to the next older outfit and wraps from the oldest to
// the newest; previous (the button, or a swipe to the right) the other way. Both do nothing
// while only one favourite exists (their buttons are at 30 % and take no touches). A new
// picture slides in over 0.3 s from the right after next and from the left after previous or
// a deletion, while the one shown slides out the other way and leaves the picture area when
// its slide ends. The trash button and an upward swipe open the delete confirmation in its
// favourite mode; once the main menu has deleted the shown outfit, deleteFav() moves on to
// the one before it in the list (the oldest after the newest), or leaves for the home screen
// after the last.
//
// Edit and Duplicate, beside the trash button, open the outfit on view on the try-on canvas
// again from its recipe: Edit as that outfit (saving it asks whether to replace it), Duplicate
// as a new one. An outfit saved as its picture only has no recipe: both buttons are then at
// 30 % and take no touches.
//
// Left open by the design and decided here: a favourite whose file is missing or cannot be
// decoded shows an empty picture area with its name (one log line) and can still be deleted;
// the share picture is then dropped, so that nothing else is sent in its name. Escape and
// the Back key leave as the back button does.
class FavoriteDisplay : public platform::Container {
 public:
  explicit FavoriteDisplay(Main& main);
  ~FavoriteDisplay() override;

  // Called by the main menu just before it moves forward to this screen: empties the picture
  // area, and makes paging usable only when more than one favourite exists.
  void hideImage();
  // After the main menu deleted the shown favourite: moves on to the next or leaves.
  void deleteFav();
  // Loads the favourite at activIndex and shows its name at once; its picture slides in
  // when it has loaded.
  void loadFavorite();

  void showNext();
  void showPrevious();
  // The trash button and an upward swipe: opens the delete popup for the favourite on view,
  // when there is one.
  void openDelete();
  // The trash button and an upward swipe: opens the delete popup for the favourite on view,
  // when there is one.

  int activIndex = 0;
  // +1 after next, -1 after previous or a deletion.
  int direction = 1;

  // The picture shown (or sliding in last), the "picture missing" drawing for an outfit
  // whose file cannot be loaded; null when none is.
  const std::shared_ptr<platform::Picture>& shownPicture() const { return _shown; }
  const std::shared_ptr<platform::Container>& pictureArea() const { return _pictures; }
  std::string nameText() const { return _name->text(); }
  const std::shared_ptr<UIButton>& nextButton() const { return _next; }
  const std::shared_ptr<UIButton>& prevButton() const { return _prev; }
  const std::shared_ptr<UIButton>& editButton() const { return _edit; }
  const std::shared_ptr<UIButton>& duplicateButton() const { return _duplicate; }
  // Opens the favourite on view on the try-on canvas (Edit, or Duplicate with `asNew`).
  void openOnCanvas(bool asNew);
  // Loads asked for whose pictures have not arrived yet.
  size_t pendingLoads() const { return _loads.size(); }

 private:
  std::shared_ptr<UIButton> makeButton(const std::string& name, const std::string& picture);
  void onTransComplete(int screen);
  void onSwipe(const platform::SwipeEvent& e);
  void onKey(platform::KeyboardEvent& e);
  void onBack();
  void onShare();
  // "Worn today": the date popup, then the outfit on view (and its pieces) recorded worn.
  void onWorn();
  void updatePaging();
  // Edit and Duplicate are usable only for a favourite with a recipe.
  void updateOpening();
  int favoriteCount() const;
  void pictureLoaded(const platform::PictureLoad* load, platform::DecodedImage image);
  // The change animation: `incoming` (null for none) slides in, the shown picture out.
  void change(const std::shared_ptr<platform::Picture>& incoming);
  // The "picture missing" drawing over the picture area, shown for an outfit whose file is
  // missing or cannot be read (its name stays, and Delete still removes it).
  std::shared_ptr<platform::Picture> missingPicture() const;
  void slide(const std::shared_ptr<platform::Picture>& picture, double toX, bool removeAtEnd);
  // Stops every slide and load and empties the picture area.
  void clearPictures();
  void cancelLoads();

  Main& _main;
  // The stage outlives the app; the screen may go after Main's own part is gone.
  platform::Stage& _stage;
  bool _goBackPress = false;
  int _headerHeight = 0;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> _pictures;
  std::shared_ptr<platform::Picture> _shown;
  std::shared_ptr<platform::Container> _header;
  std::shared_ptr<platform::Container> _footer;
  std::shared_ptr<UIButton> _backButton;
  std::shared_ptr<UIButton> _trash;
  std::shared_ptr<UIButton> _share;
  std::shared_ptr<UIButton> _worn;
  std::shared_ptr<UIButton> _prev;
  std::shared_ptr<UIButton> _next;
  std::shared_ptr<UIButton> _edit;
  std::shared_ptr<UIButton> _duplicate;
  std::shared_ptr<platform::TextField> _name;
  // The loads asked for, in order; each leaves the list when its picture arrives.
  std::vector<std::unique_ptr<platform::PictureLoad>> _loads;
  std::vector<platform::TweenPtr> _slides;
  platform::ListenerHandle _arrival;
  platform::ListenerHandle _keys;
};

}  // namespace kelmora
