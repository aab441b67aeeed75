/*
 * Checks tweeting from the desktop: the picture is saved as a JPEG, then the compose page opens in
 * a browser with the text in its address. Most steps use a recording program as the browser and
 * pump the clock until it has noted its arguments. The last two tests use the desktop's real
 * default handler lookup instead, inside child processes whose environment points to folders made
 * for the test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/io/ImageDecode.h"
#include "platform/social/DesktopSocialService.h"
#include "tests/platform/social/SocialTestSupport.h"
#include "tests/support/TempDir.h"

using namespace platform;
using testing_support::FakeProgram;
using testing_support::pumpUntil;
using testing_support::ScopedPath;
using testing_support::TempDir;

namespace {

using Args = std::vector<std::string>;
// Passed in through the config, so the expected addresses can be built from the same constant.
constexpr const char* kTweetPage = "https://tweets.example/intent/tweet";

class DesktopTwitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setEcho(false);
    log::clear();
  }
  void TearDown() override { log::setEcho(true); }

  // Both output folders lie under the temporary home, so nothing lands in the user's own pictures.
  // The Facebook addresses only fill the config, as no test here starts a login.
  DesktopSocialService::Config config() const {
    DesktopSocialService::Config c;
    c.attachmentDir = home / "cache";
    c.picturesDir = home / "Pictures";
    c.tweetAddress = kTweetPage;
    c.facebook.loginBase = "http://127.0.0.1:9/login";
    c.facebook.graphBase = "http://127.0.0.1:9/graph";
    return c;
  }

  // The browser is a program on PATH given the address as its one argument.
  BrowserOpener opener() const {
    // Launcher and availability check must name the same program, or the service could offer a
    // browser that it cannot start.
    return BrowserOpener(BrowserOpener::programLauncher("fake-browser"),
                         BrowserOpener::programAvailable("fake-browser"));
  }

  // Ends a process of a death test: its own folders go first (no destructor runs after).
  [[noreturn]] void endChild(int status) {
    // The error_code overloads do not throw on a failed removal, so the child still reaches
    // _exit() with the status the parent is waiting for.
    std::error_code ec;
    std::filesystem::remove_all(bin.path(), ec);
    std::filesystem::remove_all(home.path(), ec);
    _exit(status);
  }

  TempDir bin;
  TempDir home;
  FrameClock clock;
};

TEST_F(DesktopTwitterTest, ComposePageOpensWithTheMessageOnceThePictureIsSaved) {
  FakeProgram browser(bin, "fake-browser");
  ScopedPath path(ScopedPath::withFirst(bin));
  DesktopSocialService social(clock, config(), opener());
  ASSERT_TRUE(social.twitterAvailable());

  // The text mixes an apostrophe, '&', ':', '#', '%' and a line break, characters that would
  // change the address or end the field early if left as they are.
  social.composeTweet("Today's look & more: #kelmora 100%\n2nd line",
                      PixelBuffer::create(80, 60, false, 0xFFCC3344));
  EXPECT_FALSE(browser.lastArguments());  // the picture is written in the frames first
  // Waits for the program's own record, because the browser runs as a separate process and notes
  // its arguments in its own time.
  ASSERT_TRUE(pumpUntil(clock, [&] { return browser.lastArguments().has_value(); }));
  // Each special character becomes a percent escape: the apostrophe %27, a space %20, '&' %26, '#'
  // %23, '%' %25 and the line break %0A. The split inside %0A is only a break between two joined
  // literals.
  EXPECT_EQ(
      browser.lastArguments(),
      (Args{"fake-browser", std::string(kTweetPage) +
                                "?text=Today%27s%20look%20%26%20more%3A%20%23kelmora%20100%25%"
                                "0A2nd%20line"}));

  // The picture waits in Pictures/Kelmora, and one line says where.
  std::vector<std::filesystem::path> saved;
  for (const auto& e : std::filesystem::directory_iterator(home / "Pictures" / "Kelmora"))
    saved.push_back(e.path());
  // Exactly one file also rules out a temporary file left beside the picture.
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].extension(), ".jpg");
  const DecodedImage image = decodeImageFile(saved[0]);
  ASSERT_TRUE(image.ok()) << image.error;
  EXPECT_EQ(testing_support::readFile(saved[0]).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(image.pixels->width(), 80);
  ASSERT_EQ(log::lines().size(), 1u);
  EXPECT_EQ(log::lines()[0], "The picture for the tweet is saved as " + saved[0].string());

  // Two more shares at once, in the same second: each picture keeps a name of its own.
  social.composeTweet("again", PixelBuffer::create(8, 8));
  social.composeTweet("and again", PixelBuffer::create(8, 8));
  ASSERT_TRUE(pumpUntil(clock, [&] { return !social.busy(); }));
  size_t count = 0;
  for ([[maybe_unused]] const auto& e :
       std::filesystem::directory_iterator(home / "Pictures" / "Kelmora"))
    ++count;
  // One picture from before and two new ones. A shared name would have overwritten a file and left
  // fewer.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(log::lines().size(), 3u);
  // busy() covers the service's own work, while the started programs may still be writing their
  // records, so this needs a wait of its own.
  ASSERT_TRUE(pumpUntil(clock, [&] { return browser.allArguments().size() == 3; }));
  const auto starts = browser.allArguments();
  std::vector<std::string> addresses;
  for (const Args& a : starts) {
    ASSERT_EQ(a.size(), 2u);
    addresses.push_back(a[1]);
  }
  // Separate processes can record in a different order from their start, so both sides are
  // compared sorted. Capital 'T' sorts before 'a', and "again" before "and".
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(addresses,
            (Args{std::string(kTweetPage) +
                      "?text=Today%27s%20look%20%26%20more%3A%20%23kelmora%20100%25%0A2nd%20line",
                  std::string(kTweetPage) + "?text=again",
                  std::string(kTweetPage) + "?text=and%20again"}));
}

TEST_F(DesktopTwitterTest, WithoutABrowserTwitterIsNotAvailable) {
  // The folder is still empty at this point, so the browser program cannot be found.
  ScopedPath path(bin.path().string());  // nothing on PATH
  DesktopSocialService social(clock, config(), opener());
  EXPECT_FALSE(social.twitterAvailable());
  // The Facebook login needs a browser as well, so it goes away together with the tweet.
  EXPECT_FALSE(social.facebookSupported());
  // Nor without a compose page in the build.
  FakeProgram browser(bin, "fake-browser");
  DesktopSocialService::Config c = config();
  // The browser exists by now, so the empty address is the only reason left for the tweet to be
  // unavailable. Facebook does not depend on it.
  c.tweetAddress.clear();
  DesktopSocialService noPage(clock, c, opener());
  EXPECT_FALSE(noPage.twitterAvailable());
  EXPECT_TRUE(noPage.facebookSupported());
}

// The desktop's own opener is GIO's default handler for the address. It runs in a process of
// its own (GIO reads the user's folders once per process), with a desktop file of its own that
// handles https by starting a recording program.
using DesktopTwitterDeathTest = DesktopTwitterTest;

TEST_F(DesktopTwitterDeathTest, DefaultHandlerGetsTheComposePage) {
  // In this style the child starts the test program afresh and runs this test up to the exit
  // check, so GIO has not yet read any folders there. The child therefore also has temporary
  // folders of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeProgram browser(bin, "fake-browser");
  // GIO looks for desktop files in "applications" below XDG_DATA_HOME, which the child sets to
  // this data folder.
  const std::filesystem::path apps = home / "data" / "applications";
  std::filesystem::create_directories(apps);
  std::filesystem::create_directories(home / "config");
  // Streaming a path writes it in double quotes, which the Exec line accepts, and %u stands for
  // the address to open.
  std::ofstream(apps / "fake-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" << (bin / "fake-browser")
      << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
  // The desktop file only says what the program can handle. This list makes it the default for
  // both schemes.
  std::ofstream(home / "config" / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
         "x-scheme-handler/http=fake-browser.desktop\n";
  // The environment changes stay in the child. Its exit status tells which step failed: 2 for no
  // handler found, 3 for a browser that never started, 4 for wrong arguments and 0 for success.
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home / "none").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "", 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        FrameClock c;
        DesktopSocialService social(c, config());
        if (!social.twitterAvailable()) endChild(2);
        social.composeTweet("hi there", nullptr);
        if (!pumpUntil(c, [&] { return browser.lastArguments().has_value(); })) endChild(3);
        endChild(*browser.lastArguments() ==
                         Args{"fake-browser", std::string(kTweetPage) + "?text=hi%20there"}
                     ? 0
                     : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DesktopTwitterDeathTest, NoDefaultHandlerMeansNotAvailable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // All four folder variables name a folder that does not exist, so no handler can be found. The
  // child gives 0 only when both the tweet and Facebook are unavailable.
  EXPECT_EXIT(
      {
        setenv("XDG_DATA_HOME", (home / "none").c_str(), 1);
        setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "none").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (home / "none").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        FrameClock c;
        DesktopSocialService social(c, config());
        endChild(!social.twitterAvailable() && !social.facebookSupported() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
