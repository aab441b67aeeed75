/*
 * Times a TextField in three uses: a short label swapped, wrapped markup laid out, and typing sent
 * through a stage. Fonts and field settings are prepared before each timed loop. The rendered
 * buffer is fetched inside it, so drawing counts along with the text change.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"
#include "platform/text/TextField.h"

using namespace platform;

namespace {

void useAppFonts() {
  // The static initialiser runs on the first call only, so later benchmarks in the same process
  // reuse the registration.
  static const bool registered = registerAppFonts(KELMORA_ASSETS_DIR "/fonts");
  (void)registered;
}

// A button label: new text, laid out and drawn into its buffer.
void BM_LabelSetTextAndDraw(benchmark::State& state) {
  useAppFonts();
  auto f = std::make_shared<TextField>();
  TextFormat fmt;
  fmt.size = 28;
  f->setDefaultTextFormat(fmt);
  f->setAutoSize(AutoSize::Left);
  int i = 0;
  for (auto _ : state) {
    // i is raised before the test: 1 gives "Add to wardrobe", 2 gives "Take a photo", so no pass
    // repeats the text already set.
    f->setText(++i & 1 ? "Add to wardrobe" : "Take a photo");
    benchmark::DoNotOptimize(f->renderedBuffer().get());
  }
}
BENCHMARK(BM_LabelSetTextAndDraw)->Unit(benchmark::kMicrosecond);

// The About text: a few paragraphs of markup, wrapped.
void BM_AboutTextLayout(benchmark::State& state) {
  useAppFonts();
  std::string markup;
  for (int p = 0; p < 8; ++p)
    markup +=
        "<b>Section.</b> Your pieces stay on this device; <font color=\"#008ED4\">nothing"
        "</font> is uploaded unless you share it. Read <a href=\"help\">the help</a>.<br>";
  auto f = std::make_shared<TextField>();
  f->setWordWrap(true);
  f->setSize(600, 2000);
  for (auto _ : state) {
    f->setHtmlText(markup);
    benchmark::DoNotOptimize(f->renderedBuffer().get());
  }
}
BENCHMARK(BM_AboutTextLayout)->Unit(benchmark::kMicrosecond);

// One keystroke in a focused name field: edit, caret, redraw.
void BM_TypeIntoField(benchmark::State& state) {
  useAppFonts();
  auto stage = std::make_shared<Stage>(640, 480);
  auto f = std::make_shared<TextField>();
  f->setType(TextFieldType::Input);
  f->setSize(300, 40);
  stage->addChild(f);
  stage->setFocus(f.get());
  f->setText("Summer dress, blue");
  for (auto _ : state) {
    stage->textInput("x");
    // Takes back the x just typed, so the text does not grow with the iterations; each one times
    // two edits and one buffer fetch.
    stage->keyDown(Key::Backspace);
    benchmark::DoNotOptimize(f->renderedBuffer().get());
  }
}
BENCHMARK(BM_TypeIntoField)->Unit(benchmark::kMicrosecond);

}  // namespace
