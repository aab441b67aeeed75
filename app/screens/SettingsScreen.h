#pragma once

#include <memory>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/events/EventDispatcher.h"

namespace kelmora {

class Main;
class ProgressOverlay;
class UIButton;
class WardrobeBackup;

// Screen 6, reached from the home screen's footer. Under the header ("Settings" and the back
// button) three buttons stacked in the middle of the view, 40 x factor apart, and the
// backup's row under them at the same distance:
//
//   button          label               tap
//   helpButton      "Help"              forward to the help pages (screen 8)
//   contactButton   "Contact Us"        Main::sendEmail(): the composer, addressed to the makers
//   aboutButton     "About"             forward to the about text (screen 7)
//   backupButton    "Back up wardrobe"  WardrobeBackup: the save dialog, then the archive
//                                       written under the overlay with its Cancel
//                                       (backupCancel)
//
// Without a save dialog on the device "Back up wardrobe" shows at 30 % and takes no touches.
// While the archive is written the overlay covers the screen and Escape does nothing.
//
// On a device without an e-mail composer "Contact Us" cannot work: it is shown at 30 %, and
// a touch on it says why in the app's notice (asked again on each arrival, as a composer may
// be installed meanwhile).
// Escape on a keyboard goes back as the header's button does. The screen keeps no state.
class SettingsScreen : public platform::Container {
 public:
  explicit SettingsScreen(Main& main);
  ~SettingsScreen() override;

  std::shared_ptr<UIButton> itemButton;  // the header's back button
  std::shared_ptr<UIButton> helpButton;
  std::shared_ptr<UIButton> contactButton;
  std::shared_ptr<UIButton> aboutButton;
  std::shared_ptr<UIButton> backupButton;
  std::shared_ptr<UIButton> backupCancel;  // on the overlay
  std::shared_ptr<ProgressOverlay> backupOverlay;
  std::unique_ptr<WardrobeBackup> backup;

 private:
  std::shared_ptr<UIButton> makeButton(const char* name, const char* label);
  void showContactAvailability();

  Main& _main;
  std::shared_ptr<platform::Picture> _background;
  platform::ListenerHandle _escape;
  platform::ListenerHandle _arrival;
};

}  // namespace kelmora
