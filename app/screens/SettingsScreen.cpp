/*
 * Builds the settings screen: a stack of buttons under a titled header, and on top an overlay for
 * the wardrobe backup. Taps go out through Main: to the navigator, to the e-mail composer or to
 * the notice. The backup's two buttons drive the WardrobeBackup, which reports through the overlay
 * and reaches the model by callbacks. Whether the contact button looks usable is worked out in the
 * constructor and again when a transition to this screen completes. Children are added from back
 * to front, so the overlay must come last.
 */
#include "app/screens/SettingsScreen.h"

#include <cmath>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/EscapeKey.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/apputils/TitledHeader.h"
#include "app/apputils/WardrobeBackup.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/objects/ProgressOverlay.h"
#include "app/screens/HelpScreen.h"
#include "platform/text/Fonts.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

namespace {
// Reference pixels.
constexpr double kButtonGap = 40;
constexpr double kLabelSize = 35;
// Shared by the contact button, which is dimmed but still touchable, and the backup button, which
// is dimmed and deaf.
constexpr double kUnavailableAlpha = 0.3;
}  // namespace

SettingsScreen::SettingsScreen(Main& main) : _main(main) {
  _background = fullViewPicture("CANVAS", "settingsCanvas");
  addChild(_background);

  helpButton = makeButton("helpButton", tr("Help"));
  contactButton = makeButton("contactButton", tr("Contact Us"));
  aboutButton = makeButton("aboutButton", tr("About"));
  backupButton = makeButton("backupButton", tr("Back up wardrobe"));
  // The block of three is centred on the view's height; the backup's row follows it.
  const double gap = scaled(kButtonGap);
  double y = std::round((Device::viewHeight() - (3 * helpButton->height() + gap)) / 2);
  // The list's order is the order on screen. Each row starts one gap below the end of the one
  // before: at factor 1, buttons 80 high stand 120 apart.
  for (const auto& b : {helpButton, contactButton, aboutButton, backupButton}) {
    b->setPosition(std::round((Device::viewWidth() - b->width()) / 2), y);
    y += b->height() + gap;
    addChild(b);
  }

  TitledHeader header = makeTitledHeader("settingsHeader", tr("Settings"), "itemButton");
  itemButton = header.back;
  addChild(header.bar);

  // The backup's overlay covers the header too; its Cancel sits under the percentage.
  backupOverlay = std::make_shared<ProgressOverlay>("backupPreload");
  backupCancel = makeButton("backupCancel", tr("Cancel"));
  const platform::TextField& caption = *backupOverlay->captionField();
  // The caption's coordinates can be used as they are because Cancel becomes a child of the same
  // overlay, and so also comes and goes with it.
  backupCancel->setPosition(std::round((Device::viewWidth() - backupCancel->width()) / 2),
                            std::round(caption.y() + caption.boxHeight() + gap));
  backupOverlay->addChild(backupCancel);
  addChild(backupOverlay);
  // The callbacks look up `_main.model` when they are called, not here, so they work with whatever
  // model Main holds at that moment.
  backup = std::make_unique<WardrobeBackup>(
      _main.environment().saveDialog, _main.appStage().clock(), backupOverlay,
      [this](const std::filesystem::path& file) { return _main.model->backupJob(file); },
      [this](const std::string& text) { _main.model->tell(text); },
      [this] { return _main.model->today().iso(); });
  // Asked once, here; unlike the contact button, this one is not looked at again on arrival.
  const bool canSave = backup->available();
  backupButton->setAlpha(canSave ? 1 : kUnavailableAlpha);
  backupButton->setTakesTouches(canSave);

  itemButton->addEventListener(TapEvent::TAP,
                               [this](platform::Event&) { _main.navigator->goBackScreen(); });
  helpButton->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    // The page is set before the transition starts, so the help opens at page 0 and not where it
    // was left. Without a help screen the navigation still goes ahead.
    if (_main.helpScreen) _main.helpScreen->preparePage(0);
    _main.navigator->goForvardScreen(ScreenIndex::Help);
  });
  contactButton->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    // Asked again at the tap, since the dimming only tells how things stood at the last arrival. A
    // missing `social()` counts as no composer.
    if (_main.social() && _main.social()->emailAvailable()) {
      _main.sendEmail();
    } else {
      _main.showNotice(Main::kNoMailProgram);
    }
  });
  aboutButton->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    _main.navigator->goForvardScreen(ScreenIndex::About);
  });
  backupButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { backup->start(); });
  backupCancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { backup->cancel(); });
  // Both paths return true, so an Escape held back by the backup gives the same answer as one that
  // went back.
  _escape = listenForEscape(main.appStage(), ScreenIndex::Settings, [this] {
    // The archive being written keeps the screen until it ends or is cancelled.
    if (backup->writing()) return true;
    _main.navigator->goBackScreen();
    return true;
  });
  _arrival = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) {
        // The event also comes for other screens. It has to name this one, and this one has to be
        // active still, before the button is refreshed.
        if (e.prop == ScreenIndex::Settings && Navigator::activScreen() == ScreenIndex::Settings)
          showContactAvailability();
      });
  showContactAvailability();
}

// Defined here, where WardrobeBackup is a complete type: the header only declares it, and the
// `unique_ptr` needs the full type to delete it.
SettingsScreen::~SettingsScreen() = default;

void SettingsScreen::showContactAvailability() {
  const bool available = _main.social() && _main.social()->emailAvailable();
  // Dimmed, it still hears a touch, to say why it does nothing.
  contactButton->setAlpha(available ? 1 : kUnavailableAlpha);
}

std::shared_ptr<UIButton> SettingsScreen::makeButton(const char* name, const char* label) {
  auto b = std::make_shared<UIButton>(Assets::getTexture("NEWITEM_UP"),
                                      Assets::getTexture("NEWITEM_DOWN"));
  b->setName(name);
  b->setFont(platform::kFontRegular);
  b->setFontSize(scaledInt(kLabelSize));
  b->setFontColor(art::colour::kBlack);
  b->setFontColorDown(art::colour::kWhite);
  b->setLabel(label);
  // One line of the label high and centred on the face, descenders included.
  platform::TextField& tf = *b->textField();
  // The label's box is cut to one line and centred by hand: on a face 80 high, a box of 41 starts
  // at 19.5, rounded to 20.
  const double boxH = std::ceil(lineBoxHeight(tf.defaultTextFormat()));
  tf.setHeight(boxH);
  tf.setY(std::round((b->upTexture()->height() - boxH) / 2));
  return b;
}

}  // namespace kelmora
