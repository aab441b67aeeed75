// Every input field of the app takes at most as many characters as its use needs: a name
// 100, an e-mail address 254, a message 2,000, a password 128. Without a limit a pasted
// megabyte would be stored and make every later screen that shows it crawl.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/popup/LoginPopup.h"
#include "app/popup/SaveFavPopup.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/EmailView.h"
#include "app/screens/FacebookView.h"
#include "app/screens/Profile.h"
#include "app/screens/SocialScreen.h"
#include "app/screens/TwitterWiew.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"
#include "platform/text/Utf8.h"
#include "tests/support/AppHarness.h"
#include "tests/support/Lookup.h"

using namespace kelmora;
using testing_support::AppHarness;

namespace {

// Every text field below `root` (the root too), visible or not.
void collectFields(const std::shared_ptr<platform::DisplayObject>& root,
                   std::vector<std::shared_ptr<platform::TextField>>& out) {
  if (auto tf = std::dynamic_pointer_cast<platform::TextField>(root)) out.push_back(tf);
  if (auto c = std::dynamic_pointer_cast<platform::Container>(root))
    for (const platform::DisplayObjectPtr& child : c->children()) collectFields(child, out);
}

}  // namespace

TEST(TextLimits, EveryInputFieldHasTheLimitOfItsUse) {
  AppHarness app(640, 960);
  app.startUp();
  Main& main = *app.main;
  // The profile's fields are inputs for a local user.
  main.profile->setItems(UserRecord{});
  const std::map<std::string, int> expected = {
      {"user_tf", 100},          {"userReg_tf", 100},  {"pass_tf", 128},    {"passReg_tf", 128},
      {"passRepeatReg_tf", 128}, {"userName_tf", 100}, {"gender_tf", 100},  {"location_tf", 100},
      {"email_tf", 254},         {"name_tf", 100},     {"favName_tf", 100}, {"subject_tf", 254},
      {"messageText_tf", 2000},
  };
  std::vector<std::shared_ptr<platform::TextField>> fields;
  for (const std::shared_ptr<platform::DisplayObject>& root :
       std::vector<std::shared_ptr<platform::DisplayObject>>{
           main.loginPopup, main.profile, main.addNewItem, main.saveFavPopup,
           main.socialPopup->facebookView, main.socialPopup->twitterView,
           main.socialPopup->emailView})
    collectFields(root, fields);

  std::map<std::string, int> seen;
  for (const auto& f : fields) {
    if (f->type() != platform::TextFieldType::Input) continue;
    SCOPED_TRACE(f->name());
    ASSERT_TRUE(expected.count(f->name())) << "an input field without a known use";
    EXPECT_EQ(f->maxChars(), expected.at(f->name()));
    ++seen[f->name()];
  }
  for (const auto& [name, limit] : expected) EXPECT_GT(seen[name], 0) << name;
  // The e-mail form and the profile both have an "email_tf"; the three share forms each a
  // message.
  EXPECT_EQ(seen["email_tf"], 2);
  EXPECT_EQ(seen["messageText_tf"], 3);
}

// Typed into the registration form, a long name stops at the limit and the shared text
// follows what the field holds.
TEST(TextLimits, ALongNameTypedIntoTheRegistrationFormStopsAtTheLimit) {
  AppHarness app(640, 960);
  app.startUp();
  LoginPopup& popup = *app.main->loginPopup;
  popup.showItem("register", [] {});
  ASSERT_TRUE(app.host.tap("userReg_tf"));
  app.host.type(std::string(100000, 'n'));
  auto* field = dynamic_cast<platform::TextField*>(testing_support::findIn(popup, "userReg_tf"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), std::string(100, 'n'));
  EXPECT_EQ(popup.user_str, std::string(100, 'n'));
  popup.hideItem();
}
