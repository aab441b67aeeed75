/*
 * Drives the profile screen of a headless app and checks editing, photo choice, saving, log out
 * and the Escape key. Edits and photos reach the user record and the screen first, and the Profile
 * table and photo folder only through a save, so the cases compare these places with each other.
 * Most cases share a fixture that registers a local user and opens her profile through the home
 * header; the two that watch the social bridge build their own harness with a recording one.
 * Saving a photo goes on while the app's clock is advanced, so those cases step the clock until
 * the overlay is gone and then let the screens settle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/mobile/ui/UIButton.h"
#include "app/popup/ImageChoose.h"
#include "app/screens/Categories.h"
#include "app/screens/FacebookView.h"
#include "app/screens/MainMenu.h"
#include "app/screens/Profile.h"
#include "app/screens/SocialScreen.h"
#include "platform/Log.h"
#include "platform/io/ImageDecode.h"
#include "tests/app/screens/HomeFixture.h"
#include "tests/support/Journey.h"
#include "tests/support/Lookup.h"
#include "tests/support/RecordingSocial.h"

using namespace kelmora;
using home_testing::HomeApp;

namespace {

// Ties a text field's instance name to the UserRecord member it edits, so that one loop can
// compare field(f.field).text() with user().*f.member for all four.
struct FieldCase {
  const char* field;
  std::string UserRecord::*member;
};
// The order matters: a position in this list is also the index handed to Profile's highlight() and
// hint(), so "email_tf" must stay at 3. Moving an entry would make the checks look at another
// field's highlight.
const std::vector<FieldCase> kFields{{"userName_tf", &UserRecord::_userName},
                                     {"gender_tf", &UserRecord::_gender},
                                     {"location_tf", &UserRecord::_location},
                                     {"email_tf", &UserRecord::_email}};

// Ann, a local user without a photo, who has opened her profile from the home header.
struct ProfileScreen : ::testing::Test {
  HomeApp home{640, 960};
  std::string ann;

  void SetUp() override {
    ann = home.registerUser("ann", "pw");
    openProfile();
  }
  Profile& profile() { return *home.main().profile; }
  UserRecord& user() { return home.model().user_obj; }
  platform::Stage& stage() { return home.stage(); }
  platform::TextField& field(const std::string& name) {
    auto* tf = dynamic_cast<platform::TextField*>(testing_support::findIn(profile(), name));
    EXPECT_TRUE(tf) << name;
    return *tf;
  }
  // Turns a field's name into the index that highlight() and hint() take, for example 2 for
  // "location_tf"; a name that is not in kFields gives -1.
  int fieldIndex(const std::string& name) {
    for (size_t i = 0; i < kFields.size(); ++i)
      if (name == kFields[i].field) return static_cast<int>(i);
    return -1;
  }

  // Goes in through the header, as a user does, and settles before the screen is checked. An
  // ASSERT that fails in this helper, in tap or in waitForSave ends only the helper: the case is
  // marked as failed but its next lines still run.
  void openProfile() {
    ASSERT_TRUE(home.app.host.tap("header"));
    home.settle();
    ASSERT_EQ(Navigator::activScreen(), ScreenIndex::Profile);
  }
  // Advances the clock a little so that the app has reacted before the caller looks. A case that
  // must see the state right after the touch calls host.tap itself, as those that catch the
  // overlay of a photo save do.
  void tap(const std::string& name) {
    ASSERT_TRUE(home.app.host.tap(name)) << "no touchable " << name;
    home.app.advance(50);
  }
  // Replaces a field's text as a user does: focus, select all, type.
  void retype(const std::string& name, const std::string& text) {
    tap(name);
    // With everything selected, the typed text takes the place of the old one: "ann" retyped as
    // "annie" becomes "annie", not "annannie".
    home.app.host.key(platform::Key::A, {.shift = false, .ctrl = true, .alt = false});
    home.app.host.type(text);
  }
  // Steps the clock at most 600 times by 50, so a save that hangs fails the case instead of
  // blocking it. When no overlay is up the loop does nothing and only the settling remains. That
  // last step also lets the change of screen after a photo save come to its end.
  void waitForSave() {
    for (int i = 0; i < 600 && profile().preloadShown(); ++i) home.app.advance(50);
    ASSERT_FALSE(profile().preloadShown());
    home.settle();
  }
  // Reads the row itself and not the record, which is how a case tells a saved value from one that
  // was only edited. The column's name is joined into the statement because an SQL parameter can
  // stand only for a value; the id is bound as one.
  std::string column(const std::string& userId, const std::string& name) {
    return home.sql("SELECT " + name + " FROM Profile WHERE UserId = ?", {{"", userId}})
        .at(0)
        .at(name);
  }
  // The path is built from the user's id and not from the name, so renaming the user leaves it as
  // it was.
  std::filesystem::path photoFile(const std::string& userId) {
    return home.app.docs.path() / ".kelmora" / "images" / "profile" / (userId + ".jpg");
  }
  // A picture of one colour with a mark at each corner of its central square.
  struct Marked {
    platform::PixelBufferPtr picture;
    // The top left corner and the edge of the central square, in the picture's own pixels.
    int x, y, side;
  };
  // The square's edge is the shorter side and the spare pixels are halved: 4000 x 3000 gives side
  // 3000 at (500, 0). Integer division leaves an odd spare pixel on the right or at the bottom, so
  // 301 x 300 gives x = 0.
  static Marked marked(int w, int h) {
    Marked m{platform::PixelBuffer::create(w, h, false, 0xFF808080), 0, 0, std::min(w, h)};
    m.x = (w - m.side) / 2;
    m.y = (h - m.side) / 2;
    // Each corner has its own colour, so a crop that is shifted by one pixel, mirrored or turned
    // puts grey or the wrong colour in at least one of them. The last pixel inside the square is
    // at side - 1.
    m.picture->setPixel(m.x, m.y, 0xFF0000);
    m.picture->setPixel(m.x + m.side - 1, m.y, 0x00FF00);
    m.picture->setPixel(m.x, m.y + m.side - 1, 0x0000FF);
    m.picture->setPixel(m.x + m.side - 1, m.y + m.side - 1, 0xFFFF00);
    return m;
  }
  std::shared_ptr<platform::Picture> headerPhoto() {
    const auto& holder = home.view().image_sp;
    // back() must not be called on an empty list, so a header without a photo is answered with
    // null first. A last child that is not a Picture gives null as well, through the cast.
    if (holder->numChildren() == 0) return nullptr;
    return std::dynamic_pointer_cast<platform::Picture>(holder->children().back());
  }
};

}  // namespace

// The texts are compared with the record and not with literals, so the loop holds whatever
// registration filled in; only the name and the location are pinned to fixed values.
TEST_F(ProfileScreen, ALocalUserWithoutAPhotoSeesTheEmptyFrameAndTheRecordsTexts) {
  EXPECT_EQ(profile().shownPhoto(), nullptr);
  EXPECT_TRUE(profile().profilePhoto->visible());
  EXPECT_FALSE(profile().saveProfile->visible());
  EXPECT_FALSE(profile().preloadShown());
  EXPECT_EQ(field("userName_tf").text(), "ann");
  for (const FieldCase& f : kFields) {
    SCOPED_TRACE(f.field);
    EXPECT_EQ(field(f.field).text(), user().*f.member);
    EXPECT_EQ(field(f.field).type(), platform::TextFieldType::Input);
    EXPECT_FALSE(profile().highlight(fieldIndex(f.field))->visible());
  }
  // A new account has nothing for its location: it is shown empty and empty in the record.
  EXPECT_EQ(user()._location, "");
}

TEST_F(ProfileScreen, EveryEditGoesStraightIntoTheRecordAndShowsSaveProfile) {
  for (const FieldCase& f : kFields) {
    SCOPED_TRACE(f.field);
    tap(f.field);
    EXPECT_TRUE(field(f.field).focused());
    // Only the focused field's highlight shows.
    for (const FieldCase& other : kFields)
      EXPECT_EQ(profile().highlight(fieldIndex(other.field))->visible(), other.field == f.field)
          << other.field;
    // Ω takes two bytes in UTF-8 and 🙂 takes four, so the way from the keys to the record must
    // keep characters of several bytes whole. The field's own name in the text shows that it
    // arrived in the member paired with that field.
    home.app.host.type(std::string("Ω ") + f.field + " 🙂");
    EXPECT_EQ(user().*f.member, field(f.field).text());
    EXPECT_NE((user().*f.member).find(f.field), std::string::npos);
    EXPECT_TRUE(profile().saveProfile->visible());
  }
  // A touch outside every field takes the focus and the highlight away.
  home.app.host.tap(320, 900);
  home.app.advance(50);
  for (const FieldCase& f : kFields)
    EXPECT_FALSE(profile().highlight(fieldIndex(f.field))->visible());
}

TEST_F(ProfileScreen, GoingBackHidesSaveProfileAndTheEditsStayInTheRecord) {
  retype("location_tf", "Berlin");
  ASSERT_TRUE(profile().saveProfile->visible());
  tap("profileBackButton");
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_FALSE(profile().saveProfile->visible());
  EXPECT_EQ(user()._location, "Berlin");
  // Not saved: the row keeps what it had.
  EXPECT_EQ(column(ann, "UserLocation"), "");

  openProfile();
  EXPECT_EQ(field("location_tf").text(), "Berlin");
  // Opening the screen fills the field from the record, which still holds "Berlin". That filling
  // does not count as an edit, so the button stays hidden although the row and the record differ.
  EXPECT_FALSE(profile().saveProfile->visible());
}

TEST_F(ProfileScreen, ANewPhotoIsTheCentralSquareAtFullResolutionShownHereAndInTheHeaderAtOnce) {
  struct Case {
    int w, h;
  };
  // Portrait, landscape, one spare column and a picture that is square already, where the crop has
  // nothing to cut off.
  for (const Case c : {Case{3000, 4000}, Case{4000, 3000}, Case{301, 300}, Case{640, 640}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const Marked m = marked(c.w, c.h);
    profile().newUserPhoto(m.picture);
    const platform::PixelBufferPtr& square = profile().newImage;
    ASSERT_NE(square, nullptr);
    // Compares pointers, not pixels: even the 640 x 640 picture must end up in a buffer of its
    // own.
    ASSERT_NE(square, m.picture);
    EXPECT_EQ(square->width(), m.side);
    EXPECT_EQ(square->height(), m.side);
    const int last = m.side - 1;
    EXPECT_EQ(square->getPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(square->getPixel(last, 0), 0x00FF00u);
    EXPECT_EQ(square->getPixel(0, last), 0x0000FFu);
    EXPECT_EQ(square->getPixel(last, last), 0xFFFF00u);
    // The unmarked middle keeps the fill colour. getPixel leaves out the alpha, so the fill
    // 0xFF808080 is read back as 0x808080.
    EXPECT_EQ(square->getPixel(last / 2, last / 2), 0x808080u);
    // The next save stores it; the header and this screen show it already, 79 and 150
    // pixels a side.
    EXPECT_EQ(user()._userImage, "");
    EXPECT_TRUE(profile().saveProfile->visible());
    ASSERT_NE(profile().shownPhoto(), nullptr);
    // The view holds the very buffer that was cropped, not a reduced copy; only its size on
    // display is scaled down to 150.
    EXPECT_EQ(profile().shownPhoto()->buffer(), square);
    EXPECT_NEAR(profile().shownPhoto()->width(), 150, 0.01);
    EXPECT_NEAR(profile().shownPhoto()->height(), 150, 0.01);
    const auto header = headerPhoto();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->buffer(), square);
    EXPECT_NEAR(header->width(), 79, 0.01);
  }
  // A 3000 x 4000 picture keeps the square that starts 500 pixels from the top.
  const Marked tall = marked(3000, 4000);
  // (4000 - 3000) / 2 = 500. This checks marked() itself, on whose corners the loop above relies.
  EXPECT_EQ(tall.y, 500);
  EXPECT_EQ(tall.x, 0);
}

TEST_F(ProfileScreen, APressAndAReleaseOnThePhotoOpenThePopupInItsProfileMode) {
  tap("profilePhoto");
  EXPECT_TRUE(home.main().imageChoose->visible());
  EXPECT_EQ(home.main().imageChoose->type_int, 1);
  tap("imageChooseChoose");
  // Hands over the file that a user would choose, so it has to follow the tap that asks for one.
  // The advance after it gives the app time to read the picture and close the popup.
  home.app.host.media().pick(std::filesystem::path(KELMORA_FIXTURES_DIR) / "photos/person-512.png");
  home.app.advance(200);
  EXPECT_FALSE(home.main().imageChoose->visible());
  ASSERT_NE(profile().newImage, nullptr);
  EXPECT_EQ(profile().newImage->width(), 512);

  // A press that leaves the photo before its release opens nothing.
  home.main().imageChoose->hidePopup();
  const auto at = home.app.host.findTouchable("profilePhoto");
  ASSERT_TRUE(at);
  home.app.host.touchDown(at->x, at->y);
  home.app.advance(16);
  // The photo is shown 150 a side, so a move of 300 both ways ends outside it wherever the press
  // fell.
  home.app.host.touchMove(at->x + 300, at->y + 300);
  home.app.host.touchUp(at->x + 300, at->y + 300);
  home.app.advance(50);
  EXPECT_FALSE(home.main().imageChoose->visible());
}

TEST_F(ProfileScreen, APhotoThatCannotBeReadKeepsTheOneShown) {
  const Marked m = marked(400, 400);
  profile().newUserPhoto(m.picture);
  const platform::PixelBufferPtr chosen = profile().newImage;
  // Without this detour the button would still be visible from the good photo, and the check at
  // the end could not tell whether the failed one had shown it.
  tap("profileBackButton");  // hides Save Profile
  home.settle();
  openProfile();

  // Emptied just before the pick, so that the count below covers the failed reading alone: one
  // line, neither silence nor a repeat.
  platform::log::clear();
  tap("profilePhoto");
  tap("imageChooseChoose");
  home.app.host.media().pick(std::filesystem::path(KELMORA_FIXTURES_DIR) / "bad/truncated.jpg");
  home.app.advance(200);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  EXPECT_EQ(profile().newImage, chosen);
  EXPECT_EQ(profile().shownPhoto()->buffer(), chosen);
  EXPECT_EQ(headerPhoto()->buffer(), chosen);
  EXPECT_FALSE(profile().saveProfile->visible());

  // Nothing at all handed over: one line, the same photo.
  home.main().imageChoose->hidePopup();
  platform::log::clear();
  profile().newUserPhoto(nullptr);
  EXPECT_EQ(platform::log::lines().size(), 1u);
  EXPECT_EQ(profile().newImage, chosen);
  EXPECT_FALSE(profile().saveProfile->visible());
}

TEST_F(ProfileScreen, SavingWithoutAPhotoWritesTheTextsAndStaysHere) {
  retype("gender_tf", "female");
  retype("email_tf", "ann@example.org");
  tap("saveProfile");
  EXPECT_FALSE(profile().saveProfile->visible());
  // Without a photo to encode there is nothing to wait for, so the overlay is not up after the
  // tap.
  EXPECT_FALSE(profile().preloadShown());
  home.settle();
  EXPECT_EQ(column(ann, "UserGender"), "female");
  EXPECT_EQ(column(ann, "UserEmail"), "ann@example.org");
  EXPECT_EQ(column(ann, "UserImage"), "");
  // No photo, so the header is not refreshed and the screen stays.
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Profile);
  EXPECT_FALSE(std::filesystem::exists(photoFile(ann)));
}

// A new name saved without a photo shows at once where the user's name is shown: the home
// screen's header and the share popup's Facebook form; the profile stays on display.
TEST_F(ProfileScreen, ANewNameSavedWithoutAPhotoShowsAtOnceInTheHeaderAndTheShareForm) {
  // Both references are taken before the save, so the checks show that these very fields take the
  // new name while the user is still on the profile.
  const auto& header = *home.main().mainMenu->catScreen->name_tf;
  const auto& shareName = *home.main().socialPopup->facebookView->userName();
  ASSERT_EQ(header.text(), "ann");
  retype("userName_tf", "annie");
  tap("saveProfile");
  home.app.advance(50);
  EXPECT_EQ(column(ann, "UserName"), "annie");
  EXPECT_EQ(header.text(), "annie");
  EXPECT_EQ(shareName.text(), "annie");
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Profile);
}

TEST_F(ProfileScreen, SavingANewPhotoShowsTheOverlayAndEndsOnTheHomeScreenWithThePhotoStored) {
  profile().newUserPhoto(marked(2400, 3200).picture);
  std::vector<std::string> shown;
  // Tapped without the advance that tap() adds, so that the overlay is caught at its first text,
  // "0%".
  ASSERT_TRUE(home.app.host.tap("saveProfile"));
  ASSERT_TRUE(profile().preloadShown());
  EXPECT_TRUE(testing_support::findIn(profile(), "profilePreloadText_tf")->visible());
  EXPECT_EQ(column(ann, "UserImage"), "");  // the row names the photo once its file is whole
  for (int i = 0; i < 600 && profile().preloadShown(); ++i) {
    // Keeps a text only when it differs from the one before, so the list holds the steps of the
    // count and not one entry per frame.
    if (shown.empty() || shown.back() != profile().preloadText())
      shown.push_back(profile().preloadText());
    home.app.advance(16);
  }
  ASSERT_FALSE(profile().preloadShown());
  // (How the percentage counts up is the encoders' business, checked with Model's files.)
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "0%");
  // Starts below zero so that the first value, 0, passes the check that the count never falls.
  int last = -1;
  for (const std::string& s : shown) {
    // stoi stops at the percent sign, so "0%" gives 0.
    const int p = std::stoi(s);
    EXPECT_GE(p, last) << s;
    // The texts are taken only while the overlay is up, and 100 is not expected among them.
    EXPECT_LT(p, 100) << s;
    last = p;
  }
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
  EXPECT_EQ(user()._userImage, ann + ".jpg");
  EXPECT_EQ(column(ann, "UserImage"), ann + ".jpg");
  const platform::DecodedImage stored = platform::decodeImageFile(photoFile(ann));
  ASSERT_TRUE(stored.ok()) << stored.error;
  EXPECT_EQ(stored.pixels->width(), 2400);
  EXPECT_EQ(stored.pixels->height(), 2400);
  // The header and the profile show the stored photo again.
  ASSERT_NE(headerPhoto(), nullptr);
  // Read from the file just large enough for the largest size it is shown at (1/8 a side).
  EXPECT_EQ(headerPhoto()->buffer()->width(), 300);
  // 2400 / 8 = 300 pixels, which is enough for the 150 shown here and the 79 in the header.
  EXPECT_EQ(profile().shownPhoto()->buffer()->width(), 300);
  ASSERT_NE(profile().shownPhoto(), nullptr);
  // The pending photo is let go once it is stored, so the screen now shows the one read from the
  // file.
  EXPECT_EQ(profile().newImage, nullptr);
}

TEST_F(ProfileScreen, ANameAnotherAccountHoldsIsRefusedAndNothingIsSaved) {
  // Two accounts are needed: "ann" stays in the table as the name already taken, while bob is the
  // one who edits.
  home.logOut();
  const std::string bob = home.registerUser("bob", "pw");
  openProfile();
  profile().newUserPhoto(marked(300, 300).picture);
  // The photo and the location are changed along with the name, so the checks below show that a
  // refused name holds back the whole save and not just its own column.
  retype("location_tf", "Oslo");
  retype("userName_tf", "ann");
  tap("saveProfile");
  EXPECT_TRUE(profile().nameMessage()->visible());
  EXPECT_EQ(profile().nameMessage()->text(), "User already exist!");
  EXPECT_FALSE(profile().preloadShown());
  home.settle();
  EXPECT_EQ(column(bob, "UserName"), "bob");
  EXPECT_EQ(column(bob, "UserLocation"), "");
  EXPECT_EQ(column(bob, "UserImage"), "");
  EXPECT_EQ(column(ann, "UserName"), "ann");
  EXPECT_FALSE(std::filesystem::exists(photoFile(bob)));
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Profile);

  // Focusing the name again takes the message away; a name of another letter case is free,
  // as the user's own name is.
  tap("userName_tf");
  EXPECT_FALSE(profile().nameMessage()->visible());
  // The first pass renames bob to "Ann", which differs from the taken "ann" in one letter's case;
  // the second gives him his old name back.
  for (const char* name : {"Ann", "bob"}) {
    SCOPED_TRACE(name);
    retype("userName_tf", name);
    tap("saveProfile");
    EXPECT_FALSE(profile().nameMessage()->visible());
    waitForSave();
    EXPECT_EQ(column(bob, "UserName"), name);
    // "Oslo" was typed before the refusal. It stayed in the record and reaches the row with the
    // first save that is accepted.
    EXPECT_EQ(column(bob, "UserLocation"), "Oslo");
    openProfile();
  }
  // The renamed user logs in under the new name only.
  home.logOut();
  // An account "ann" with the same password exists, so this login fails only if names are compared
  // with their letter case. "Ann" itself was given up in the last pass.
  EXPECT_FALSE(home.model().setLogin("Ann", "pw"));
  home.logIn("bob", "pw");
}

TEST_F(ProfileScreen, AFacebookUserSeesTheTextsButCannotEditThemAndMayChangeThePhoto) {
  home.main().facebookLogin_bool = true;
  user()._gender = "male";
  // The flag alone changes nothing on a screen already filled; setItems is called again so that
  // the fields are set up for a Facebook user.
  profile().setItems(user());
  for (const FieldCase& f : kFields) {
    SCOPED_TRACE(f.field);
    EXPECT_EQ(field(f.field).type(), platform::TextFieldType::Dynamic);
    EXPECT_FALSE(field(f.field).selectable());
    // Touches a point 5 pixels inside the field, because tap() would demand a touchable of that
    // name and this field need not be one.
    home.app.host.tap(field(f.field).localToGlobal({5, 5}).x,
                      field(f.field).localToGlobal({5, 5}).y);
    home.app.advance(50);
    EXPECT_FALSE(field(f.field).focused());
    EXPECT_FALSE(profile().highlight(fieldIndex(f.field))->visible());
  }
  EXPECT_EQ(field("gender_tf").text(), "male");
  EXPECT_FALSE(profile().saveProfile->visible());
  tap("profilePhoto");
  EXPECT_TRUE(home.main().imageChoose->visible());
  home.main().imageChoose->hidePopup();
  profile().newUserPhoto(marked(200, 300).picture);
  EXPECT_TRUE(profile().saveProfile->visible());
  home.main().facebookLogin_bool = false;
}

TEST_F(ProfileScreen, LogOutReturnsToTheStartScreen) {
  tap("logoutButton");
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Start);
  EXPECT_TRUE(home.app.host.findTouchable("login_button"));
}

TEST(ProfileLogOut, AFacebookUserIsLoggedOutOfFacebookThroughTheBridge) {
  auto social = std::make_shared<testing_support::RecordingSocial>(false);
  testing_support::AppHarness::Devices devices;
  // The lambda holds the same shared pointer as the case, so the app reports to the recorder whose
  // counters are read below.
  devices.makeSocial = [social](platform::HeadlessHost&) { return social; };
  testing_support::AppHarness app(640, 960, devices);
  testing_support::Journey journey(app);
  app.startUp();
  journey.registerAccount("ann", "pw");
  journey.tap("header");
  journey.settle();
  // The local pass has to come first, because facebookLogouts adds up over the run: it must still
  // be 0 after a local log out and is 1 after the Facebook one.
  for (const bool facebook : {false, true}) {
    SCOPED_TRACE(facebook);
    app.main->facebookLogin_bool = facebook;
    journey.tap("logoutButton");
    journey.settle();
    EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Start);
    EXPECT_EQ(social->facebookLogouts, facebook ? 1 : 0);
    EXPECT_FALSE(app.main->facebookLogin_bool);
    // The first pass ends on the start screen, logged out. The second needs an open profile again,
    // so the user is logged in through the model and led back there without filling in the form.
    if (!facebook) {
      ASSERT_TRUE(app.main->model->setLogin("ann", "pw"));
      app.main->startScreen->startAppliacation();
      journey.settle();
      journey.tap("header");
      journey.settle();
    }
  }
}

TEST_F(ProfileScreen, EscapeEndsTheEditingFirstAndThenGoesBack) {
  // The picture popup has the key to itself.
  tap("profilePhoto");
  ASSERT_TRUE(home.main().imageChoose->visible());
  // Each press of Escape undoes one thing, the innermost first: it closes the popup, then ends the
  // editing, and leaves the screen only when neither is left.
  home.app.host.key(platform::Key::Escape);
  home.settle();
  EXPECT_FALSE(home.main().imageChoose->visible());
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Profile);

  tap("location_tf");
  home.app.host.key(platform::Key::Escape);
  home.settle();
  EXPECT_FALSE(field("location_tf").focused());
  EXPECT_FALSE(profile().highlight(fieldIndex("location_tf"))->visible());
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Profile);

  // Nothing leaves while the photo is written.
  profile().newUserPhoto(marked(2400, 3200).picture);
  ASSERT_TRUE(home.app.host.tap("saveProfile"));
  ASSERT_TRUE(profile().preloadShown());
  // The key follows the tap with no advance between them, so the save is certain to be under way
  // when it arrives.
  home.app.host.key(platform::Key::Escape);
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::Profile);
  waitForSave();  // the refreshed header ends on the home screen
  openProfile();

  home.app.host.key(platform::Key::Escape);
  home.settle();
  EXPECT_EQ(Navigator::activScreen(), ScreenIndex::MainMenu);
}

TEST_F(ProfileScreen, AnEmptyFieldShowsAHintUntilItIsFocusedOrFilled) {
  struct Expect {
    const char* field;
    const char* hint;
    bool shown;
  };
  // Registration fills in the name but neither the gender, the location nor the e-mail address, so
  // three of the four hints show at first.
  for (const Expect e :
       {Expect{"userName_tf", "Your name", false}, Expect{"gender_tf", "Add your gender", true},
        Expect{"location_tf", "Add your location", true},
        Expect{"email_tf", "Add your e-mail address", true}}) {
    SCOPED_TRACE(e.field);
    const auto& hint = profile().hint(fieldIndex(e.field));
    EXPECT_EQ(hint->text(), e.hint);
    EXPECT_EQ(hint->visible(), e.shown);
    EXPECT_FALSE(hint->takesTouches());
    // The hint sits at its field's own position, so what is typed appears where the hint was.
    EXPECT_DOUBLE_EQ(hint->x(), field(e.field).x());
    EXPECT_DOUBLE_EQ(hint->y(), field(e.field).y());
  }
  const auto& gender = profile().hint(fieldIndex("gender_tf"));
  tap("gender_tf");  // the hint lies under its field, which takes the tap
  EXPECT_TRUE(field("gender_tf").focused());
  EXPECT_FALSE(gender->visible());
  home.app.host.type("x");
  // Enter ends the editing. The hint stays hidden all the same, because the field now holds "x".
  home.app.host.key(platform::Key::Enter);
  EXPECT_FALSE(gender->visible());
  tap("gender_tf");
  // Removes the "x". The hint needs both an empty field and no focus, so it returns only with the
  // Enter that follows.
  home.app.host.key(platform::Key::Backspace);
  EXPECT_FALSE(gender->visible());  // still focused
  home.app.host.key(platform::Key::Enter);
  EXPECT_TRUE(gender->visible());
  EXPECT_EQ(user()._gender, "");

  // A Facebook user cannot edit, so nothing invites it.
  home.main().facebookLogin_bool = true;
  profile().setItems(user());
  // The gender, the location and the e-mail address are still empty here, so it is the Facebook
  // flag that hides their hints and not a text.
  for (const FieldCase& f : kFields) EXPECT_FALSE(profile().hint(fieldIndex(f.field))->visible());
  home.main().facebookLogin_bool = false;
}

TEST(ProfileFacebook, TheGraphPictureShowsAndAPhotoOfTheirOwnReplacesItInThisRun) {
  auto social = std::make_shared<testing_support::RecordingSocial>(false);
  testing_support::AppHarness::Devices devices;
  devices.makeSocial = [social](platform::HeadlessHost&) { return social; };
  testing_support::AppHarness app(640, 960, devices);
  testing_support::Journey journey(app);
  app.startUp();
  journey.registerAccount("ann", "pw");
  // The same user as a Facebook login would make them.
  Main& main = *app.main;
  main.facebookLogin_bool = true;
  main.userID = "10002000300";
  UserRecord& user = main.model->user_obj;
  user._id = main.userID;
  user._userImage = "https://graph.example/10002000300/picture?type=large";
  main.mainMenu->setUser(user);
  // The record's image is a web address and not a file's name, so setting the user asks the bridge
  // for it, once.
  ASSERT_EQ(social->fetches.size(), 1u);
  EXPECT_EQ(social->fetches[0].address, user._userImage);
  // Answers the fetch by hand. The picture is 200 x 100, so the square cut from its middle is 100
  // a side.
  social->fetches[0].done(platform::PixelBuffer::create(200, 100, false, 0xFF3366CC));
  journey.settle();
  main.navigator->goForvardScreen(ScreenIndex::Profile);
  journey.settle();
  Profile& profile = *main.profile;
  ASSERT_NE(profile.shownPhoto(), nullptr);
  EXPECT_EQ(profile.shownPhoto()->buffer()->width(), 100);  // the centred square
  EXPECT_EQ(profile.shownPhoto()->buffer()->getPixel(50, 50), 0x3366CCu);

  // A photo of their own: written under their id, shown at once and after the save.
  profile.newUserPhoto(platform::PixelBuffer::create(300, 400, false, 0xFFCC3300));
  journey.tap("saveProfile");
  for (int i = 0; i < 200 && profile.preloadShown(); ++i) app.advance(50);
  journey.settle();
  // The file's name has replaced the address in the record, so the photo is looked up in the
  // folder from now on.
  EXPECT_EQ(user._userImage, "10002000300.jpg");
  EXPECT_EQ(social->fetches.size(), 1u);  // read from the profile folder, not fetched
  EXPECT_TRUE(std::filesystem::exists(app.docs.path() / ".kelmora" / "images" / "profile" /
                                      "10002000300.jpg"));
  ASSERT_NE(profile.shownPhoto(), nullptr);
  const uint32_t shown = profile.shownPhoto()->buffer()->getPixel(10, 10);
  // getPixel carries no alpha, so shifting 0xCC3300 right by 16 bits leaves the red part, 0xCC.
  // The margin of 6 is there because JPEG does not keep colours exactly.
  EXPECT_NEAR(static_cast<int>(shown >> 16), 0xCC, 6);
  main.facebookLogin_bool = false;
}
