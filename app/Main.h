#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/AppEnvironment.h"
#include "app/model/AppShell.h"
#include "app/model/FacebookProfile.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/social/SocialService.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Model;
class FocusRing;
class Navigator;
class Assets;
class StartScreen;
class MainMenu;
class Tryon;
class Tools;
class AddNewItem;
class FavoriteDisplay;
class Profile;
class SettingsScreen;
class AboutScreen;
class HelpScreen;
class ImageChoose;
class FilterAdd;
class FilterChange;
class NewItem;
class DeletePopup;
class EditPiece;
class WornPopup;
class CalendarScreen;
class DiaryExporter;
class StatsScreen;
class DeleteLayerPopup;
class SaveFavPopup;
class SocialScreen;
class LoginPopup;
class Notice;

// The root display object of the app and the one owner of every part of it: Main owns and
// wires. createOthers() builds the screens and the popups once, from the stage and the
// services each uses; screens open popups and hand them what to do with the answer. Main is
// Model's shell (AppShell) and hands Model the main menu as its wardrobe view. Screens still
// reach each other through its public fields.
class Main : public platform::Container, public AppShell {
 public:
  // Builds the root on `stage` (added as the stage's child) and starts the app: the splash
  // shows at once, the screens come on the start timer's second tick.
  static std::shared_ptr<Main> create(const std::shared_ptr<platform::Stage>& stage,
                                      AppEnvironment env);
  ~Main() override;

  // --- Model's shell ---
  // Called once by Model when the device profile is known.
  void createOthers() override;
  // The navigator moves on to the start screen.
  void showStartScreen() override;
  // The start screen starts the application.
  void startApplication() override;
  // The notice shows `text`; nothing before the screens are built.
  void showNotice(const std::string& text) override;
  const std::string& currentUserId() const override { return userID; }
  void setCurrentUserId(const std::string& id) override { userID = id; }
  const FacebookProfile* facebookProfile() const override {
    return facebookLogin_bool ? &myProfile : nullptr;
  }

  // --- the social bridge ---
  // The Facebook application id (a build setting); kFacebookAppIdPlaceholder means that
  // none was configured.
  static const std::string FACEBOOK_APP_ID;
  static constexpr std::string_view kFacebookAppIdPlaceholder = "YOUR_FACEBOOK_APP_ID";
  // Where "Contact Us" writes to (a build setting).
  static const std::string CONTACT_ADDRESS;

  // The start screen's Facebook button. Without the social extension it logs one line and
  // hands the start screen back its buttons, as after a cancelled login.
  void loginFacebook();
  // The start screen's log-out of a Facebook user; nothing happens without the extension.
  void logoutFacebook();
  // Asks for the user's own profile; the application starts when it arrives.
  void getMeFacebook();
  // The share popup's Facebook post; its outcome is not followed.
  void postPhotoFacebook(const std::string& message, const platform::PixelBufferPtr& bitmap);
  // "" when the compose sheet is there, else "Twitter not available on this device.".
  std::string testTwitter();
  void postTwitterPic(const std::string& message, const platform::PixelBufferPtr& bitmap);
  // The share popup's e-mail: plain text, the picture attached.
  void sendImageEmail(const std::string& subject, const std::string& message,
                      const std::string& email, const platform::PixelBufferPtr& bitmap);
  // "Contact Us": subject "Kelmora Contact", the contact address, empty body.
  void sendEmail();
  // Whether "Continue with Facebook" can work here: the bridge can start a login (the device
  // supports it and an application id is set where the bridge needs one). Without the
  // extension the button stays, and its tap says so in the log.
  bool facebookLoginOffered() const;

  // The notices of the social bridge.
  static constexpr const char* kFacebookShareNeedsLogin =
      "Not shared: log in with Facebook to share there.";
  static constexpr const char* kTweetPictureSaved =
      "Your picture goes to Pictures/Kelmora: attach it from there to your tweet.";
  static constexpr const char* kMailNotOpened = "Not sent: the mail program could not be opened.";
  // The notice of an e-mail whose composer did not start, from the service's reason (a
  // phrase such as "the mail composer could not be started").
  static std::string mailNotSentText(const std::string& why);
  static constexpr const char* kNoMailProgram =
      "Contact Us needs a mail program, and none is set up.";
  // The extension's Facebook events, on the UI thread.
  void onFacebookEvent(const platform::FacebookEvent& event);
  // The service behind the bridge; null without the extension.
  platform::SocialService* social() const { return _social.get(); }

  // The stage the app lives on; it outlives the app (the program owns both).
  platform::Stage& appStage() const { return *_stage; }
  const AppEnvironment& environment() const { return _env; }

  // Id of the logged-in user; names the per-user image folders.
  std::string userID;
  bool facebookLogin_bool = false;
  // Set by the social bridge when a Facebook user's own profile arrives.
  FacebookProfile myProfile;

  // The splash picture, the first child; never removed.
  const std::shared_ptr<platform::Picture>& splash() const { return _splash; }

 private:
  Main(platform::Stage& stage, AppEnvironment env);
  void showSplash();
  void initFacebook();
  // A login that ended without a user: the start screen gets its buttons back.
  void facebookLoginEnded();
  // Opens the composer; logs that it opened, or tells the user why not.
  void composeEmail(const platform::EmailMessage& message);

  platform::Stage* _stage;
  AppEnvironment _env;
  std::shared_ptr<platform::SocialService> _social;
  std::shared_ptr<platform::Picture> _splash;

 public:
  // --- the parts ---
  // Declared in the order that makes the default teardown right: members go in reverse, so
  // the navigator goes first, then the popups (which hold their openers' answers), the tool
  // bar before the try-on screen it calls, the screens, and the model and the asset registry
  // that the screens use last of all.
  std::unique_ptr<Assets> assets;
  std::unique_ptr<Model> model;
  std::shared_ptr<StartScreen> startScreen;
  std::shared_ptr<MainMenu> mainMenu;
  std::shared_ptr<Tryon> tryon;
  std::shared_ptr<Tools> tools;
  std::shared_ptr<AddNewItem> addNewItem;
  std::shared_ptr<FavoriteDisplay> favoriteDisplay;
  std::shared_ptr<Profile> profile;
  std::shared_ptr<SettingsScreen> settingsScreen;
  std::shared_ptr<AboutScreen> aboutScreen;
  std::shared_ptr<HelpScreen> helpScreen;
  // The calendar's export: its button lies on the calendar, which goes first.
  std::unique_ptr<DiaryExporter> diaryExporter;
  // The popups, stacked above the screens in this order.
  std::shared_ptr<CalendarScreen> calendarScreen;
  std::shared_ptr<StatsScreen> statsScreen;
  std::shared_ptr<EditPiece> editPiece;
  std::shared_ptr<WornPopup> wornPopup;
  std::shared_ptr<ImageChoose> imageChoose;
  std::shared_ptr<FilterAdd> filterAdd;
  std::shared_ptr<FilterChange> filterChange;
  std::shared_ptr<NewItem> newItemImage;
  std::shared_ptr<DeletePopup> deleteItem;
  std::shared_ptr<DeleteLayerPopup> deleteLayer;
  std::shared_ptr<SaveFavPopup> saveFavPopup;
  std::shared_ptr<SocialScreen> socialPopup;
  std::shared_ptr<LoginPopup> loginPopup;
  // The one-line notice over everything, for what the user asked for and did not get.
  std::shared_ptr<Notice> notice;
  std::unique_ptr<Navigator> navigator;
  // The keyboard focus's ring; it goes first of all.
  std::unique_ptr<FocusRing> focusRing;
};

}  // namespace kelmora
