/*
 * Plays the user of a photo library whose file chooser is a fake, and checks which answers reach
 * the app's request. A request opened on the library shows the fake; the test then answers it,
 * cancels the request or drops a file, ticks the frame clock and compares the texts the listener
 * recorded. The fake's counters sit in a log shared with the test, so they can be read and changed
 * whoever owns the chooser. Further tests cover telling pictures by their first bytes and a
 * chooser made of two, where the second takes over from the first.
 */
#include "platform/media/DesktopPhotoLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/media/DesktopFileChooser.h"
#include "tests/platform/io/CodecTestSupport.h"
#include "tests/support/TempDir.h"

using namespace platform;
using codec_test::fixture;
using Kind = NativeFileChooser::Result::Kind;

namespace {

// A chooser that shows nothing: the test plays the user. Its counters outlive it.
struct ChooserLog {
  int shown = 0;
  int closed = 0;
  bool available = true;
};

// Showing only stores the callback, and the dialog counts as showing for as long as one is stored.
// Nothing answers by itself: a test has to call answer().
class FakeChooser : public NativeFileChooser {
 public:
  explicit FakeChooser(std::shared_ptr<ChooserLog> log) : _log(std::move(log)) {}
  bool available() override { return _log->available; }
  void show(Done done) override {
    ++_log->shown;
    _done = std::move(done);
  }
  void close() override {
    ++_log->closed;
    _done = nullptr;
  }
  bool showing() const override { return _done != nullptr; }

  // The user is through with the dialog.
  void answer(Result r) {
    // The callback is taken out and the member cleared before the call, so a callback that shows
    // the chooser again keeps its new one. After close() there is nothing stored, and an answer
    // does nothing.
    Done done = std::move(_done);
    _done = nullptr;
    if (done) done(std::move(r));
  }

 private:
  std::shared_ptr<ChooserLog> _log;
  Done _done;
};

// The library owns the chooser, so the raw pointer is good only while the library lives. The clock
// is declared before the library, which holds on to it, and is therefore destroyed after it.
struct LibraryTest : testing::Test {
  FrameClock clock;
  double now = 0;
  std::shared_ptr<ChooserLog> log = std::make_shared<ChooserLog>();
  FakeChooser* chooser = nullptr;
  std::unique_ptr<DesktopPhotoLibrary> library;
  std::vector<std::string> heard;
  testing_support::TempDir dir;

  LibraryTest() {
    auto c = std::make_unique<FakeChooser>(log);
    chooser = c.get();
    library = std::make_unique<DesktopPhotoLibrary>(clock, std::move(c));
  }
  // Time moves on by one frame length with each call, so the clock is never given the same time
  // twice. Tests tick after an answer and before they read what was heard.
  void tick() { clock.tick(now += FrameClock::kFrameMs); }
  // Records each callback as one text with the bare file name: /home/me/Pictures/shirt.jpg is
  // heard as "select shirt.jpg (ready)". The listener's flag for several pictures is left at its
  // default.
  MediaSource::RequestId open() {
    return library->open({[this](const MediaHandle& h) {
                            heard.push_back("select " + h.file().filename().string() +
                                            (h.isSynchronous() ? " (ready)" : " (later)"));
                          },
                          [this] { heard.push_back("cancel"); },
                          [this](const std::string& t) { heard.push_back("error " + t); }});
  }
};

}  // namespace

TEST_F(LibraryTest, TheChoosersAnswersBecomeTheRequestsAnswers) {
  EXPECT_TRUE(library->isSupported());
  open();
  EXPECT_EQ(log->shown, 1);
  EXPECT_TRUE(chooser->showing());
  chooser->answer({Kind::Picked, "/home/me/Pictures/shirt.jpg", {}});
  // The request is over as soon as the chooser has answered, before the next tick.
  EXPECT_FALSE(library->requestOpen());
  tick();
  open();
  chooser->answer({Kind::Cancelled, {}, {}});
  tick();
  open();
  chooser->answer({Kind::Failed, {}, "the portal went away"});
  tick();
  EXPECT_EQ(heard, (std::vector<std::string>{"select shirt.jpg (ready)", "cancel",
                                             "error the portal went away"}));
  EXPECT_EQ(log->shown, 3);
}

TEST_F(LibraryTest, ASecondRequestKeepsTheChooserAndTheAppsCancelClosesIt) {
  open();
  const MediaSource::RequestId second = open();
  EXPECT_EQ(log->shown, 1) << "the dialog that shows serves the new request";
  // The dialog was shown for the first request, yet cancelling by the second id closes it, since
  // that request has taken it over.
  library->cancel(second);
  EXPECT_EQ(log->closed, 1);
  EXPECT_FALSE(chooser->showing());
  tick();
  EXPECT_TRUE(heard.empty()) << "a request the app cancels hears nothing";
}

TEST_F(LibraryTest, ADroppedPictureIsThePickOnlyWhileARequestWaits) {
  const std::filesystem::path jpeg = fixture("exif/f-orient1.jpg");
  const std::filesystem::path png = fixture("photos/person-512.png");
  testing_support::writeFile(dir / "notes.txt", "not a picture");
  // The name says JPEG but the bytes are a GIF's, so the drop below must be refused for its
  // content.
  testing_support::writeFile(dir / "fake.jpg", "GIF89a and more");

  // No request: the drop is ignored, and no later request takes it.
  log::clear();
  EXPECT_FALSE(library->takeDroppedFile(jpeg));
  EXPECT_FALSE(library->takeDroppedFile(dir / "notes.txt"));
  EXPECT_TRUE(log::lines().empty()) << "nothing asked for a picture";
  tick();
  EXPECT_TRUE(heard.empty());

  open();
  for (const std::filesystem::path& notPicture :
       {dir / "notes.txt", dir / "fake.jpg", dir.path(), dir / "missing.png"}) {
    // Cleared for each file, so that the single line expected below belongs to this refusal and
    // not to an earlier one.
    log::clear();
    EXPECT_FALSE(library->takeDroppedFile(notPicture)) << notPicture;
    const std::vector<std::string> lines = log::lines();
    ASSERT_EQ(lines.size(), 1u) << notPicture;
    EXPECT_EQ(lines[0].rfind("Dropped file not used: ", 0), 0u) << lines[0];
  }
  EXPECT_TRUE(chooser->showing()) << "the chooser stays for a real pick";
  EXPECT_TRUE(library->takeDroppedFile(png));
  EXPECT_FALSE(chooser->showing()) << "the drop answered the request: the chooser closes";
  EXPECT_EQ(log->closed, 1);
  EXPECT_FALSE(library->takeDroppedFile(jpeg)) << "only one pick per request";
  tick();
  EXPECT_EQ(heard, (std::vector<std::string>{"select person-512.png (ready)"}));
  // A late answer of the closed chooser changes nothing.
  chooser->answer({Kind::Picked, "/late.jpg", {}});
  tick();
  EXPECT_EQ(heard.size(), 1u);
}

TEST(DesktopPhotoLibrary, WithoutAChooserItIsNotSupported) {
  FrameClock clock;
  DesktopPhotoLibrary none(clock, nullptr);
  EXPECT_FALSE(none.isSupported());
  auto log = std::make_shared<ChooserLog>();
  log->available = false;
  DesktopPhotoLibrary unavailable(clock, std::make_unique<FakeChooser>(log));
  EXPECT_FALSE(unavailable.isSupported());
  std::vector<std::string> errors;
  // Only the error callback is given. Opening without an available chooser must report exactly one
  // error by the first tick and never show the dialog.
  unavailable.open({nullptr, nullptr, [&](const std::string& t) { errors.push_back(t); }});
  clock.tick(FrameClock::kFrameMs);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(log->shown, 0);
}

TEST(DesktopPhotoLibrary, PicturesAreToldByTheirFirstBytes) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "photo.txt", std::string("\xFF\xD8\xFF\xE0", 4));
  // Three bytes of the eight in a PNG signature: a right beginning is not enough.
  testing_support::writeFile(dir / "short.png", "\x89PN");
  EXPECT_TRUE(looksLikePicture(fixture("photos/person-512.png")));
  EXPECT_TRUE(looksLikePicture(fixture("bad/truncated.jpg"))) << "decoding judges the rest";
  EXPECT_TRUE(looksLikePicture(dir / "photo.txt")) << "the name does not count";
  EXPECT_FALSE(looksLikePicture(dir / "short.png"));
  EXPECT_FALSE(looksLikePicture(dir.path()));
  EXPECT_FALSE(looksLikePicture(dir / "missing.jpg"));
}

TEST(FallbackFileChooser, UsesTheFirstWhereAvailableAndTheSecondWhenTheFirstGivesUp) {
  auto firstLog = std::make_shared<ChooserLog>();
  auto secondLog = std::make_shared<ChooserLog>();
  auto first = std::make_unique<FakeChooser>(firstLog);
  auto second = std::make_unique<FakeChooser>(secondLog);
  // Kept because both choosers are moved into the combined one; the pointers hold while that one
  // lives.
  FakeChooser* firstRaw = first.get();
  FakeChooser* secondRaw = second.get();
  std::unique_ptr<NativeFileChooser> both =
      makeFallbackFileChooser(std::move(first), std::move(second));
  std::vector<std::string> results;
  auto record = [&](NativeFileChooser::Result r) {
    results.push_back(r.kind == Kind::Picked      ? "picked " + r.file.string()
                      : r.kind == Kind::Cancelled ? "cancelled"
                                                  : "failed " + r.error);
  };

  EXPECT_TRUE(both->available());
  both->show(record);
  EXPECT_EQ(firstLog->shown, 1);
  EXPECT_EQ(secondLog->shown, 0);
  firstRaw->answer({Kind::Picked, "/a.png", {}});

  // The first fails but still counts as available: its failure is the answer.
  both->show(record);
  firstRaw->answer({Kind::Failed, {}, "the user's disk is full"});
  EXPECT_EQ(secondLog->shown, 0);

  // The first fails and gives up on itself: the same request goes to the second.
  both->show(record);
  // Must come before the answer: whether the first is still available when its failure arrives
  // decides what happens. Left true, as in the case above, the failure itself would be recorded
  // and the second would not be shown.
  firstLog->available = false;
  firstRaw->answer({Kind::Failed, {}, "no portal backend"});
  EXPECT_EQ(secondLog->shown, 1);
  EXPECT_TRUE(both->showing());
  secondRaw->answer({Kind::Picked, "/b.jpg", {}});
  EXPECT_EQ(results, (std::vector<std::string>{"picked /a.png", "failed the user's disk is full",
                                               "picked /b.jpg"}));

  // From now on the second serves; closing closes it.
  both->show(record);
  EXPECT_EQ(secondLog->shown, 2);
  both->close();
  EXPECT_EQ(secondLog->closed, 1);
  EXPECT_FALSE(both->showing());
  secondLog->available = false;
  EXPECT_FALSE(both->available());
  // With both unavailable, show() answers through the callback at once, with no tick needed. Only
  // the "failed " prefix is checked, so the wording of the error is free to change.
  both->show(record);
  EXPECT_EQ(results.back().rfind("failed ", 0), 0u) << "nothing left to show it";
}

TEST_F(LibraryTest, ARequestForSeveralLetsTheChooserPickManyAndHandsThemAllOn) {
  std::vector<std::filesystem::path> files;
  MediaSource::Listener many;
  many.several = true;
  many.onSelect = [&](const MediaHandle& h) { files = h.files(); };
  library->open(many);
  EXPECT_TRUE(chooser->several()) << "the chooser is told before it shows";
  // The first picture goes in the result's single file and the others in its list. The handle
  // gives them back as one sequence, the single file first: a.jpg, then b.jpg and c.png.
  NativeFileChooser::Result r{Kind::Picked, "/p/a.jpg", {}, {"/p/b.jpg", "/p/c.png"}};
  chooser->answer(r);
  tick();
  EXPECT_EQ(files, (std::vector<std::filesystem::path>{"/p/a.jpg", "/p/b.jpg", "/p/c.png"}));

  // The next request for one picture shows a chooser of one again.
  open();
  // The flag is set anew for each request; if it stuck, this chooser would still allow many.
  EXPECT_FALSE(chooser->several());
  chooser->answer({Kind::Picked, "/p/d.jpg", {}});
  tick();
  EXPECT_EQ(heard.back(), "select d.jpg (ready)");
}
