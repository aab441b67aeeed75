/*
 * Checks the pick step of a script from its text to the media listener that hears the answer.
 * Parsing is tested on its own first, through the kind, text and files of the step or the line and
 * reason of the error. The other tests run scripts against a headless host, whose media source
 * pairs each answer with a request from the camera or the library. Answers and requests may come
 * in either order, but delivery takes a frame, so the host's clock has to move before a listener's
 * record is read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/HeadlessHost.h"
#include "platform/headless/Script.h"
#include "platform/media/MediaSource.h"

using namespace platform;
using Kind = ScriptStep::Kind;

namespace {

// Writes each callback as one line of text, so a single comparison checks who was answered, with
// what and in which order. The callbacks hold a pointer to this object, so it must outlive any
// request opened with them.
struct Heard {
  std::vector<std::string> lines;
  MediaSource::Listener listener(const std::string& who) {
    return {[this, who](const MediaHandle& h) {
              lines.push_back(who + " select " + h.file().string() +
                              (h.isSynchronous() ? "" : " (later)"));
            },
            [this, who] { lines.push_back(who + " cancel"); },
            [this, who](const std::string& t) { lines.push_back(who + " error " + t); }};
  }
};

}  // namespace

TEST(ScriptPick, ParsesAFileOrCancel) {
  struct Case {
    const char* line;
    Kind kind;
    const char* text;
  };
  // The word cancel counts in any case, but only as the whole argument: cancel.jpg and ./cancel
  // are still files. Spaces around the name are dropped, those inside it kept.
  for (const Case c :
       {Case{"pick photos/shirt.jpg", Kind::Pick, "photos/shirt.jpg"},
        Case{"PICK   my photo.png  ", Kind::Pick, "my photo.png"},
        Case{"pick cancel", Kind::PickCancel, ""}, Case{"pick Cancel", Kind::PickCancel, ""},
        Case{"pick ./cancel", Kind::Pick, "./cancel"},
        Case{"pick cancel.jpg", Kind::Pick, "cancel.jpg"}}) {
    SCOPED_TRACE(c.line);
    const Script s = Script::parse(c.line);
    ASSERT_TRUE(s.ok()) << s.error()->message();
    ASSERT_EQ(s.steps().size(), 1u);
    EXPECT_EQ(s.steps()[0].kind, c.kind);
    EXPECT_EQ(s.steps()[0].text, c.text);
  }
  for (const char* bad : {"pick", "pick   "}) {
    const Script s = Script::parse(std::string("wait 10\n") + bad + "\n");
    ASSERT_FALSE(s.ok()) << bad;
    EXPECT_EQ(s.error()->line, 2);
    EXPECT_EQ(s.error()->reason, "pick takes a file name or cancel");
    EXPECT_TRUE(s.steps().empty()) << "nothing of a bad script runs";
  }
}

TEST(ScriptPick, AnswersTheOpenRequestOrTheNextOneAfterAFrame) {
  HeadlessHost host(64, 48);
  Heard heard;
  // Given ahead: waits for the next request.
  ASSERT_FALSE(Script::parse("pick first.jpg\npick cancel\n").run(host));
  EXPECT_EQ(host.media().queuedAnswers(), 2u);
  host.media().camera()->open(heard.listener("camera"));
  host.advance(FrameClock::kFrameMs);
  host.media().library()->open(heard.listener("library"));
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"camera select first.jpg", "library cancel"}));

  // Given while a request is open: the step's own frame delivers it.
  host.media().library()->open(heard.listener("library"));
  // No advance is needed here, because running the step moves the host by a frame.
  ASSERT_FALSE(Script::parse("pick /photos/name with spaces.png\n").run(host));
  EXPECT_EQ(heard.lines.back(), "library select /photos/name with spaces.png");
  EXPECT_EQ(host.media().queuedAnswers(), 0u);
  EXPECT_FALSE(host.media().library()->requestOpen());
}

TEST(ScriptPick, PickIsAnInputStepOfOneFrame) {
  HeadlessHost host(64, 48);
  ASSERT_FALSE(Script::parse("pick a.jpg\npick cancel\nwait 100\n").run(host));
  // Two picks take a frame each, whether file or cancel, and the wait adds its 100 ms.
  EXPECT_DOUBLE_EQ(host.now(), 2 * FrameClock::kFrameMs + 100);
}

TEST(ScriptPick, SeveralFilesInQuotesMakeOneHandleOfThemAll) {
  struct Case {
    const char* line;
    std::vector<std::string> files;  // empty: a pick of one
    const char* error;               // null: parses
  };
  for (const Case& c : {
           Case{R"(pick "a.jpg" "my b.png"  "c.jpg")", {"a.jpg", "my b.png", "c.jpg"}, nullptr},
           Case{R"(pick "only.jpg")", {"only.jpg"}, nullptr},
           Case{"pick a.jpg b.jpg", {}, nullptr},
           Case{R"(pick "a.jpg" b.jpg)", {}, "pick: each of several files in double quotes"},
           Case{R"(pick "a.jpg" "b.jpg)", {}, "pick: a file name's quote not closed"},
           Case{R"(pick "a.jpg" "")", {}, "pick: an empty file name"},
       }) {
    SCOPED_TRACE(c.line);
    const Script s = Script::parse(c.line);
    if (c.error) {
      ASSERT_FALSE(s.ok());
      EXPECT_EQ(s.error()->reason, c.error);
      // A failed script has no steps, so indexing the first one below would be out of range.
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.error()->message();
    EXPECT_EQ(s.steps()[0].files, c.files);
  }

  HeadlessHost host(64, 48);
  std::vector<std::filesystem::path> got;
  MediaSource::Listener listener;
  listener.several = true;
  listener.onSelect = [&](const MediaHandle& h) { got = h.files(); };
  host.media().library()->open(listener);
  ASSERT_FALSE(Script::parse("pick \"x.jpg\" \"y z.png\"\n").run(host));
  EXPECT_EQ(got, (std::vector<std::filesystem::path>{"x.jpg", "y z.png"}));
  // A pick of one still names its single file.
  host.media().library()->open(listener);
  ASSERT_FALSE(Script::parse("pick one photo.jpg\n").run(host));
  EXPECT_EQ(got, (std::vector<std::filesystem::path>{"one photo.jpg"}));
}
