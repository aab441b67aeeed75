#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/text/TextField.h"
#include "platform/text/Utf8.h"
#include "tests/platform/text/TestFonts.h"

using namespace platform;

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// 300 characters of a name, and a name of only wide CJK characters.
const std::string kLatin300 = [] {
  std::string s;
  const std::string words = "Striped linen shirt with pearl buttons ";
  while (s.size() < 300) s += words;
  return s.substr(0, 300);
}();
const std::string kCjk =
    repeat("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE5\x90\x8D", 12);  // 日本語名

std::shared_ptr<TextField> label(double width, TextAlign align, double size = 24) {
  auto f = std::make_shared<TextField>();
  TextFormat fmt;
  fmt.size = size;
  fmt.align = align;
  f->setDefaultTextFormat(fmt);
  f->setSelectable(false);
  f->setSize(width, size * 2);
  return f;
}

// The columns of `b` that hold ink (alpha over a quarter).
std::vector<bool> inkColumns(const PixelBuffer& b) {
  std::vector<bool> ink(static_cast<size_t>(b.width()), false);
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if ((b.getPixel32(x, y) >> 24) > 64) ink[static_cast<size_t>(x)] = true;
  return ink;
}
int lastInk(const PixelBuffer& b) {
  const std::vector<bool> ink = inkColumns(b);
  for (int x = b.width() - 1; x >= 0; --x)
    if (ink[static_cast<size_t>(x)]) return x;
  return -1;
}

// The longest start of `text`, whole code points, that fits `inner` pixels with "…" after it.
std::string fittingPrefix(const std::string& text, const TextFormat& format, double inner) {
  auto probe = std::make_shared<TextField>();
  probe->setDefaultTextFormat(format);
  probe->setAutoSize(AutoSize::Left);
  const size_t n = utf8::length(text);
  for (size_t k = n; k > 0; --k) {
    const std::string prefix = text.substr(0, utf8::byteOffset(text, k));
    probe->setText(prefix + kEllipsis);
    if (probe->textWidth() <= inner) return prefix;
  }
  return {};
}

struct Case {
  const char* what;
  std::string text;
  TextAlign align;
};

}  // namespace

class TextFieldEllipsize : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { text_test::useAppFonts(); }
};

// The field shows the longest start of the name that fits with "…", drawn exactly as that
// text would be, inside its box; the field keeps the whole name.
TEST_P(TextFieldEllipsize, ATooLongLineEndsWithAnEllipsisInsideItsBox) {
  const Case& c = GetParam();
  const double width = 300;
  auto cut = label(width, c.align);
  cut->setText(c.text);
  auto f = label(width, c.align);
  f->setEllipsize(true);
  f->setText(c.text);

  EXPECT_EQ(f->text(), c.text) << "the whole text stays";
  EXPECT_TRUE(f->ellipsized());
  const double inner = width - 2 * TextField::kGutter;
  EXPECT_LE(f->textWidth(), inner);
  EXPECT_GT(f->textWidth(), inner * 0.8) << "the line uses the box";

  // Without the option the text runs through the box's edge.
  EXPECT_FALSE(cut->ellipsized());
  EXPECT_GE(lastInk(*cut->renderedBuffer()), static_cast<int>(width) - 3);

  const std::string prefix = fittingPrefix(c.text, f->defaultTextFormat(), inner);
  ASSERT_FALSE(prefix.empty());
  // The ellipsized line fills the box, whatever the alignment: it starts at the box's start.
  auto expected = label(width, TextAlign::Left);
  TextFormat leftAligned = f->defaultTextFormat();
  leftAligned.align = TextAlign::Left;
  expected->setDefaultTextFormat(leftAligned);
  expected->setText(prefix + kEllipsis);
  // The same ink, column by column, allowing Pango's placement of the line a pixel either way.
  const std::vector<bool> got = inkColumns(*f->renderedBuffer());
  const std::vector<bool> want = inkColumns(*expected->renderedBuffer());
  int best = 1 << 30;
  for (int shift = -1; shift <= 1; ++shift) {
    int differing = 0;
    for (int x = 0; x < static_cast<int>(got.size()); ++x) {
      const int y = x - shift;
      const bool w = y >= 0 && y < static_cast<int>(want.size()) && want[static_cast<size_t>(y)];
      if (got[static_cast<size_t>(x)] != w) ++differing;
    }
    best = std::min(best, differing);
  }
  auto firstInk = [](const std::vector<bool>& v) {
    return static_cast<int>(std::find(v.begin(), v.end(), true) - v.begin());
  };
  EXPECT_LE(best, 2) << "ink columns differ from \"" << prefix << "…\": " << firstInk(got) << ".."
                     << lastInk(*f->renderedBuffer()) << " against " << firstInk(want) << ".."
                     << lastInk(*expected->renderedBuffer());
  EXPECT_LT(lastInk(*f->renderedBuffer()), static_cast<int>(width - TextField::kGutter));
}

INSTANTIATE_TEST_SUITE_P(Names, TextFieldEllipsize,
                         ::testing::Values(Case{"Latin300Left", kLatin300, TextAlign::Left},
                                           Case{"Latin300Centre", kLatin300, TextAlign::Center},
                                           Case{"CjkLeft", kCjk, TextAlign::Left},
                                           Case{"CjkCentre", kCjk, TextAlign::Center}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.what);
                         });

TEST(TextFieldEllipsizeRules, OnlyATooLongUneditedOneLineFieldIsEllipsized) {
  text_test::useAppFonts();
  // A name that fits is shown as it is, where its alignment puts it.
  auto fits = label(300, TextAlign::Center);
  fits->setEllipsize(true);
  fits->setText("Scarf");
  EXPECT_FALSE(fits->ellipsized());
  auto plain = label(300, TextAlign::Center);
  plain->setText("Scarf");
  EXPECT_TRUE(fits->renderedBuffer()->equals(*plain->renderedBuffer()));

  // A wider box takes the ellipsis away again, a narrower one brings it back.
  auto f = label(300, TextAlign::Left);
  f->setEllipsize(true);
  f->setText(kLatin300);
  ASSERT_TRUE(f->ellipsized());
  f->setWidth(6000);
  EXPECT_FALSE(f->ellipsized());
  f->setWidth(200);
  EXPECT_TRUE(f->ellipsized());
  EXPECT_LE(f->textWidth(), 200 - 2 * TextField::kGutter);

  // A box that follows its text never needs one; nor does wrapped text.
  auto sized = label(300, TextAlign::Left);
  sized->setEllipsize(true);
  sized->setAutoSize(AutoSize::Left);
  sized->setText(kLatin300);
  EXPECT_FALSE(sized->ellipsized());
  EXPECT_GT(sized->boxWidth(), 1000);
  auto wrapped = label(300, TextAlign::Left);
  wrapped->setEllipsize(true);
  wrapped->setWordWrap(true);
  wrapped->setMultiline(true);
  wrapped->setText(kLatin300);
  EXPECT_FALSE(wrapped->ellipsized());
  EXPECT_GT(wrapped->numLines(), 1);
}

TEST(TextFieldEllipsizeRules, AnInputFieldShowsItsWholeTextWhileItIsEdited) {
  text_test::useAppFonts();
  auto stage = std::make_shared<Stage>(640, 200);
  auto f = label(300, TextAlign::Left);
  f->setType(TextFieldType::Input);
  f->setEllipsize(true);
  f->setText(kLatin300);
  stage->addChild(f);
  EXPECT_TRUE(f->ellipsized());
  stage->setFocus(f.get());
  ASSERT_TRUE(f->focused());
  EXPECT_FALSE(f->ellipsized()) << "the caret scrolls through the whole text";
  EXPECT_GT(f->textWidth(), 1000);
  stage->setFocus(nullptr);
  EXPECT_TRUE(f->ellipsized());
}
