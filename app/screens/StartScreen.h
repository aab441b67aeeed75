#pragma once

#include <array>
#include <memory>

#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/events/EventDispatcher.h"
#include "platform/tween/Timeline.h"

namespace kelmora {

class Main;
class UIButton;

// Screen 0: the first screen after the splash and the one every log-out returns to. A
// slideshow of the device's three title pictures runs behind the title, and three buttons
// offer the ways in: Facebook, a local login and a local registration (both through the
// login popup). Every successful login ends in startAppliacation().
//
// Life of the screen:
//   built            slideshow paused, the three buttons take taps
//   first arrival    ("TransComplete" with index 0) the slideshow plays, once per arrival
//   Facebook tap     all three buttons inert and the slideshow paused, until the login ends
//                    without a user (facebookLoginEnded) or logOut()
//   startAppliacation  slideshow stopped and dropped; login and register inert
//   logOut()         a new paused slideshow, buttons live again, plays on the next arrival
class StartScreen : public platform::Container {
 public:
  explicit StartScreen(Main& main);
  ~StartScreen() override;

  // After any successful login (login popup, Model.registerUser, the social bridge): ends
  // the slideshow, makes the local login buttons inert and loads the user
  // (Model.firstLoadUser), which leads to the main menu once the user's header is ready. A
  // Facebook account whose local row cannot be read or made logs nobody in: the buttons take
  // taps again.
  void startAppliacation();
  // Moves the navigator forward to the main menu (screen 1); the main menu's startApp()
  // calls it when the user's header is ready.
  void goToNext();
  // The profile screen's log-out: back to this screen with a fresh slideshow and live
  // buttons. The user record and Main.userID stay as they are; the next login replaces them.
  void logOut();
  // A Facebook login that ended without a user (not available here, cancelled or failed):
  // the three buttons take taps again and a slideshow that had begun goes on, so that the
  // user always keeps a way in.
  void facebookLoginEnded();

  // Whether the slideshow has been set playing since the screen was built or last logged
  // out of.
  bool animStarted() const { return _animStarted; }
  // The slideshow; null from startAppliacation() until the next logOut().
  const platform::Timeline* slideshow() const { return _slideshow.get(); }

 private:
  enum class Buttons { LocalOnly, All };

  void buildSlideshow();
  void dropSlideshow();
  void putPicturesAtStart();
  void listenForArrival();
  void onTransComplete(int screen);
  void attachTaps();
  void detachTaps(Buttons which);
  void onFacebookTap();

  Main& _main;
  // The three title pictures in a container of their own, below everything else.
  std::shared_ptr<platform::Container> _titles;
  std::array<std::shared_ptr<platform::Picture>, 3> _title_arr;
  std::shared_ptr<platform::Picture> _title;
  std::shared_ptr<UIButton> _facebookButton;
  std::shared_ptr<UIButton> _loginButton;
  std::shared_ptr<UIButton> _registerButton;
  platform::ListenerHandle _facebookTap;
  platform::ListenerHandle _loginTap;
  platform::ListenerHandle _registerTap;
  platform::ListenerHandle _arrivalListener;
  std::unique_ptr<platform::Timeline> _slideshow;
  bool _animStarted = false;
};

}  // namespace kelmora
