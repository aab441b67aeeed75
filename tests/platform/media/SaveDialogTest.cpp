#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/HeadlessHost.h"
#include "platform/headless/Script.h"
#include "platform/media/DesktopSaveDialog.h"
#include "platform/media/ScriptedSaveDialog.h"

using namespace platform;
using Kind = ScriptStep::Kind;
using Result = SaveDialog::Result;

namespace {

std::string said(const Result& r) {
  switch (r.kind) {
    case Result::Kind::Chosen:
      return "chosen " + r.file.string();
    case Result::Kind::Cancelled:
      return "cancelled";
    case Result::Kind::Failed:
      return "failed " + r.error;
  }
  return "?";
}

struct Heard {
  std::vector<std::string> lines;
  SaveDialog::Done done(const std::string& who) {
    return [this, who](const Result& r) { lines.push_back(who + " " + said(r)); };
  }
};

SaveRequest diaryRequest() {
  return {"Export Calendar", "kelmora-diary.ics", {"iCalendar", {"text/calendar"}, {"*.ics"}}, {}};
}

// A native chooser that answers when the test says, and can stop being available.
struct FakeChooser : NativeSaveChooser {
  std::string name;
  bool isAvailable = true;
  int shown = 0;
  // Counted outside: the chooser goes with the dialog that holds it.
  int* closed;
  SaveRequest last;
  Done pending;
  FakeChooser(std::string n, int* closes) : name(std::move(n)), closed(closes) {}
  bool available() override { return isAvailable; }
  void show(const SaveRequest& request, Done done) override {
    ++shown;
    last = request;
    pending = std::move(done);
  }
  void close() override {
    ++*closed;
    pending = nullptr;
  }
  bool showing() const override { return pending != nullptr; }
  void answer(Result r) {
    Done d = std::move(pending);
    pending = nullptr;
    if (d) d(std::move(r));
  }
};

}  // namespace

TEST(SaveDialogScript, ParsesAFileOrCancel) {
  struct Case {
    const char* line;
    Kind kind;
    const char* text;
  };
  for (const Case c :
       {Case{"save out/diary.ics", Kind::Save, "out/diary.ics"},
        Case{"SAVE   my diary.ics  ", Kind::Save, "my diary.ics"},
        Case{"save cancel", Kind::SaveCancel, ""}, Case{"save CANCEL", Kind::SaveCancel, ""},
        Case{"save ./cancel", Kind::Save, "./cancel"}}) {
    SCOPED_TRACE(c.line);
    const Script s = Script::parse(c.line);
    ASSERT_TRUE(s.ok()) << s.error()->message();
    ASSERT_EQ(s.steps().size(), 1u);
    EXPECT_EQ(s.steps()[0].kind, c.kind);
    EXPECT_EQ(s.steps()[0].text, c.text);
  }
  const Script bad = Script::parse("wait 10\nsave  \n");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error()->line, 2);
  EXPECT_EQ(bad.error()->reason, "save takes a file name or cancel");
  EXPECT_TRUE(bad.steps().empty());
}

// Answers come on a later tick, never inside open(); given ahead they wait for the next
// request in order; given while one is open, the step's own frame delivers it.
TEST(SaveDialogScript, AnswersTheOpenRequestOrTheNextOne) {
  HeadlessHost host(64, 48);
  Heard heard;
  ASSERT_FALSE(Script::parse("save first.ics\nsave cancel\n").run(host));
  EXPECT_EQ(host.saves().queuedAnswers(), 2u);
  EXPECT_DOUBLE_EQ(host.now(), 2 * FrameClock::kFrameMs);
  host.saves().open(diaryRequest(), heard.done("a"));
  EXPECT_TRUE(heard.lines.empty()) << "not inside open()";
  host.advance(FrameClock::kFrameMs);
  host.saves().open(diaryRequest(), heard.done("b"));
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"a chosen first.ics", "b cancelled"}));
  EXPECT_EQ(host.saves().lastRequest().suggestedName, "kelmora-diary.ics");

  host.saves().open(diaryRequest(), heard.done("c"));
  ASSERT_FALSE(Script::parse("save /tmp/name with spaces.ics\n").run(host));
  EXPECT_EQ(heard.lines.back(), "c chosen /tmp/name with spaces.ics");
  EXPECT_FALSE(host.saves().requestOpen());
  EXPECT_EQ(host.saves().requestCount(), 3);
}

// A cancelled request hears nothing, also of an answer already on its way; a second open()
// takes over the dialog; an unsupported dialog fails.
TEST(SaveDialogScript, CancelAndReopenAndUnsupported) {
  HeadlessHost host(64, 48);
  ScriptedSaveDialog& dialog = host.saves();
  Heard heard;
  const SaveDialog::RequestId first = dialog.open(diaryRequest(), heard.done("first"));
  const SaveDialog::RequestId second = dialog.open(diaryRequest(), heard.done("second"));
  EXPECT_FALSE(dialog.isOpen(first));
  EXPECT_TRUE(dialog.isOpen(second));
  dialog.choose("x.ics");
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"second chosen x.ics"}));

  const SaveDialog::RequestId third = dialog.open(diaryRequest(), heard.done("third"));
  dialog.cancel(third);
  EXPECT_FALSE(dialog.requestOpen());
  dialog.choose("later.ics");
  EXPECT_EQ(dialog.queuedAnswers(), 1u) << "kept for the next request";
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines.size(), 1u);

  ScriptedSaveDialog none(host.stage().clock());
  none.setSupported(false);
  EXPECT_FALSE(none.isSupported());
  none.open(diaryRequest(), heard.done("none"));
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines.back(), "none failed no save dialog is available");
}

// The desktop dialog over its choosers: the request reaches the chooser whole; the second
// chooser takes a request the first gave up on; a cancel closes the chooser; a dialog that
// goes first leaves a chooser's late answer unheard.
TEST(DesktopSaveDialog, HandsTheRequestToTheChooserAndFallsBack) {
  HeadlessHost host(64, 48);
  int portalCloses = 0, gtkCloses = 0;
  auto first = std::make_unique<FakeChooser>("portal", &portalCloses);
  auto second = std::make_unique<FakeChooser>("gtk", &gtkCloses);
  FakeChooser& portal = *first;
  FakeChooser& gtk = *second;
  auto dialog = std::make_unique<DesktopSaveDialog>(
      host.stage().clock(), makeFallbackSaveChooser(std::move(first), std::move(second)));
  ASSERT_TRUE(dialog->isSupported());
  Heard heard;

  dialog->open(diaryRequest(), heard.done("one"));
  ASSERT_EQ(portal.shown, 1);
  EXPECT_EQ(portal.last.suggestedName, "kelmora-diary.ics");
  EXPECT_EQ(portal.last.filter.patterns, (std::vector<std::string>{"*.ics"}));
  portal.answer({Result::Kind::Chosen, "/home/u/diary.ics", {}});
  EXPECT_TRUE(heard.lines.empty()) << "answers wait for the next tick";
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"one chosen /home/u/diary.ics"}));

  // The portal fails and is gone: GTK shows the same request.
  dialog->open(diaryRequest(), heard.done("two"));
  portal.isAvailable = false;
  portal.answer({Result::Kind::Failed, {}, "desktop portal: no such method"});
  ASSERT_EQ(gtk.shown, 1);
  EXPECT_EQ(gtk.last.title, "Export Calendar");
  gtk.answer({Result::Kind::Cancelled, {}, {}});
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines.back(), "two cancelled");

  // The app cancels: the chooser closes and its answer goes nowhere.
  const SaveDialog::RequestId three = dialog->open(diaryRequest(), heard.done("three"));
  EXPECT_TRUE(gtk.showing());
  dialog->cancel(three);
  EXPECT_EQ(gtkCloses, 1);
  EXPECT_FALSE(gtk.showing());
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines.size(), 2u);

  // Neither chooser: the request fails with the dialog's text.
  gtk.isAvailable = false;
  EXPECT_FALSE(dialog->isSupported());
  dialog->open(diaryRequest(), heard.done("four"));
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines.back(), "four failed no save dialog is available on this desktop");

  // The dialog goes while a chooser still shows: it is closed, nothing calls back.
  gtk.isAvailable = true;
  dialog->open(diaryRequest(), heard.done("five"));
  EXPECT_TRUE(gtk.showing());
  dialog.reset();
  EXPECT_EQ(gtkCloses, 2);
  EXPECT_EQ(portalCloses, 0);
  host.advance(FrameClock::kFrameMs);
  EXPECT_EQ(heard.lines.size(), 3u);
}
