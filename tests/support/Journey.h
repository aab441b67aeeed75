#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "app/Main.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/NewItem.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/events/InputEvents.h"
#include "tests/support/AppHarness.h"

namespace testing_support {

// A piece as a user describes it on the add-item form: its name, the pick lists' rows and the
// test photo picked for it (a path inside the fixtures folder).
struct FormPiece {
  std::string name;
  std::string type;
  std::string occasion;
  std::string season;
  std::string photo;
};

// The steps that whole journeys through the headless app share, each by touch as at the
// device. A step that cannot be taken fails the test where it stands.
class Journey {
 public:
  explicit Journey(AppHarness& app) : _app(app) {}

  // A slide: its delay and duration, and the quality restore after it.
  void settle() { _app.advance(300 + 300 + 250); }

  void tap(const std::string& name) {
    ASSERT_TRUE(_app.host.tap(name)) << "no touchable " << name;
    _app.advance(50);
  }

  // Taps a pick list's row, dragging the list up first while the row lies below its window
  // (the lists are in the order of the names).
  void tapRow(const std::string& row) {
    for (int drags = 0; drags < 4 && !_app.host.findTouchable(row); ++drags) {
      _app.host.drag(320, 650, 320, 350, 300);
      _app.advance(1500);
    }
    tap(row);
  }

  // From the start screen to the main menu through the registration form.
  void registerAccount(const std::string& user, const std::string& password) {
    tap("register_button");
    for (const auto& [field, text] :
         {std::pair{"userReg_tf", user}, std::pair{"passReg_tf", password},
          std::pair{"passRepeatReg_tf", password}}) {
      tap(field);
      _app.host.type(text);
    }
    tap("registerDone");
    settle();
    ASSERT_EQ(kelmora::Navigator::activScreen(), kelmora::ScreenIndex::MainMenu);
  }

  // From the start screen to the main menu through the login form.
  void logIn(const std::string& user, const std::string& password) {
    tap("login_button");
    for (const auto& [field, text] : {std::pair{"user_tf", user}, std::pair{"pass_tf", password}}) {
      tap(field);
      _app.host.type(text);
    }
    tap("loginDone");
    settle();
    ASSERT_EQ(kelmora::Navigator::activScreen(), kelmora::ScreenIndex::MainMenu);
  }

  // From the items sheet: the add button, the form and its pick lists, the library's pick,
  // the hand-over, Done, and the frames until the saved piece is back in the grid.
  void addPiece(const FormPiece& p) {
    tap("addButton");
    settle();
    tap("name_tf");
    _app.host.type(p.name);
    _app.host.key(platform::Key::Enter);
    for (const auto& [button, row] :
         {std::pair{"selectType", p.type}, std::pair{"selectOccasion", p.occasion},
          std::pair{"selectSeason", p.season}}) {
      tap(button);
      tapRow(row);
      tap("filterAddDone");
    }
    tap("photoButton");
    tap("newItemChoose");
    _app.host.media().pick(std::filesystem::path(KELMORA_FIXTURES_DIR) / p.photo);
    _app.advance(kelmora::NewItem::kHandOverMs + 150);
    ASSERT_NE(_app.main->addNewItem->processedBitmap(), nullptr) << p.name;
    tap("editorDone");
    settle();
    const kelmora::Items& sheet = *_app.main->mainMenu->itemsScreen;
    for (int i = 0; i < 400 && sheet.preloader->visible(); ++i) _app.advance(50);
    ASSERT_FALSE(sheet.preloader->visible()) << p.name;
    _app.advance(200);  // the reloaded grid asks for its thumbnails
  }

 private:
  AppHarness& _app;
};

}  // namespace testing_support
