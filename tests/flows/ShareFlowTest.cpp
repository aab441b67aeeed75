#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/ListItem.h"
#include "app/screens/EmailView.h"
#include "app/screens/FacebookView.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/SocialScreen.h"
#include "app/screens/Tryon.h"
#include "app/screens/TwitterWiew.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/social/HeadlessSocial.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Journey.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using testing_support::AppHarness;
using testing_support::logged;
using Kind = platform::HeadlessSocial::Request::Kind;

namespace {

AppHarness::Devices withSocial() {
  AppHarness::Devices d;
  d.social = true;
  return d;
}

// The log lines the headless social services wrote, in order.
std::vector<std::string> socialLines() {
  std::vector<std::string> out;
  for (const std::string& line : platform::log::lines())
    if (line.rfind("social: ", 0) == 0) out.push_back(line);
  return out;
}

}  // namespace

// A user logs in with Facebook, adds a shirt, puts it on the try-on canvas and shares the
// outfit: by e-mail (a bad address first), on Twitter and on Facebook; every request reaches
// the device's services once, with the composed picture, and is in the log. Saved, the outfit
// is shared again from the favourite viewer, with the saved picture.
TEST(ShareFlow, LogInWithFacebookComposeAndShareOnEveryChannel) {
  platform::log::setEcho(false);
  AppHarness app(640, 960, withSocial());
  testing_support::Journey go(app);
  platform::HeadlessSocial& social = app.host.social();
  app.startUp();
  platform::log::clear();

  // The Graph picture of the user, a portrait, and the browser's answer given ahead, as the
  // script step does.
  social.setPictureAnswer(platform::PixelBuffer::create(50, 100, false, 0xFF884422));
  social.logIn({"1029384756", "Ada Lovelace", "female", "London", "ada@example.org"});
  go.tap("facebook_button");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(app.main->userID, app.localIdOfFacebook("1029384756"));
  EXPECT_NE(app.main->userID, "1029384756");
  EXPECT_TRUE(app.main->facebookLogin_bool);
  // The home screen's picture reached the share form (the home screen cut it square).
  const FacebookView& form = *app.main->socialPopup->facebookView;
  EXPECT_EQ(form.userName()->text(), "Ada Lovelace");
  ASSERT_NE(form.userPicture()->buffer(), nullptr);
  EXPECT_EQ(form.userPicture()->buffer()->width(), 100);
  EXPECT_EQ(form.userPicture()->buffer()->getPixel32(50, 50), 0xFF884422u);

  go.tap("Tops");
  go.settle();
  go.addPiece({"Linen shirt", "Shirt", "Work", "Summer", "photos/clothes-shirt.jpg"});
  Items& sheet = *app.main->mainMenu->itemsScreen;
  ASSERT_EQ(sheet.items_arr.size(), 1u);
  go.tap(sheet.rowAt(0)->name());
  app.advance(400);
  go.tap("tryonButton");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Tryon);
  ASSERT_EQ(app.main->tryon->layers().size(), 1u);
  const platform::PixelBufferPtr composite = app.main->tryon->getTryonBitmapdata();
  ASSERT_NE(composite, nullptr);
  const std::string size =
      std::to_string(composite->width()) + "x" + std::to_string(composite->height());

  SocialScreen& popup = *app.main->socialPopup;
  go.tap("shareButton");
  ASSERT_TRUE(popup.visible());

  // E-mail: a bad address is refused on the form, a good one goes.
  go.tap("emailTab");
  go.tap("email_tf");
  app.host.type("ada.example.org");
  go.tap("shareDone");
  EXPECT_TRUE(popup.visible());
  EXPECT_EQ(popup.emailView->email_tf->text(), "Wrong email format!");
  EXPECT_TRUE(social.requests(Kind::Email).empty());
  go.tap("email_tf");
  app.host.key(platform::Key::End);
  for (size_t i = 0; i < std::string("Wrong email format!").size(); ++i)
    app.host.key(platform::Key::Backspace);
  app.host.type("grace@example.org");
  go.tap("subject_tf");
  app.host.type("My outfit");
  go.tap("messageText_tf");
  app.host.type("For Monday?");
  go.tap("shareDone");
  EXPECT_FALSE(popup.visible());

  // Twitter.
  go.tap("shareButton");
  go.tap("twittTab");
  EXPECT_EQ(popup.twitterView->message_tf->text(), "");
  go.tap("messageText_tf");
  app.host.type("New look #linen");
  go.tap("shareDone");
  EXPECT_FALSE(popup.visible());

  // Facebook, the form the popup opens on.
  go.tap("shareButton");
  go.tap("messageText_tf");
  app.host.type("Linen for summer");
  go.tap("shareDone");
  EXPECT_FALSE(popup.visible());
  app.advance(50);

  const auto mails = social.requests(Kind::Email);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].recipient, "grace@example.org");
  EXPECT_EQ(mails[0].subject, "My outfit");
  EXPECT_EQ(mails[0].message, "For Monday?");
  EXPECT_EQ(mails[0].pictureWidth, composite->width());
  EXPECT_EQ(mails[0].pictureHeight, composite->height());

  const std::vector<std::string> expected = {
      "social: facebook login permissions=\"user_likes,user_photos,email\"",
      "social: facebook request \"me\" fields=\"id,name,gender,location,email\"",
      "social: picture \"" + app.main->model->user_obj._userImage + "\"",
      "social: email to=\"grace@example.org\" subject=\"My outfit\" body=\"For Monday?\" plain "
      "picture=" +
          size,
      "social: twitter compose message=\"New look #linen\" picture=" + size,
      "social: facebook photo message=\"Linen for summer\" picture=" + size,
  };
  EXPECT_EQ(socialLines(), expected);
  EXPECT_EQ(logged("Mail composer opened."), 1u);
  EXPECT_EQ(logged("posted fb pic."), 1u);
  EXPECT_EQ(logged("Logged in to facebook!"), 1u);

  // The outfit saved, then shared from the favourite viewer: the saved picture goes.
  go.tap("saveButton");
  go.tap("favName_tf");
  app.host.type("Linen");
  go.tap("saveFavDone");
  for (int i = 0; i < 400 && app.main->tryon->preloadShown(); ++i) app.advance(50);
  go.tap("itemTryonButton");
  go.settle();
  go.tap("itemButton");
  go.settle();
  go.tapRow("Linen");
  go.settle();
  ASSERT_EQ(Navigator::activScreen(), ScreenIndex::FavoriteDisplay);
  const auto& favourite = app.main->model->getDressedImage;
  ASSERT_NE(favourite, nullptr);
  EXPECT_NE(favourite->buffer(), composite) << "the saved picture, not the composition";
  social.clearRequests();
  go.tap("shareFav");
  ASSERT_TRUE(popup.visible());
  go.tap("emailTab");
  go.tap("email_tf");
  app.host.type("grace@example.org");
  go.tap("shareDone");
  EXPECT_FALSE(popup.visible());
  const auto fromViewer = social.requests(Kind::Email);
  ASSERT_EQ(fromViewer.size(), 1u);
  EXPECT_EQ(fromViewer[0].pictureWidth, favourite->buffer()->width());
  EXPECT_EQ(fromViewer[0].pictureHeight, favourite->buffer()->height());
  platform::log::setEcho(true);
}
