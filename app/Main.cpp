#include "app/Main.h"

#include <algorithm>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/DiaryExporter.h"
#include "app/apputils/FocusRing.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/WornButton.h"
#include "app/art/Artwork.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/popup/DeleteLayerPopup.h"
#include "app/popup/DeletePopup.h"
#include "app/popup/EditPiece.h"
#include "app/popup/FilterAdd.h"
#include "app/popup/FilterChange.h"
#include "app/popup/ImageChoose.h"
#include "app/popup/LoginPopup.h"
#include "app/popup/NewItem.h"
#include "app/popup/Notice.h"
#include "app/popup/SaveFavPopup.h"
#include "app/popup/WornPopup.h"
#include "app/screens/AboutScreen.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/CalendarScreen.h"
#include "app/screens/Categories.h"
#include "app/screens/FavoriteDisplay.h"
#include "app/screens/HelpScreen.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/SettingsScreen.h"
#include "app/screens/SocialScreen.h"
#include "app/screens/StartScreen.h"
#include "app/screens/StatsScreen.h"
#include "app/screens/Tools.h"
#include "app/screens/Tryon.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {
// The splash keeps this many reference pixels of margin, measured on a 640-wide view.
constexpr double kSplashMargin = 200;
constexpr double kReferenceWidth = 640;
constexpr double kSmallStageShare = 0.6;
// The calendar's footer buttons: a bar chart.
constexpr char32_t kStatsGlyph = 0xE24B;
}  // namespace

Main::Main(platform::Stage& stage, AppEnvironment env) : _stage(&stage), _env(std::move(env)) {
  setName("Main");
}

// What still runs stops here, while the stage, its clock and its tween engine exist; the parts
// then go in the reverse order of their declaration (Main.h), before the stage and the host:
// nothing of the app outlives the stage, and nothing runs into a part that is already gone.
Main::~Main() {
  // Model shows nothing more on the screens that go now.
  if (model) model->setWardrobeView(nullptr);
  // The service may outlive the app (the program owns it): it must not call back into it.
  if (_social) _social->setFacebookListener(nullptr);
  // Tweens hold their targets and call back into the screens that started them; the app is
  // the stage's one tenant, so all of them stop before any part goes.
  _stage->tweens().killAll();
  removeChildren();
}

std::shared_ptr<Main> Main::create(const std::shared_ptr<platform::Stage>& stage,
                                   AppEnvironment env) {
  std::shared_ptr<Main> main(new Main(*stage, std::move(env)));
  // The stage maps one unit to one device pixel with the origin top left; the screen factor
  // does all adaptation. Touches arrive as single-pointer presses, moves and releases.
  stage->setInputMode(platform::InputMode::None);
  stage->addChild(main);
  main->showSplash();
  // The bridge comes first: Model's start may already ask for a Facebook user.
  main->initFacebook();
  main->model = std::make_unique<Model>(*main, *stage, main->environment());
  main->focusRing = std::make_unique<FocusRing>(*stage);
  return main;
}

void Main::showSplash() {
  const double w = _stage->stageWidth(), h = _stage->stageHeight();
  _splash = std::make_shared<platform::Picture>(art::drawSplash(), true);
  _splash->setName("splash");
  double side = w - kSplashMargin * kReferenceWidth / w;
  // The margin rule leaves nothing on stages narrower than about 360 pixels; there the
  // splash takes a share of the shorter side instead of a negative size.
  if (side <= 0) side = kSmallStageShare * std::min(w, h);
  _splash->setWidth(side);
  _splash->setHeight(side);
  _splash->setPosition((w - side) / 2, (h - side) / 2);
  addChildAt(_splash, 0);
}

void Main::createOthers() {
  navigator = std::make_unique<Navigator>(*_stage, *this);
  assets = std::make_unique<Assets>();

  // Screens read the device profile and the asset registry in their constructors.
  auto named = [](auto obj, const char* name) {
    obj->setName(name);
    return obj;
  };
  startScreen = named(std::make_shared<StartScreen>(*this), "StartScreen");
  mainMenu = named(std::make_shared<MainMenu>(*this), "MainMenu");
  tryon = named(std::make_shared<Tryon>(*this), "Tryon");
  tools = named(std::make_shared<Tools>(*this), "Tools");
  addNewItem = named(std::make_shared<AddNewItem>(*this), "NewItem");
  favoriteDisplay = named(std::make_shared<FavoriteDisplay>(*this), "FavoriteDisplay");
  profile = named(std::make_shared<Profile>(*this), "Profile");
  settingsScreen = named(std::make_shared<SettingsScreen>(*this), "SettingsScreen");
  aboutScreen = named(std::make_shared<AboutScreen>(*this), "AboutScreen");
  helpScreen = named(std::make_shared<HelpScreen>(*this), "HelpScreen");

  // The popups are built from the stage and the services they use; their openers hand them
  // what to do with the answers. Each is stacked above the screens in the order built (the
  // login popup and the notice above all).
  std::vector<platform::DisplayObjectPtr> popups;
  auto popup = [&](auto& field, auto made, const char* name) {
    if (name) made->setName(name);
    field = made;
    popups.push_back(made);
  };
  platform::Stage& stage = *_stage;
  const PictureServices pictures{_env.camera, _env.photoLibrary,
                                 [this] { model->tell(Model::kPictureUnreadable); }};
  SocialScreen::Channels share;
  share.facebook = [this](const std::string& message, const platform::PixelBufferPtr& picture) {
    postPhotoFacebook(message, picture);
  };
  share.twitter = [this](const std::string& message, const platform::PixelBufferPtr& picture) {
    postTwitterPic(message, picture);
  };
  share.email = [this](const std::string& subject, const std::string& message,
                       const std::string& email, const platform::PixelBufferPtr& picture) {
    sendImageEmail(subject, message, email, picture);
  };
  share.twitterAvailability = [this] { return testTwitter(); };
  share.works = [this](SocialScreen::Form form) {
    switch (form) {
      case SocialScreen::Form::Twitter:
        return testTwitter().empty();
      case SocialScreen::Form::Email:
        return _social && _social->emailAvailable();
      case SocialScreen::Form::Facebook:
        break;
    }
    // A user not logged in to Facebook is told so on Share.
    return true;
  };
  // The wear diary's calendar covers the home screen; the viewer opens below it once it closes.
  CalendarScreen::Links calendar;
  calendar.pieceThumbnail = [this](const std::string& image) {
    return _env.documentsDir / ".kelmora" / "thumbs" / userID / image;
  };
  calendar.outfitPicture = [this](const std::string& image) { return model->favoriteFile(image); };
  calendar.openOutfit = [this](const std::string& favId) {
    if (!model->favorites_arr) return;
    const FavoriteRecords& favorites = *model->favorites_arr;
    for (size_t i = 0; i < favorites.size(); ++i)
      if (favorites[i].id == favId) {
        mainMenu->activFavorite =
            static_cast<int>(i) + mainMenu->catScreen->firstFavoritePosition();
        mainMenu->goToFavDisplay();
        return;
      }
  };
  std::shared_ptr<UIButton> stats = makeFooterButton("statsButton", kStatsGlyph, "Statistics");
  stats->addEventListener(TapEvent::TAP, [this](platform::Event&) { statsScreen->open(); });
  calendar.footerButtons.push_back(stats);
  diaryExporter = std::make_unique<DiaryExporter>(
      _env.saveDialog,
      [this](const std::filesystem::path& file) { return model->exportDiary(file); },
      [this](const std::string& text) { model->tell(text); });
  calendar.footerButtons.push_back(diaryExporter->button());
  popup(calendarScreen, std::make_shared<CalendarScreen>(stage, *model, std::move(calendar)),
        "CalendarScreen");
  popup(statsScreen, std::make_shared<StatsScreen>(stage, *model), "StatsScreen");
  // The piece editor covers the view; its pick lists and notices open above it.
  popup(editPiece,
        std::make_shared<EditPiece>(stage, *model,
                                    [this](PickKind kind, FilterAdd::Answer answer) {
                                      filterAdd->createList(
                                          kind,
                                          kind == PickKind::Type       ? model->getType()
                                          : kind == PickKind::Occasion ? model->occasion_arr
                                                                       : model->season_arr,
                                          std::move(answer));
                                    }),
        "EditPiece");
  editPiece->setRecut([this](const ItemRecord& piece) { addNewItem->editCutOut(piece); });
  popup(wornPopup, std::make_shared<WornPopup>(stage), "WornPopup");
  popup(imageChoose, std::make_shared<ImageChoose>(stage, pictures), "ImageChoose");
  popup(filterAdd, std::make_shared<FilterAdd>(stage), "FilterAdd");
  popup(filterChange, std::make_shared<FilterChange>(stage, *model), "FilterChange");
  popup(newItemImage, std::make_shared<NewItem>(stage, pictures), "NewItemPopup");
  popup(deleteItem, std::make_shared<DeletePopup>(stage), "DeletePopup");
  popup(deleteLayer, std::make_shared<DeleteLayerPopup>(stage), "DeleteLayerPopup");
  popup(saveFavPopup, std::make_shared<SaveFavPopup>(stage, *model), "SaveFavPopup");
  popup(socialPopup, std::make_shared<SocialScreen>(stage, *model, std::move(share)),
        "SocialScreen");
  popup(loginPopup, std::make_shared<LoginPopup>(stage, *model), "LoginPopup");
  popup(notice, std::make_shared<Notice>(stage), nullptr);

  // Bottom to top: the screens, then the popups.
  addChild(startScreen);
  addChild(mainMenu);
  addChild(tryon);
  tryon->addTools(tools);
  for (const platform::DisplayObjectPtr& o : std::initializer_list<platform::DisplayObjectPtr>{
           addNewItem, favoriteDisplay, profile, settingsScreen, aboutScreen, helpScreen})
    addChild(o);
  for (const platform::DisplayObjectPtr& o : popups) addChild(o);

  // The order of registration fixes the screen indices 0 to 8.
  for (const platform::DisplayObjectPtr& s : std::initializer_list<platform::DisplayObjectPtr>{
           startScreen, mainMenu, tryon, addNewItem, favoriteDisplay, profile, settingsScreen,
           aboutScreen, helpScreen})
    navigator->addScreen(s);

  model->setWardrobeView(mainMenu.get());
  model->startApp();
}

void Main::showStartScreen() {
  navigator->goForvardScreen(ScreenIndex::Start);
}

void Main::startApplication() {
  startScreen->startAppliacation();
}

void Main::showNotice(const std::string& text) {
  if (notice) notice->show(text);
}

namespace {
// A Facebook user's id names their picture folders: only the decimal ids the Graph API gives
// are taken, so that no id can name a place outside the documents folder.
bool plainFacebookId(const std::string& id) {
  return !id.empty() && id.size() <= 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

const std::string Main::FACEBOOK_APP_ID = KELMORA_FACEBOOK_APP_ID;
const std::string Main::CONTACT_ADDRESS = KELMORA_CONTACT_ADDRESS;

void Main::initFacebook() {
  if (!_env.social) {
    platform::log::line("Extension is not supported on this platform.");
    return;
  }
  _social = _env.social;
  if (FACEBOOK_APP_ID == kFacebookAppIdPlaceholder) {
    platform::log::line("You forgot to put in Facebook ID!");
  } else if (_social->facebookSupported()) {
    _social->initFacebook(FACEBOOK_APP_ID, "");
  } else {
    platform::log::line("Warning: Facebook not supported on this device.");
  }
  _social->setFacebookListener([this](const platform::FacebookEvent& e) { onFacebookEvent(e); });
}

void Main::facebookLoginEnded() {
  if (startScreen) startScreen->facebookLoginEnded();
}

void Main::loginFacebook() {
  if (!_social) {
    platform::log::line("Facebook login is not available on this platform.");
    facebookLoginEnded();
    return;
  }
  if (!_social->facebookAuthenticated()) {
    _social->authenticateFacebook("user_likes,user_photos,email");
    return;
  }
  facebookLogin_bool = true;
  getMeFacebook();
}

void Main::logoutFacebook() {
  if (_social) _social->logoutFacebook();
}

void Main::getMeFacebook() {
  if (!_social || !_social->facebookAuthenticated()) {
    platform::log::line("Not logged in!");
    return;
  }
  _social->requestFacebook("me", {{"fields", "id,name,gender,location,email"}});
}

void Main::postPhotoFacebook(const std::string& message, const platform::PixelBufferPtr& bitmap) {
  if (!_social || !_social->facebookAuthenticated()) {
    platform::log::line("Not logged in!");
    showNotice(kFacebookShareNeedsLogin);
    return;
  }
  _social->postFacebookPhoto(message, bitmap);
  platform::log::line("posted fb pic.");
}

std::string Main::testTwitter() {
  if (_social && _social->twitterAvailable()) return "";
  return "Twitter not available on this device.";
}

void Main::postTwitterPic(const std::string& message, const platform::PixelBufferPtr& bitmap) {
  if (!_social || !_social->twitterAvailable()) {
    platform::log::line("Twitter not available on this device.");
    return;
  }
  _social->composeTweet(message, bitmap);
  // The page cannot take the picture from the app: the user attaches it from where it waits.
  if (bitmap) showNotice(kTweetPictureSaved);
}

void Main::sendImageEmail(const std::string& subject, const std::string& message,
                          const std::string& email, const platform::PixelBufferPtr& bitmap) {
  if (!_social || !_social->emailAvailable()) {
    platform::log::line("Email is not available on this device.");
    return;
  }
  platform::EmailMessage m;
  m.subject = subject;
  m.recipient = email;
  m.body = message;
  m.picture = bitmap;
  composeEmail(m);
}

void Main::sendEmail() {
  if (!_social || !_social->emailAvailable()) {
    platform::log::line("Email is not available on this device.");
    return;
  }
  platform::EmailMessage m;
  m.subject = "Kelmora Contact";
  m.recipient = CONTACT_ADDRESS;
  composeEmail(m);
}

void Main::composeEmail(const platform::EmailMessage& message) {
  // The outcome may come after the app is gone (the service outlives it).
  std::weak_ptr<platform::DisplayObject> alive = self();
  _social->composeEmail(message, [this, alive](const platform::ShareOutcome& outcome) {
    if (alive.expired()) return;
    if (outcome.started) {
      platform::log::line("Mail composer opened.");
      return;
    }
    platform::log::line("Mail composer not opened: " + outcome.error);
    showNotice(mailNotSentText(outcome.error));
  });
}

std::string Main::mailNotSentText(const std::string& why) {
  if (why.empty()) return kMailNotOpened;
  const char last = why.back();
  return "Not sent: " + why + (last == '.' || last == '!' || last == '?' ? "" : ".");
}

bool Main::facebookLoginOffered() const {
  // Without the extension the tap keeps its one log line and gives the buttons back.
  return !_social || _social->facebookLoginReady();
}

void Main::onFacebookEvent(const platform::FacebookEvent& e) {
  using T = platform::FacebookEvent::Type;
  switch (e.type) {
    case T::LoggedIn:
      platform::log::line("Logged in to facebook!");
      facebookLogin_bool = true;
      getMeFacebook();
      break;
    case T::LoggedOut:
      platform::log::line("Logged out of facebook.");
      break;
    case T::LoginCancelled:
      platform::log::line("Canceled facebook login.");
      facebookLoginEnded();
      break;
    case T::LoginFailed:
      platform::log::line("Login failed:" + e.errorMessage + "(notify? " +
                          (e.shouldNotify ? "true" : "false") + " " + e.userMessage + ")");
      facebookLoginEnded();
      break;
    case T::RequestFailed:
      platform::log::line("Facebook '" + e.graphPath + "' failed:" + e.errorMessage);
      // Without the own profile there is no user to start with.
      if (e.graphPath == "me") {
        facebookLogin_bool = false;
        facebookLoginEnded();
      }
      break;
    case T::RequestResponse:
      if (e.graphPath == "me" && !e.profiles.empty()) {
        if (!plainFacebookId(e.profiles.front().id)) {
          platform::log::line("Facebook profile refused: its id is not a plain number.");
          facebookLogin_bool = false;
          // The bridge forgets the login, so that the next tap asks for a login again
          // instead of the same refused profile.
          if (_social) _social->logoutFacebook();
          facebookLoginEnded();
          break;
        }
        const platform::SocialProfile& p = e.profiles.front();
        myProfile = FacebookProfile{p.id, p.name, p.gender, p.locationName, p.email};
        userID = p.id;
        if (startScreen) startScreen->startAppliacation();
      } else {
        platform::log::line(e.graphPath + " res=" + e.rawJson);
      }
      break;
    case T::DialogCancelled:
    case T::DialogFailed:
    case T::DialogFinished:
      break;
  }
}

}  // namespace kelmora
