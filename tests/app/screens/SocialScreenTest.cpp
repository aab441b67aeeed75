#include "app/screens/SocialScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/screens/EmailView.h"
#include "app/screens/FacebookView.h"
#include "app/screens/TwitterWiew.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Stage.h"
#include "platform/social/HeadlessSocial.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"
#include "tests/support/NoticeDump.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::logged;
using Form = SocialScreen::Form;
using Kind = platform::HeadlessSocial::Request::Kind;

namespace {

// Switches on the harness's own social services, which the fixture reaches through
// app.host.social().
AppHarness::Devices withSocial() {
  AppHarness::Devices d;
  d.social = true;
  return d;
}

// The share popup open over the start screen with a picture of 40 x 60 ready to send, the
// headless social services as the device's (logged in with Facebook unless a test says not).
struct Share : ::testing::Test {
  AppHarness app{640, 960, withSocial()};

  // The order matters: the popup exists only after start-up, the login and the picture must be in
  // place before it opens, and the log is cleared last so that tests count from zero.
  void SetUp() override {
    platform::log::setEcho(false);
    app.startUp();
    social().keepLogin({"42", "Ada", "", "", ""});
    app.main->model->getDressedImage =
        platform::Picture::create(platform::PixelBuffer::create(40, 60, false, 0xFF336699), true);
    popup().showItem();
    platform::log::clear();
  }
  // The echo setting belongs to the log and not to the fixture, so it would carry over into later
  // tests if it were not turned back on.
  void TearDown() override { platform::log::setEcho(true); }

  SocialScreen& popup() { return *app.main->socialPopup; }
  FacebookView& facebook() { return *popup().facebookView; }
  TwitterWiew& twitter() { return *popup().twitterView; }
  EmailView& email() { return *popup().emailView; }
  platform::HeadlessSocial& social() { return app.host.social(); }

  // The ASSERT leaves only this helper: after a missed tap the clock is not advanced, but the
  // calling test goes on with its next line.
  void tap(const std::string& name) {
    ASSERT_TRUE(app.host.tap(name)) << "no touchable " << name;
    app.advance(20);
  }
  // Taps the field named `field` of the form on display and types `text` into it.
  void typeInto(const std::string& field, const std::string& text) {
    // The tap gives the field the focus, and the typed text goes to whatever has the focus. All
    // three forms have a field called messageText_tf, so the wanted form must be on display first.
    tap(field);
    app.host.type(text);
  }
  // Which forms are visible, in the order of the tabs.
  std::vector<bool> formsShown() {
    return {facebook().visible(), twitter().visible(), email().visible()};
  }
  // Which tabs show their pressed face, in their order.
  std::vector<bool> tabsDown() {
    // Any status other than UP counts as pressed.
    std::vector<bool> down;
    for (Form f : {Form::Facebook, Form::Twitter, Form::Email})
      down.push_back(popup().tab(f)->status != UIButton::UP);
    return down;
  }
};

}  // namespace

TEST_F(Share, TheTabsShowOneFormEachWithAPointerUnderItsTabAndEmptyItAgain) {
  EXPECT_TRUE(popup().visible());
  EXPECT_EQ(formsShown(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(tabsDown(), (std::vector<bool>{true, false, false}));

  // Each form's pointer lies at its top edge, centred under that form's tab.
  const std::vector<std::pair<platform::Container*, Form>> forms = {
      {&facebook(), Form::Facebook}, {&twitter(), Form::Twitter}, {&email(), Form::Email}};
  // Pointer, form and tab are compared in stage coordinates because their own coordinates are
  // relative to different parents. The two hidden forms are measured as well, without being shown
  // first.
  for (const auto& [form, f] : forms) {
    SCOPED_TRACE(form->name());
    platform::DisplayObject* pointer = testing_support::findIn(*form, "activPoint");
    ASSERT_NE(pointer, nullptr);
    const platform::Rect p = pointer->getBounds(&app.host.stage());
    const platform::Rect t = popup().tab(f)->getBounds(&app.host.stage());
    EXPECT_NEAR(p.x + p.width / 2, t.x + t.width / 2, 1);
    EXPECT_NEAR(p.y, form->getBounds(&app.host.stage()).y, 1);
    EXPECT_GE(p.y, t.y + t.height - 1) << "below the tab band";
  }

  tap("twittTab");
  EXPECT_EQ(formsShown(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(tabsDown(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(popup().activeForm(), Form::Twitter);
  EXPECT_EQ(twitter().message_tf->text(), "") << "the compose sheet is there";
  typeInto("messageText_tf", "Sunday");
  EXPECT_EQ(twitter().userMessage_str, "Sunday");
  // The tab of the form on display empties it.
  tap("twittTab");
  // The stored string and the visible field are separate copies of the text, so both have to be
  // checked after emptying.
  EXPECT_EQ(twitter().userMessage_str, "");
  EXPECT_EQ(twitter().message_tf->text(), "");
  EXPECT_EQ(tabsDown(), (std::vector<bool>{false, true, false}));

  tap("emailTab");
  EXPECT_EQ(formsShown(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(tabsDown(), (std::vector<bool>{false, false, true}));
  typeInto("email_tf", "ann@example.org");
  typeInto("subject_tf", "Look");
  typeInto("messageText_tf", "What do you think?");
  EXPECT_EQ(email().email_str, "ann@example.org");
  EXPECT_EQ(email().subject_str, "Look");
  EXPECT_EQ(email().userMessage_str, "What do you think?");
  tap("faceTab");
  tap("emailTab");
  for (const auto& tf : {email().email_tf, email().subject_tf, email().message_tf})
    EXPECT_EQ(tf->text(), "") << tf->name();
  // The joined string is empty only if all three parts are, so one check covers them.
  EXPECT_EQ(email().email_str + email().subject_str + email().userMessage_str, "");

  // Cancel closes; the popup opens again on the Facebook form with an empty message.
  tap("faceTab");
  // This text is left in a form that is hidden when the popup closes, so the checks at the end
  // show that reopening clears more than the form last on display.
  typeInto("messageText_tf", "left over");
  tap("emailTab");
  tap("shareCancel");
  EXPECT_FALSE(popup().visible());
  // The return to the Facebook form happens on closing, before the popup is shown again.
  EXPECT_EQ(popup().activeForm(), Form::Facebook);
  EXPECT_TRUE(social().requests().empty());
  popup().showItem();
  EXPECT_EQ(formsShown(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(facebook().message_tf->text(), "");
  EXPECT_EQ(facebook().userMessage_str, "");
}

TEST_F(Share, AFocusedFieldTintsItsBoxAndFocusKeepsTheText) {
  tap("emailTab");
  // Looks up the box behind a field by the field's name plus "_back", so "email_tf" leads to
  // "email_tf_back".
  auto back = [this](const std::string& field) {
    return testing_support::findIn(email(), field + "_back");
  };
  typeInto("email_tf", "a@b.c");
  // Only the three colour multipliers are set; the comparison also covers the remaining values,
  // which must still be at their defaults.
  platform::ColorTransform tint;
  tint.redMultiplier = 0.5;
  tint.greenMultiplier = 0.8;
  tint.blueMultiplier = 1;
  EXPECT_EQ(back("email_tf")->colorTransform(), tint);
  // Moving the focus must do two things: clear the tint of the box just left and tint the new one.
  // At most one box is tinted at a time.
  tap("subject_tf");
  EXPECT_TRUE(back("email_tf")->colorTransform().isIdentity());
  EXPECT_EQ(back("subject_tf")->colorTransform(), tint);
  tap("email_tf");
  EXPECT_EQ(email().email_tf->text(), "a@b.c") << "focus does not empty the field";
  EXPECT_EQ(email().email_str, "a@b.c");
  // Closing takes the focus away and the tint with it.
  tap("shareCancel");
  EXPECT_TRUE(back("email_tf")->colorTransform().isIdentity());
  EXPECT_EQ(app.host.stage().focus(), nullptr);
}

TEST_F(Share, TheAddressCheckWantsAnAtAndADotAndRefusesWhatTheComposerWouldMisread) {
  struct Case {
    const char* address;
    bool sent;
  };
  const Case cases[] = {
      {"ann@example", false},                         // no dot
      {"ann.example.org", false},                     // no at
      {"", false},                                    //
      {"first.last@host", true},                      // the only dot before the "@"
      {".@", true},                                   // both, nothing else asked
      {"ann@example.org", true},                      //
      {"-x@example.org", false},                      // would read as an option
      {"ann@example.org?attach=/etc/passwd", false},  // a mail address's own header fields
      {"ann@example.org&cc=eve@example.org", false},  //
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    social().clearRequests();
    platform::log::clear();
    popup().showItem();
    tap("emailTab");
    typeInto("subject_tf", "Hi");
    if (*c.address) typeInto("email_tf", c.address);
    tap("shareDone");
    if (c.sent) {
      EXPECT_FALSE(popup().visible());
      const auto mails = social().requests(Kind::Email);
      ASSERT_EQ(mails.size(), 1u);
      EXPECT_EQ(mails[0].recipient, c.address);
      EXPECT_EQ(mails[0].subject, "Hi");
      EXPECT_EQ(mails[0].pictureWidth, 40);
      EXPECT_EQ(logged("Mail composer opened."), 1u);
    } else {
      EXPECT_TRUE(popup().visible());
      EXPECT_EQ(email().email_tf->text(), "Wrong email format!");
      EXPECT_EQ(email().email_tf->textFormat().color, kelmora::art::colour::kError);
      EXPECT_EQ(email().email_str, c.address) << "what was typed stays";
      EXPECT_TRUE(social().requests().empty());
      // Share again without an edit: the warning again.
      tap("shareDone");
      EXPECT_TRUE(popup().visible());
      EXPECT_EQ(email().email_tf->text(), "Wrong email format!");
      tap("shareCancel");
    }
  }

  // A one-line field takes no control characters from the keyboard; the check refuses them
  // all the same.
  EXPECT_FALSE(EmailView::validAddress("ann@exa\tmple.org"));
  EXPECT_FALSE(EmailView::validAddress("ann@example.org\n"));
  EXPECT_FALSE(EmailView::validAddress(std::string("ann@exa\x7Fmple.org")));

  // An edit starts from the warning: the typed text follows it.
  popup().showItem();
  tap("emailTab");
  typeInto("email_tf", "ann");
  tap("shareDone");
  tap("email_tf");
  app.host.key(platform::Key::End);
  app.host.type("x");
  EXPECT_EQ(email().email_str, "Wrong email format!x");
  // Edited, it is the user's text: the field's own colour again.
  EXPECT_NE(email().email_tf->textFormat().color, kelmora::art::colour::kError);
  EXPECT_NE(email().email_tf->formatAt(0).color, kelmora::art::colour::kError);
}

// Requests are not cleared between the shares: one photo post and one tweet make 2 in total, and
// the last share brings the photo posts alone to 2.
TEST_F(Share, ShareSendsByTheFormOnDisplayAndCloses) {
  tap("faceTab");
  typeInto("messageText_tf", "My Sunday outfit");
  tap("shareDone");
  EXPECT_FALSE(popup().visible());
  ASSERT_EQ(social().requests(Kind::PhotoPost).size(), 1u);
  EXPECT_EQ(social().requests(Kind::PhotoPost)[0].message, "My Sunday outfit");
  EXPECT_EQ(social().requests(Kind::PhotoPost)[0].pictureHeight, 60);
  EXPECT_EQ(logged("posted fb pic."), 1u);

  popup().showItem();
  tap("twittTab");
  typeInto("messageText_tf", "#ootd");
  tap("shareDone");
  EXPECT_FALSE(popup().visible());
  ASSERT_EQ(social().requests(Kind::Tweet).size(), 1u);
  EXPECT_EQ(social().requests(Kind::Tweet)[0].message, "#ootd");
  EXPECT_EQ(social().requests().size(), 2u) << "exactly one action per Share";

  // Messages may be empty.
  popup().showItem();
  // No tab is tapped here, because a reopened popup starts on the Facebook form.
  tap("shareDone");
  EXPECT_EQ(social().requests(Kind::PhotoPost).size(), 2u);
  EXPECT_EQ(social().requests(Kind::PhotoPost)[1].message, "");
}

TEST_F(Share, AChannelThatCannotWorkSaysSoOrOffersNoShare) {
  // A local user who never logged in with Facebook: Share says so in the notice.
  social().logoutFacebook();
  app.advance(20);
  social().setTwitterAvailable(false);
  social().setEmailAvailable(false);
  social().clearRequests();
  platform::log::clear();

  tap("shareDone");
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(logged("Not logged in!"), 1u);
  EXPECT_EQ(testing_support::noticeInDump(app), Main::kFacebookShareNeedsLogin);

  // No compose sheet, no composer: their Share is offered unavailable, and the Twitter form
  // shows why in the error colour.
  popup().showItem();
  tap("twittTab");
  EXPECT_EQ(twitter().message_tf->text(), "Twitter not available on this device.");
  EXPECT_EQ(twitter().message_tf->textFormat().color, kelmora::art::colour::kError);
  EXPECT_DOUBLE_EQ(popup().shareButton()->alpha(), 0.3);
  EXPECT_FALSE(app.host.findTouchable("shareDone"));
  tap("emailTab");
  EXPECT_FALSE(app.host.findTouchable("shareDone"));
  EXPECT_TRUE(popup().visible());
  // Facebook can log in: its Share is there again.
  tap("faceTab");
  EXPECT_DOUBLE_EQ(popup().shareButton()->alpha(), 1);
  EXPECT_TRUE(app.host.findTouchable("shareDone"));
  EXPECT_TRUE(social().requests().empty());
}

TEST_F(Share, WithoutAPictureNothingIsSentAndEscapeCloses) {
  // Undoes the picture prepared in SetUp. The login remains, so the missing picture is the sole
  // reason why nothing is sent.
  app.main->model->getDressedImage.reset();
  tap("shareDone");
  EXPECT_FALSE(popup().visible());
  EXPECT_TRUE(social().requests().empty());
  EXPECT_EQ(logged("Nothing to share: no outfit picture is ready."), 1u);

  popup().showItem();
  tap("emailTab");
  typeInto("email_tf", "a@b.c");
  // Escape is pressed while a field of the e-mail form has the focus, and it must still close the
  // popup and go back to the Facebook form like the cancel button.
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(popup().visible());
  EXPECT_EQ(popup().activeForm(), Form::Facebook);
}

TEST_F(Share, TheFacebookFormShowsTheUsersPictureAsASquareWithWhiteBands) {
  // Until the first setItems the picture and the name are empty.
  EXPECT_EQ(facebook().userPicture()->buffer(), nullptr);
  EXPECT_EQ(facebook().userName()->text(), "");

  // Set before setItems, because the form is expected to show this name once setItems has run.
  app.main->model->user_obj._userName = "Ada";
  // A portrait picture: 60 wide, 120 high, red.
  const auto portrait = platform::PixelBuffer::create(60, 120, false, 0xFFFF0000);
  facebook().setItems(platform::Picture::create(portrait, true));
  const platform::PixelBufferPtr square = facebook().userPicture()->buffer();
  ASSERT_NE(square, nullptr);
  const double factor = Model::viewWidth() / 640.0;
  // At a view width of 640 the side is 100. The 60 x 120 portrait is then scaled to 50 x 100 and
  // fills columns 25 to 74, with 25 white columns on either side.
  const int side = static_cast<int>(std::lround(100 * factor));
  EXPECT_EQ(square->width(), side);
  EXPECT_EQ(square->height(), side);
  // The picture's 60 of 120 columns lie in the middle half; white bands on both sides.
  const uint32_t white = 0xFFFFFFFF, red = 0xFFFF0000;
  const int mid = side / 2;
  // Samples stay two pixels or more away from the edges, where scaling may blend colours. With a
  // side of 100, columns 2, 23 and 97 are white, and 27 and 50 are red.
  EXPECT_EQ(square->getPixel32(2, mid), white);
  EXPECT_EQ(square->getPixel32(side - 3, mid), white);
  EXPECT_EQ(square->getPixel32(mid, mid), red);
  EXPECT_EQ(square->getPixel32(side / 4 + 2, 2), red);
  EXPECT_EQ(square->getPixel32(side / 4 - 2, 2), white);
  EXPECT_EQ(facebook().userName()->text(), "Ada");
  // The name beside the picture, the message box below it.
  const auto* message = testing_support::findIn(facebook(), "messageText_tf_back");
  ASSERT_NE(message, nullptr);
  // The name starts 10 design pixels, scaled by the factor, to the right of the picture; the
  // tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(facebook().userName()->x(),
              facebook().userPicture()->x() + facebook().userPicture()->width() + 10 * factor, 1);
  EXPECT_GE(message->y(), facebook().userPicture()->y() + facebook().userPicture()->height());

  // A landscape picture is cut to its middle square: no white.
  const auto landscape = platform::PixelBuffer::create(300, 100, false, 0xFF00FF00);
  facebook().setItems(platform::Picture::create(landscape, true));
  const platform::PixelBufferPtr cut = facebook().userPicture()->buffer();
  // Of the 300 columns the middle 100 remain and fill the square completely, so even opposite
  // corners must be green.
  EXPECT_EQ(cut->getPixel32(0, 0), 0xFF00FF00u);
  EXPECT_EQ(cut->getPixel32(side - 1, side - 1), 0xFF00FF00u);
}

// Works without the fixture because the screen size differs per round: a fresh app is built for
// each of the four sizes, and echo is switched by hand.
TEST(SharePopupLayout, EveryFormLiesBetweenItsPointerAndTheButtonsOnEveryScreen) {
  platform::log::setEcho(false);
  for (const auto& [w, h] :
       {std::pair{640, 960}, std::pair{480, 720}, std::pair{1080, 1920}, std::pair{768, 1024}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    AppHarness app(w, h, withSocial());
    app.startUp();
    SocialScreen& popup = *app.main->socialPopup;
    app.main->model->user_obj._userName = "Ada";
    // Fills in the picture and the name first, so that the Facebook form is measured with its full
    // content.
    popup.facebookView->setItems(
        platform::Picture::create(platform::PixelBuffer::create(60, 120, false), true));
    popup.showItem();
    const platform::Stage& stage = app.host.stage();
    // Measured once per size and used as the lower limit for all three forms.
    const double buttonsTop = popup.shareButton()->getBounds(&stage).y;
    const std::vector<std::pair<Form, const platform::Container*>> forms = {
        {Form::Facebook, popup.facebookView.get()},
        {Form::Twitter, popup.twitterView.get()},
        {Form::Email, popup.emailView.get()}};
    for (const auto& [f, form] : forms) {
      popup.showForm(f);
      SCOPED_TRACE(form->name());
      const platform::DisplayObject* pointer = testing_support::findIn(*form, "activPoint");
      ASSERT_NE(pointer, nullptr);
      const double pointerBottom = pointer->getBounds(&stage).bottom();
      for (const platform::DisplayObjectPtr& child : form->children()) {
        // The pointer is the upper limit itself and starts above its own bottom edge, so it would
        // fail the check.
        if (child.get() == pointer) continue;
        const platform::Rect b = child->getBounds(&stage);
        // Children without any extent, such as a text with nothing in it, cover no area and can't
        // overlap anything.
        if (b.width <= 0 || b.height <= 0) continue;
        EXPECT_GE(b.y, pointerBottom - 0.5) << child->name();
        // A child must end at least 4 pixels above the buttons: with their top at 800, its bottom
        // may reach 796. The upper limit is looser and forgives half a pixel.
        EXPECT_LE(b.bottom(), buttonsTop - 4) << child->name();
      }
    }
  }
  platform::log::setEcho(true);
}

// The share popup's keys: Escape closes it wherever the focus is; Enter and Tab stay the
// fields' own (a line break in the message, nothing in the address) and never send.
TEST(ShareKeys, EnterAndTabStayTheFieldsOwnAndNothingIsSent) {
  AppHarness app{640, 960, withSocial()};
  app.startUp();
  app.main->model->getDressedImage =
      platform::Picture::create(platform::PixelBuffer::create(40, 60, false, 0xFF336699), true);
  SocialScreen& popup = *app.main->socialPopup;
  popup.showItem();
  ASSERT_TRUE(app.host.tap("messageText_tf"));
  app.host.type("one");
  app.host.key(platform::Key::Enter);
  app.host.type("two");
  EXPECT_EQ(popup.facebookView->message_tf->text(), "one\ntwo");
  ASSERT_TRUE(app.host.tap("emailTab"));
  ASSERT_TRUE(app.host.tap("email_tf"));
  app.host.type("a@b.c");
  app.host.key(platform::Key::Tab);
  app.host.key(platform::Key::Enter);
  EXPECT_EQ(app.host.stage().focus(), popup.emailView->email_tf.get());
  EXPECT_EQ(popup.emailView->email_str, "a@b.c");
  EXPECT_TRUE(popup.visible());
  EXPECT_TRUE(app.host.social().requests().empty());
  app.host.key(platform::Key::Escape);
  EXPECT_FALSE(popup.visible());
  EXPECT_EQ(app.host.stage().focus(), nullptr);
  EXPECT_EQ(app.host.stage().topModal(), nullptr);
}
