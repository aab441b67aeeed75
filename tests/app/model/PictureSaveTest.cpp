// The one save routine on its own: a real working database in a folder of its own, a bare
// frame clock, and an outcome that writes down what it hears.

#include "app/model/PictureSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/SaveOutcome.h"
#include "app/model/Statements.h"
#include "app/model/WardrobeStore.h"
#include "app/objects/Item.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/Database.h"
#include "platform/io/FileWrite.h"
#include "platform/io/ImageDecode.h"
#include "platform/time/FrameClock.h"
#include "tests/support/SavePicture.h"
#include "tests/support/TempDir.h"

using namespace kelmora;
using platform::ImageFormat;
using platform::PixelBuffer;
using platform::PixelBufferPtr;
using testing_support::savePicture;
namespace fs = std::filesystem;

namespace {

bool whole(const fs::path& file) {
  return platform::decodeImageFile(file).ok();
}

// Writes down every report, with the state of the files and of the write span at that moment.
struct RecordingOutcome : SaveOutcome {
  std::vector<int> percents;
  std::vector<std::string> ends;  // "done" or "failed: " + text
  std::function<void()> onEnd;

  void saveProgress(int percent) override {
    EXPECT_TRUE(ends.empty()) << "no progress after the end";
    percents.push_back(percent);
  }
  void saveDone() override {
    ends.push_back("done");
    if (onEnd) onEnd();
  }
  void saveFailed(const std::string& text) override {
    ends.push_back("failed: " + text);
    if (onEnd) onEnd();
  }
};

class PictureSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::log::setEcho(false);
    fs::copy_file(fs::path(KELMORA_ASSETS_DIR) / "assets.db", database());
    statements.open(database(), /*waitMs=*/50);
    // Every reading of the work clock is 1 ms later: a slice of N ms is N units of work.
    clock.setWorkClock([this] { return _workMs++; });
  }
  void TearDown() override {
    platform::setWriteFault(nullptr);
    platform::log::setEcho(true);
  }

  fs::path database() const { return dir.path() / "kelmora.db"; }
  fs::path file(const std::string& name) const { return dir.path() / "pictures" / name; }
  size_t rows(const std::string& table) const {
    auto r = platform::db::Database(database()).run("SELECT * FROM " + table);
    EXPECT_TRUE(r.ok()) << r.error;
    return r.rows.size();
  }
  void frames() {
    for (int i = 0; i < 100000 && save->running(); ++i)
      clock.tick(clock.now() + platform::FrameClock::kFrameMs);
    ASSERT_FALSE(save->running());
  }
  std::unique_ptr<PictureSave> makeSave(ImageFormat format) {
    return std::make_unique<PictureSave>(
        clock, format, [this] { log.push_back("begin"); }, [this] { log.push_back("end"); });
  }

  // A piece: its picture and thumbnail, then its Items row through the wardrobe's statements.
  PictureSave::Job pieceJob(const PixelBufferPtr& pixels) {
    item.setName("coat");
    item.setCatId("1");
    item.setTypeId("1");
    item.setOccasionId("1");
    item.setSeasonId("1");
    item.setImage("coat.png");
    PictureSave::Job job;
    job.files = {{pixels, file("coat.png")}, {savePicture(20, 60), file("thumbs/coat.png")}};
    job.commit = [this] {
      log.push_back(std::string("commit, files whole: ") +
                    (whole(file("coat.png")) && whole(file("thumbs/coat.png")) ? "yes" : "no"));
      return store.insertItem(item, "7") ? std::string() : std::string("the row failed");
    };
    job.failing = [this](const std::string& text) { log.push_back("failing: " + text); };
    job.ended = [this](bool saved) { log.push_back(saved ? "ended: saved" : "ended: failed"); };
    return job;
  }

  testing_support::TempDir dir;
  platform::FrameClock clock;
  Statements statements;
  WardrobeStore store{statements};
  std::unique_ptr<PictureSave> save = makeSave(ImageFormat::Png);
  RecordingOutcome outcome;
  Item item;
  std::vector<std::string> log;
  // Another program's write lock on the database.
  std::unique_ptr<platform::db::Connection> _holder;
  std::unique_ptr<platform::db::Statement> _lock;

 private:
  double _workMs = 0;
};

TEST_F(PictureSaveTest, APieceIsWrittenWholeThenItsRowThenTheOutcomeAndTheSpanEnds) {
  outcome.onEnd = [this] { log.push_back("outcome"); };
  ASSERT_TRUE(save->start(pieceJob(savePicture(64, 400)), outcome));
  EXPECT_TRUE(save->running());
  EXPECT_EQ(save->picturesHeld(), 1u) << "the thumbnail waits; the encoder copied the picture";
  ASSERT_EQ(outcome.percents, std::vector<int>{0}) << "0 at once";
  EXPECT_EQ(log, std::vector<std::string>{"begin"});
  EXPECT_FALSE(fs::exists(file("coat.png")));
  frames();

  EXPECT_EQ(log, (std::vector<std::string>{"begin", "commit, files whole: yes", "outcome",
                                           "ended: saved", "end"}));
  EXPECT_EQ(outcome.ends, std::vector<std::string>{"done"});
  EXPECT_EQ(rows("Items"), 1u);
  EXPECT_TRUE(whole(file("coat.png")));
  EXPECT_TRUE(whole(file("thumbs/coat.png")));
  EXPECT_EQ(save->picturesHeld(), 0u);
  // The picture's encoding counted up in whole percents, never to 100.
  ASSERT_GE(outcome.percents.size(), 3u);
  EXPECT_TRUE(std::is_sorted(outcome.percents.begin(), outcome.percents.end()));
  EXPECT_LT(outcome.percents.back(), 100);
  EXPECT_GT(outcome.percents.back(), 50);
}

// The counts are the encoder's pixels done of all, rounded down: with the stepped work clock
// an outfit's JPEG bands come at known places.
TEST_F(PictureSaveTest, ProgressIsTheFirstPicturesPixelsInWholePercentsRoundedDown) {
  save = makeSave(ImageFormat::Jpeg);
  PictureSave::Job job;
  // 3 rows of 16-row bands, one band a slice of 4 work readings or so.
  job.files = {{PixelBuffer::create(8, 48 * 16, false), file("look.jpg")}};
  ASSERT_TRUE(save->start(std::move(job), outcome));
  frames();
  ASSERT_EQ(outcome.ends, std::vector<std::string>{"done"});
  ASSERT_GE(outcome.percents.size(), 2u);
  EXPECT_EQ(outcome.percents.front(), 0);
  for (size_t i = 1; i < outcome.percents.size(); ++i) {
    EXPECT_GT(outcome.percents[i], outcome.percents[i - 1]) << "a band a frame";
    // Each value is floor(done * 100 / total) for a whole number of 16-row bands of 48.
    const int p = outcome.percents[i];
    bool atABand = false;
    for (int bands = 1; bands < 48; ++bands) atABand = atABand || p == bands * 100 / 48;
    EXPECT_TRUE(atABand) << p;
  }
  EXPECT_LT(outcome.percents.back(), 100);
  EXPECT_TRUE(whole(file("look.jpg")));
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "end"})) << "no row, no commit";
}

// Whichever step fails, nothing is left: no file, no temporary, no row; the job hears the
// line first, then the outcome, then the span ends.
TEST_F(PictureSaveTest, AFailedStepLeavesNoFileAndNoRowAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    const char* told;
  };
  const Case cases[] = {
      {"the picture's write finds no space",
       [] {
         platform::setWriteFault([](platform::WriteStep step, const fs::path& dest) {
           return step == platform::WriteStep::Write && dest.filename() == "coat.png" &&
                          dest.parent_path().filename() != "thumbs"
                      ? ENOSPC
                      : 0;
         });
       },
       PictureSave::kDiskFull},
      {"the thumbnail's folder cannot be written, after the picture was",
       [] {
         platform::setWriteFault([](platform::WriteStep step, const fs::path& dest) {
           return step == platform::WriteStep::Open && dest.parent_path().filename() == "thumbs"
                      ? EACCES
                      : 0;
         });
       },
       PictureSave::kFolderReadOnly},
      {"the row: another program holds the database",
       [this] {
         _holder = std::make_unique<platform::db::Connection>(database());
         _lock = std::make_unique<platform::db::Statement>(*_holder, "BEGIN IMMEDIATE");
         ASSERT_EQ(_lock->step(), platform::db::Statement::Step::Done);
       },
       "the row failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    outcome = RecordingOutcome{};
    outcome.onEnd = [this] { log.push_back("outcome"); };
    c.fault();
    ASSERT_TRUE(save->start(pieceJob(savePicture(64, 64)), outcome));
    frames();
    platform::setWriteFault(nullptr);
    _lock.reset();
    _holder.reset();

    EXPECT_EQ(outcome.ends, std::vector<std::string>{std::string("failed: ") + c.told});
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[log.size() - 4], std::string("failing: ") + c.told);
    EXPECT_EQ((std::vector<std::string>(log.end() - 3, log.end())),
              (std::vector<std::string>{"outcome", "ended: failed", "end"}));
    EXPECT_EQ(rows("Items"), 0u);
    size_t files = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir.path() / "pictures", ec), end; !ec && it != end;
         it.increment(ec))
      files += it->is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 0u) << "no picture, no thumbnail, no temporary";
  }
  // Once the fault is gone the same save goes through.
  outcome = RecordingOutcome{};
  ASSERT_TRUE(save->start(pieceJob(savePicture(64, 64)), outcome));
  frames();
  EXPECT_EQ(outcome.ends, std::vector<std::string>{"done"});
  EXPECT_EQ(rows("Items"), 1u);
}

// A picture the encoder refuses ends the save at once, as a failure the user is told.
TEST_F(PictureSaveTest, APictureTheEncoderRefusesFailsAtOnce) {
  PictureSave::Job job = pieceJob(savePicture(8, 8));
  job.files[0].pixels = PixelBuffer::create(0, 0);
  EXPECT_FALSE(save->start(std::move(job), outcome));
  EXPECT_FALSE(save->running());
  EXPECT_EQ(outcome.percents, std::vector<int>{0});
  EXPECT_EQ(outcome.ends,
            std::vector<std::string>{std::string("failed: ") + PictureSave::kNotWritten});
  EXPECT_EQ(log.back(), "end");
  EXPECT_EQ(rows("Items"), 0u);
}

// One save at a time: a second start is refused and the running one goes on untouched.
TEST_F(PictureSaveTest, ASecondStartWhileOneRunsIsRefused) {
  ASSERT_TRUE(save->start(pieceJob(savePicture(64, 200)), outcome));
  RecordingOutcome other;
  PictureSave::Job second;
  second.files = {{savePicture(8, 8), file("other.png")}};
  EXPECT_FALSE(save->start(std::move(second), other));
  EXPECT_TRUE(other.percents.empty());
  EXPECT_TRUE(other.ends.empty());
  frames();
  EXPECT_EQ(outcome.ends, std::vector<std::string>{"done"});
  EXPECT_FALSE(fs::exists(file("other.png")));
  EXPECT_EQ(std::count(log.begin(), log.end(), "begin"), 1);
}

// The outcome may start the next save from its end: the routine has let go of the last one.
TEST_F(PictureSaveTest, TheNextSaveMayStartFromTheOutcome) {
  RecordingOutcome next;
  outcome.onEnd = [&] {
    PictureSave::Job job;
    job.files = {{savePicture(8, 8), file("next.png")}};
    EXPECT_TRUE(save->start(std::move(job), next));
  };
  ASSERT_TRUE(save->start(pieceJob(savePicture(16, 16)), outcome));
  frames();
  EXPECT_EQ(outcome.ends, std::vector<std::string>{"done"});
  EXPECT_EQ(next.ends, std::vector<std::string>{"done"});
  EXPECT_TRUE(whole(file("next.png")));
  EXPECT_EQ(std::count(log.begin(), log.end(), "begin"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "end"), 2);
}

}  // namespace
