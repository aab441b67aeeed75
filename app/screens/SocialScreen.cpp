/*
 * Shows a share panel with three tabs, one form under each, and common Share and Cancel buttons.
 * `showForm` is the single switch: it sets the tabs, drops the focus, enables Share according to
 * the channel and reveals one form, and `_form` remembers which. `onShare` reads that form's texts
 * and passes them with the dressed picture to the matching callback in `_channels`. Closing goes
 * through `hideItem`, which also returns the panel to the Facebook form for the next opening.
 */
#include "app/screens/SocialScreen.h"

#include <cmath>
#include <utility>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/LabelButton.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/screens/EmailView.h"
#include "app/screens/FacebookView.h"
#include "app/screens/TwitterWiew.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kUnavailableAlpha = 0.3;  // Share where the channel cannot work
constexpr double kTabBand = 107;
constexpr double kButtonSize = 36;
constexpr double kButtonsInset = 40;  // from the panel's left and right edges
constexpr double kButtonsFromBottom = 16;

}  // namespace

// Key events reach the layer first and are passed on to `_keys`, whose `cancel` is set at the end
// of the constructor to close the screen.
SocialScreen::SocialScreen(platform::Stage& stage, Model& model, Channels channels)
    : _model(model),
      _channels(std::move(channels)),
      _keys(stage),
      _layer(stage, *this, [this](platform::KeyboardEvent& e) { _keys.onKey(e); }) {
  setVisible(false);
  _back = fullViewPicture("IMAGE_CHOOSE_BACK", "socialBack");
  addChild(_back);

  _panel = centredPanel("socialPanel", "SOCIAL_BACK");
  const double panelW = _panel->width(), panelH = _panel->height();
  addChild(_panel);

  // The tab band: Facebook left, Twitter in the centre, e-mail right.
  _tabs[0] = makeTab("FACE", "faceTab");
  _tabs[1] = makeTab("TWITT", "twittTab");
  _tabs[2] = makeTab("EMAIL", "emailTab");
  // Centres the row of tabs as one block: in a panel 600 wide, three tabs of 150 stand at 75, 225
  // and 375.
  const double tabsW = _tabs[0]->width() + _tabs[1]->width() + _tabs[2]->width();
  double x = std::round((panelW - tabsW) / 2);
  for (const std::shared_ptr<UIButton>& t : _tabs) {
    t->setX(x);
    x += t->width();
  }
  // `showForm` uses the value of Form as an index into `_tabs`, so the order of the tabs has to
  // follow that of the enum.
  _tabs[0]->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { showForm(Form::Facebook); });
  _tabs[1]->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { showForm(Form::Twitter); });
  _tabs[2]->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { showForm(Form::Email); });

  facebookView = std::make_shared<FacebookView>(_model, panelW);
  twitterView = std::make_shared<TwitterWiew>(_channels.twitterAvailability, panelW);
  emailView = std::make_shared<EmailView>(panelW);
  const double formsY = scaled(kTabBand);
  // Only possible once the tabs are placed, as each pointer takes its x from its tab.
  addPointer(*facebookView, Form::Facebook);
  addPointer(*twitterView, Form::Twitter);
  addPointer(*emailView, Form::Email);
  for (const platform::DisplayObjectPtr& form :
       {platform::DisplayObjectPtr(facebookView), platform::DisplayObjectPtr(twitterView),
        platform::DisplayObjectPtr(emailView)}) {
    form->setY(formsY);
    _panel->addChild(form);
  }

  _share = makeButton(tr("Share"), "shareDone");
  _cancel = makeButton(tr("Cancel"), "shareCancel");
  const double buttonY = std::round(panelH - scaled(kButtonsFromBottom) - _share->height());
  _share->setPosition(scaled(kButtonsInset), buttonY);
  _cancel->setPosition(std::round(panelW - scaled(kButtonsInset) - _cancel->width()), buttonY);
  _share->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onShare(); });
  _cancel->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { hideItem(); });

  // Needs the tabs, the forms and Share to exist already, so it comes after all of them.
  showForm(Form::Facebook);
  _keys.cancel = [this] { hideItem(); };
}

SocialScreen::~SocialScreen() = default;

std::shared_ptr<UIButton> SocialScreen::makeTab(const std::string& picture,
                                                const std::string& name) {
  // The chosen tab shows its pressed face, also when it was chosen without a press.
  auto tab = std::make_shared<UIButton>(Assets::getTexture(picture + "_UP"),
                                        Assets::getTexture(picture + "_DOWN"),
                                        Assets::getTexture(picture + "_DOWN"));
  tab->setName(name);
  tab->access().role = platform::AccessRole::PageTab;
  // The spoken name is chosen by the picture's key; a key other than the first two is read out as
  // e-mail.
  tab->access().description = picture == "FACE"    ? "Facebook"
                              : picture == "TWITT" ? "Twitter"
                                                   : "E-mail";
  tab->toggle = true;
  _panel->addChild(tab);
  return tab;
}

std::shared_ptr<UIButton> SocialScreen::makeButton(const std::string& label,
                                                   const std::string& name) {
  auto button = makeLabelButton(name, label, kButtonSize, art::colour::kBlack);
  _panel->addChild(button);
  return button;
}

void SocialScreen::addPointer(platform::Container& form, Form under) {
  const UIButton& t = *tab(under);
  std::shared_ptr<platform::Picture> pointer = Assets::getTexture("ACTIV_POINT");
  pointer->setName("activPoint");
  pointer->setSmoothing(true);
  // Centres the pointer under its tab: a tab at 75, 150 wide, and a pointer of 20 give 140. The
  // tab's x belongs to the panel and is used unconverted, which is right as long as the form stays
  // at x 0 there.
  pointer->setPosition(std::round(t.x() + (t.width() - pointer->width()) / 2), 0);
  // As a child of the form, the pointer shows and hides with it.
  form.addChild(pointer);
}

void SocialScreen::showForm(Form form) {
  _form = form;
  for (size_t i = 0; i < _tabs.size(); ++i) {
    if (i == static_cast<size_t>(form)) {
      // Called even if this tab is already the chosen one, so that a second tap on a toggling
      // button cannot leave the row without a choice.
      _tabs[i]->activate();
    } else if (_tabs[i]->status != UIButton::UP) {
      _tabs[i]->deactivate();
    }
  }
  // A field of a form that goes keeps no focus.
  _layer.dropFocus();
  // All three are hidden first, so the switch below only has to reveal one and need not know which
  // was on show.
  facebookView->setVisible(false);
  twitterView->setVisible(false);
  emailView->setVisible(false);
  // Without a `works` callback every channel counts as working.
  const bool works = !_channels.works || _channels.works(form);
  _share->setAlpha(works ? 1 : kUnavailableAlpha);
  _share->setTakesTouches(works);
  switch (form) {
    case Form::Facebook:
      facebookView->showFacebook();
      break;
    case Form::Twitter:
      twitterView->showTwitter();
      break;
    case Form::Email:
      emailView->showEmail();
      break;
  }
}

void SocialScreen::showItem() {
  // Cleared before the layer appears, so the old contents are not seen.
  facebookView->reset();
  _layer.show();
}

void SocialScreen::hideItem() {
  _layer.hide();
  // Done after the layer is hidden, so the change of tab does not show.
  showForm(Form::Facebook);
}

void SocialScreen::onShare() {
  const std::shared_ptr<platform::Picture>& dressed = _model.getDressedImage;
  // Holds its own reference to the pixels for the length of the call. Both a missing picture and
  // one without a buffer end in the early exit below.
  const platform::PixelBufferPtr picture = dressed ? dressed->buffer() : nullptr;
  if (!picture) {
    platform::log::line("Nothing to share: no outfit picture is ready.");
    hideItem();
    return;
  }
  switch (_form) {
    case Form::Facebook:
      if (_channels.facebook) _channels.facebook(facebookView->userMessage_str, picture);
      break;
    case Form::Twitter:
      if (_channels.twitter) _channels.twitter(twitterView->userMessage_str, picture);
      break;
    case Form::Email:
      // The one path that keeps the screen open: the warning is shown and the texts stay for
      // correcting.
      if (!EmailView::validAddress(emailView->email_str)) {
        emailView->warningMessage();
        return;
      }
      if (_channels.email)
        _channels.email(emailView->subject_str, emailView->userMessage_str, emailView->email_str,
                        picture);
      break;
  }
  // Closes only after the callback has been given the texts, since they are read from the forms. A
  // channel without a callback is skipped and the screen closes all the same.
  hideItem();
}

}  // namespace kelmora
