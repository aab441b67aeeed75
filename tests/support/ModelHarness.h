#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AppEnvironment.h"
#include "app/Model.h"
#include "app/model/AppShell.h"
#include "app/model/SaveOutcome.h"
#include "app/model/WardrobeView.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/time/FrameClock.h"
#include "tests/support/TempDir.h"

namespace testing_support {

// The shell Model asks, writing down what it was asked.
struct FakeShell : kelmora::AppShell {
  std::vector<std::string> calls;
  std::vector<std::string> notices;
  std::string userID;
  std::optional<kelmora::FacebookProfile> facebook;

  void createOthers() override { calls.push_back("createOthers"); }
  void showStartScreen() override { calls.push_back("showStartScreen"); }
  void startApplication() override { calls.push_back("startApplication"); }
  void showNotice(const std::string& text) override { notices.push_back(text); }
  const std::string& currentUserId() const override { return userID; }
  void setCurrentUserId(const std::string& id) override { userID = id; }
  const kelmora::FacebookProfile* facebookProfile() const override {
    return facebook ? &*facebook : nullptr;
  }
};

// A wardrobe view that keeps what it was shown, under the main menu's names.
struct FakeView : kelmora::WardrobeView {
  std::vector<std::string> calls;
  kelmora::CategoryRecords categories;
  // The rows last set; like the main menu's, neither is reset when the list is emptied.
  kelmora::ItemRecords items_arr;
  int itemsCount = 0;
  bool itemsListed = false;
  std::optional<kelmora::FavoriteRecords> favorites_arr;
  kelmora::UserRecord user;

  void addCategories(const kelmora::CategoryRecords& rows) override {
    calls.push_back("addCategories");
    categories = rows;
  }
  void setItems(const kelmora::ItemRecords& rows) override {
    calls.push_back("setItems");
    items_arr = rows;
    itemsCount = static_cast<int>(rows.size());
    itemsListed = true;
  }
  void deleteItems() override {
    calls.push_back("deleteItems");
    itemsListed = false;
  }
  void addFavorites(const std::optional<kelmora::FavoriteRecords>& rows) override {
    calls.push_back("addFavorites");
    favorites_arr = rows;
  }
  void addNewFavorites(const kelmora::FavoriteRecords& rows) override {
    calls.push_back("addNewFavorites");
    favorites_arr = rows;
  }
  void removeFavorites() override {
    calls.push_back("removeFavorites");
    favorites_arr.reset();
  }
  void setUser(const kelmora::UserRecord& u) override {
    calls.push_back("setUser");
    user = u;
  }
  void showUserFields(const kelmora::UserRecord& u) override {
    calls.push_back("showUserFields");
    user = u;
  }
  int listedItemsCount() const override { return itemsCount; }
};

// A save's caller: "0%" when it begins, then "done" or "failed: " + text.
struct FakeOutcome : kelmora::SaveOutcome {
  std::vector<std::string> heard;
  int lastPercent = -1;
  void saveProgress(int percent) override {
    if (percent == 0) heard.push_back("0%");
    lastPercent = percent;
  }
  void saveDone() override { heard.push_back("done"); }
  void saveFailed(const std::string& text) override { heard.push_back("failed: " + text); }
};

// Model without the app: a bare headless stage, the fake shell and view, a documents folder
// of its own and the build's template database.
class ModelHarness {
 public:
  explicit ModelHarness(int width = 640, int height = 960)
      : host(width, height), model(shell, host.stage(), env) {}

  // The start timer's second tick: the profile, the database, then the shell's screens; the
  // view is handed over as Main hands over the main menu.
  void startUp() {
    host.advance(2100);
    model.setWardrobeView(&view);
    model.startApp();
  }
  void advance(double ms) { host.advance(ms); }
  // Runs frames until no picture is being written.
  void finishWrites() {
    for (int i = 0; i < 4000 && model.pictureWrites() > 0; ++i)
      host.advance(platform::FrameClock::kFrameMs);
  }

  TempDir docs;
  platform::HeadlessHost host;
  FakeShell shell;
  int quitRequests = 0;
  // Model keeps a reference to its environment: it lives here.
  kelmora::AppEnvironment env = environment();
  kelmora::Model model;
  FakeView view;

 private:
  kelmora::AppEnvironment environment() {
    kelmora::AppEnvironment e;
    e.documentsDir = docs.path();
    e.installDir = std::filesystem::path(KELMORA_ASSETS_DIR).parent_path();
    e.databaseWaitMs = 50;
    e.quit = [this] { ++quitRequests; };
    return e;
  }
};

}  // namespace testing_support
