// The journal of operations in flight: every save and deletion writes its record before it
// touches a file and removes it once it is over, so that a record found at a start names
// exactly an operation a killed process left half-done.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Model.h"
#include "app/model/IntentJournal.h"
#include "app/model/StartupRecovery.h"
#include "app/model/Statements.h"
#include "app/objects/Item.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "tests/support/ModelHarness.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
namespace fs = std::filesystem;
using testing_support::FakeOutcome;
using testing_support::writeFile;

namespace {

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setEcho(false);
    h.startUp();
    h.model.registerUser("ann", "pw");
    h.model.firstLoadUser();
    uid = h.shell.userID;
  }
  void TearDown() override { platform::log::setEcho(true); }

  fs::path kelmora() const { return h.docs.path() / ".kelmora"; }
  std::vector<IntentJournal::Entry> records() const { return journal.read().entries; }
  static platform::PixelBufferPtr picture() {
    auto b = platform::PixelBuffer::create(40, 30);
    b->fillRect({0, 0, 20, 30}, 0xFF2040A0);
    return b;
  }
  Item piece() {
    Item item;
    item.setName("coat");
    item.setCatId(h.model.activCatId);
    item.setTypeId("1");
    item.setOccasionId("1");
    item.setSeasonId("1");
    return item;
  }

  testing_support::ModelHarness h;
  IntentJournal journal{h.docs.path() / ".kelmora"};
  std::string uid;
};

TEST_F(Journal, EverySaveHoldsItsRecordUntilItIsOver) {
  FakeOutcome outcome;
  Item item = piece();
  h.model.saveItem(item, picture(), outcome);
  // Under way: the record is there before the first file is.
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].op, IntentJournal::Op::Save);
  EXPECT_EQ(records()[0].kind, IntentJournal::Kind::Piece);
  EXPECT_EQ(records()[0].user, uid);
  EXPECT_EQ(records()[0].file, item.image());
  EXPECT_FALSE(fs::exists(kelmora() / "items" / uid / item.image()));
  h.finishWrites();
  EXPECT_TRUE(records().empty());

  FavoriteRecord look;
  look.name = "Sunday";
  h.model.saveFavorite(look, picture(), outcome);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].kind, IntentJournal::Kind::Outfit);
  EXPECT_EQ(records()[0].file, look.image);
  h.finishWrites();
  EXPECT_TRUE(records().empty());

  h.model.updateUser(picture(), outcome);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].kind, IntentJournal::Kind::Photo);
  EXPECT_EQ(records()[0].file, uid + ".jpg");
  h.finishWrites();
  EXPECT_TRUE(records().empty());
  EXPECT_EQ(outcome.heard, (std::vector<std::string>{"0%", "done", "0%", "done", "0%", "done"}));
  // The folder and the records are private.
  EXPECT_EQ(fs::status(journal.folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A deletion writes its record before its row: one that cannot be written refuses the
// deletion, and the piece stays whole.
TEST_F(Journal, ADeletionWhoseRecordCannotBeWrittenIsRefused) {
  FakeOutcome outcome;
  Item item = piece();
  h.model.saveItem(item, picture(), outcome);
  h.finishWrites();
  ASSERT_EQ(h.view.items_arr.size(), 1u);
  const std::string id = h.view.items_arr[0].id;
  fs::remove_all(journal.folder());
  writeFile(journal.folder(), "a file where the folder goes");
  h.model.deleteItem(id, item.image());
  EXPECT_EQ(h.shell.notices, std::vector<std::string>{Model::kNotDeleted});
  EXPECT_TRUE(fs::exists(kelmora() / "items" / uid / item.image()));
  EXPECT_TRUE(fs::exists(kelmora() / "thumbs" / uid / item.image()));

  fs::remove(journal.folder());
  h.model.deleteItem(id, item.image());
  EXPECT_FALSE(fs::exists(kelmora() / "items" / uid / item.image()));
  EXPECT_TRUE(h.view.calls.back() == "deleteItems") << "the list is read again, empty";
  EXPECT_TRUE(records().empty());
}

// A photo whose row could not name it keeps its record: the next start keeps the file when a
// row names it by then, and removes it otherwise (it is never left unnamed for good).
TEST_F(Journal, APhotoWhoseRowFailedIsSettledByTheNextStart) {
  const fs::path db = kelmora() / "kelmora.db";
  const fs::path photo = kelmora() / "images" / "profile" / (uid + ".jpg");
  {
    platform::db::Connection holder(db);
    platform::db::Statement lock(holder, "BEGIN IMMEDIATE");
    ASSERT_EQ(lock.step(), platform::db::Statement::Step::Done);
    FakeOutcome outcome;
    h.model.updateUser(picture(), outcome);
    h.finishWrites();
  }
  ASSERT_TRUE(fs::exists(photo)) << "the file is whole";
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0].file, uid + ".jpg");
  Statements statements;
  statements.open(db, 50);
  StartupRecovery(statements, kelmora(), 80).run();
  EXPECT_FALSE(fs::exists(photo)) << "no row names it";
  EXPECT_TRUE(records().empty());
}

}  // namespace
