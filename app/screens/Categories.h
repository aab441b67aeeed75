#pragma once

#include <memory>

#include "app/Model.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;

// The main menu's categories view: the user's header (photo and name), the categories and
// the favourites.
// FIXME: the list of categories and favourites and the footer come with the main menu's
// feature; for now the view shows its backdrop and the header, and takes what Model hands
// over.
class Categories : public platform::Container {
 public:
  explicit Categories(Main& main);
  ~Categories() override;

  // Shows the user in the header and moves on to the main menu once the header is ready:
  // at once for a user without a photo, after the photo has loaded otherwise. A photo that
  // cannot be loaded (a missing or damaged file, a Facebook picture, which this platform
  // cannot fetch yet) leaves the frame empty and still moves on, so that a login always
  // ends on the main menu. A call made while an earlier photo is still loading replaces
  // that load.
  void setUser(const UserRecord& user);

  // Takes the favourites section out of the list (the user has none left).
  void removeFavorites();

  // The user the header shows; an empty record before the first login.
  UserRecord user_obj;
  // The header's photo holder and name.
  std::shared_ptr<platform::Container> image_sp;
  std::shared_ptr<platform::TextField> name_tf;

  // The photo load under way or last made, for callers that wait for the decode.
  const platform::PictureLoad& photoLoad() const { return _photoLoad; }

 private:
  void loadPhoto(const std::filesystem::path& file);
  void photoLoaded(platform::DecodedImage image);
  // The header is ready: the profile screen takes the user, and the app moves on.
  void userReady();

  Main& _main;
  std::shared_ptr<platform::Picture> _canvas;
  std::shared_ptr<platform::Container> _header;
  platform::PictureLoad _photoLoad;
};

}  // namespace kelmora
