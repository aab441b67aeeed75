/*
 * Checks layout, auto sizing, formats, markup, hit testing and drawing of a text field by
 * measuring it, with no stored reference images. The fixture selects the test fonts before each
 * test and hands out fresh fields of a known text size. Expectations mostly compare a field with
 * an earlier state of itself or with a second field, so the order of the setters is part of each
 * test. Pixel checks read the rendered buffer directly, while the paint path is watched through a
 * render context that only notes which buffers it was given.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/Changes.h"
#include "platform/render/RenderContext.h"
#include "platform/text/TextField.h"
#include "platform/text/Utf8.h"
#include "tests/platform/text/TestFonts.h"

using namespace platform;

namespace {

const std::string kBullet = "\xE2\x80\xA2";
const std::string kGrin = "\xF0\x9F\x98\x80";
// Two code points, eight bytes, but one visible character: a thumb followed by a skin tone
// modifier.
const std::string kThumbTone = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";

class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { text_test::useAppFonts(); }

  // The format is set before there is any text, because a default format reaches only text that is
  // set later.
  static std::shared_ptr<TextField> field(double size = 20) {
    auto f = std::make_shared<TextField>();
    TextFormat fmt;
    fmt.size = size;
    f->setDefaultTextFormat(fmt);
    return f;
  }
};

struct PixelCounts {
  int inked = 0;     // alpha > 128
  int coloured = 0;  // inked, and far from grey
};

// Pixels are read as 0xAARRGGBB. Rows are stepped by rowPixels(), which need not equal width().
PixelCounts countPixels(const PixelBuffer& b) {
  PixelCounts c;
  const uint32_t* px = b.data();
  for (int y = 0; y < b.height(); ++y) {
    for (int x = 0; x < b.width(); ++x) {
      const uint32_t p = px[y * b.rowPixels() + x];
      const int a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
      if (a <= 128) continue;
      ++c.inked;
      // The spread between the strongest and weakest channel tells colour from grey: black or grey
      // text gives 0, pure blue gives 255.
      if (std::max({r, g, bl}) - std::min({r, g, bl}) > 80) ++c.coloured;
    }
  }
  return c;
}

// Records what a leaf asks the renderer for.
class RecordingContext : public RenderContext {
 public:
  void drawChild(const DisplayObject&) override {}
  cairo_t* cairo() override { return nullptr; }
  double alpha() const override { return 1; }
  const ColorTransform& colorTransform() const override { return _ct; }
  bool smoothingAllowed() const override { return true; }
  void drawBuffer(const PixelBuffer& buffer, bool) override { drawn.push_back(&buffer); }
  // Plain addresses for identity checks. They keep no buffer alive, so the test must hold any
  // buffer it compares with.
  std::vector<const PixelBuffer*> drawn;

 private:
  ColorTransform _ct;
};

}  // namespace

TEST_F(TextFieldTest, BoxIsSetNotScaled) {
  auto f = field();
  EXPECT_EQ(f->localBounds(), (Rect{0, 0, 100, 100}));
  f->setWidth(240);
  f->setHeight(30);
  EXPECT_EQ(f->localBounds(), (Rect{0, 0, 240, 30}));
  EXPECT_EQ(f->scaleX(), 1);
  EXPECT_EQ(f->scaleY(), 1);
  EXPECT_EQ(f->width(), 240);
  EXPECT_TRUE(f->coversPoint({239, 29}));
  // The box is half open: with a width of 240, x = 239 is inside and x = 240 is already outside.
  EXPECT_FALSE(f->coversPoint({240, 10}));
  f->setScale(2);  // scaling still applies on top of the box
  EXPECT_EQ(f->width(), 480);
}

TEST_F(TextFieldTest, AutoSizeKeepsItsEdge) {
  struct Case {
    AutoSize mode;
    double fixedPoint;  // of the box's edges, in the parent: 0 left, 0.5 centre, 1 right
  } cases[] = {{AutoSize::Left, 0}, {AutoSize::Center, 0.5}, {AutoSize::Right, 1}};
  for (const Case& c : cases) {
    auto f = field();
    f->setPosition(300, 40);
    f->setSize(100, 50);
    // The parent coordinate that must not move: 300 for Left, 350 for Center and 400 for Right.
    const double anchor = 300 + 100 * c.fixedPoint;
    f->setAutoSize(c.mode);
    f->setText("Hi");
    const double narrow = f->boxWidth();
    f->setText("Hello there, wide world");
    EXPECT_GT(f->boxWidth(), narrow + 50);
    // The 4 is the gutter of 2 pixels on both sides.
    EXPECT_EQ(f->boxWidth(), f->textWidth() + 4);
    EXPECT_EQ(f->boxHeight(), f->textHeight() + 4);
    // Growing must shift x to hold the anchor. In Right mode a box 160 wide has to start at 240,
    // so that its right edge stays at 400.
    EXPECT_NEAR(f->x() + f->boxWidth() * c.fixedPoint, anchor, 1e-9) << int(c.mode);
    EXPECT_EQ(f->y(), 40);
  }
}

TEST_F(TextFieldTest, AutoSizeWithWordWrapFollowsHeightOnly) {
  auto f = field();
  f->setPosition(10, 10);
  f->setWordWrap(true);
  f->setWidth(120);
  // Right would normally move x as the width changes. With word wrap on the width stays as set, so
  // x must stay too and only the height follows the text.
  f->setAutoSize(AutoSize::Right);
  f->setText("one two three four five six seven eight nine ten");
  EXPECT_EQ(f->boxWidth(), 120);
  EXPECT_EQ(f->x(), 10);
  EXPECT_GT(f->numLines(), 2);
  EXPECT_EQ(f->boxHeight(), f->textHeight() + 4);
}

TEST_F(TextFieldTest, WordWrapGivesMoreLinesInANarrowerBox) {
  auto f = field();
  f->setText("The quick brown fox jumps over the lazy dog again and again");
  EXPECT_EQ(f->numLines(), 1);  // no wrapping without word wrap
  f->setWordWrap(true);
  f->setWidth(300);
  const int wide = f->numLines();
  const double wideHeight = f->textHeight();
  f->setWidth(120);
  EXPECT_GT(f->numLines(), wide);
  EXPECT_GT(f->textHeight(), wideHeight);
  // 120 less the two gutters of 2 pixels.
  EXPECT_LE(f->textWidth(), 116);

  f->setWordWrap(false);
  f->setText("one\ntwo\nthree");
  EXPECT_EQ(f->numLines(), 3);
  TextFormat spaced = f->textFormat();
  const double tight = f->textHeight();
  spaced.leading = 10;
  f->setTextFormat(spaced);
  // Leading counts between lines only: three lines have two gaps, so 10 adds 20 and not 30.
  EXPECT_NEAR(f->textHeight(), tight + 20, 1);
}

TEST_F(TextFieldTest, PasswordShowsOneBulletPerCharacter) {
  auto f = field();
  // Seven code points that show as five characters: the accent joins its e and the skin tone joins
  // its thumb. Counting code points or bytes would give too many bullets.
  const std::string secret =
      "ab"
      "e\xCC\x81" +
      kThumbTone + "\xC3\xA9";  // a b é 👍🏽 é
  f->setText(secret);
  f->setDisplayAsPassword(true);
  EXPECT_EQ(f->text(), secret);
  std::string five;
  for (int i = 0; i < 5; ++i) five += kBullet;
  EXPECT_EQ(f->displayText(), five);

  auto bullets = field();
  bullets->setText(five);
  EXPECT_EQ(f->textWidth(), bullets->textWidth());  // what is laid out is the bullets
  f->setDisplayAsPassword(false);
  EXPECT_EQ(f->displayText(), secret);
}

TEST_F(TextFieldTest, MarkupRunsLinksAndPlainText) {
  auto f = field();
  f->setAutoSize(AutoSize::Left);
  f->setHtmlText("<a href=\"https://kelmora.example/help\">help</a> plain <b>bold</b>");
  EXPECT_EQ(f->text(), "help plain bold");
  // Indices count in the text without tags: 7 falls in "plain" and 12 in "bold", which starts at
  // 11.
  EXPECT_FALSE(f->formatAt(7).bold);
  EXPECT_TRUE(f->formatAt(12).bold);
  EXPECT_TRUE(f->resolvedFontAt(12).bold);
  EXPECT_FALSE(f->resolvedFontAt(7).bold);

  auto plain = field();
  plain->setText("help plain bold");
  EXPECT_GT(f->textWidth(), plain->textWidth());  // the bold run is wider

  // The middle of the single line, below the top gutter of 2.
  const double midY = 2 + f->textHeight() / 2;
  EXPECT_EQ(f->linkAt({6, midY}), "https://kelmora.example/help");
  EXPECT_EQ(f->linkAt({f->boxWidth() - 6, midY}), std::nullopt);
  EXPECT_EQ(f->linkAt({6, f->boxHeight() + 40}), std::nullopt);  // below the text

  f->setHtmlText("<font color=\"#FF0000\" size=\"30\">red <a href=\"x\">link</a></font>");
  // Index 5 is the i of "link", so the nested link must inherit the colour and size of the font
  // tag around it.
  EXPECT_EQ(f->formatAt(5).color, 0xFF0000u);
  EXPECT_EQ(f->formatAt(5).size, 30);
  EXPECT_EQ(f->formatAt(0).font, kFontRegular);

  // The unclosed quote leaves the font tag without an end, so it stays as text, while the bold tag
  // before it is still taken as markup.
  f->setHtmlText("<b>broken <font size=\"12>never < closed");
  EXPECT_EQ(f->text(), "broken <font size=\"12>never < closed");
  EXPECT_EQ(f->numLines(), 1);
  f->setText("a <b>not markup</b>");
  EXPECT_EQ(f->text(), "a <b>not markup</b>");
  EXPECT_FALSE(f->formatAt(3).bold);
}

TEST_F(TextFieldTest, FormatsApplyToTextSetLater) {
  auto f = field();
  f->setText("x");
  TextFormat big;
  big.size = 40;
  f->setDefaultTextFormat(big);
  EXPECT_EQ(f->textFormat().size, 20);  // the current text keeps its look
  // The same string again on purpose: a shortcut for equal text would leave the old format in
  // place.
  f->setText("x");
  EXPECT_EQ(f->textFormat().size, 40);
  TextFormat small;
  small.size = 10;
  const double before = f->textHeight();
  f->setTextFormat(small);
  EXPECT_LT(f->textHeight(), before);
  EXPECT_EQ(f->formatAt(0).size, 10);
}

TEST_F(TextFieldTest, LineHeightIsTheHeightOfOneLaidOutLine) {
  struct Case {
    const char* font;
    double size;
    bool bold;
  };
  for (const Case& c : {Case{kFontRegular, 20, false}, Case{kFontRegular, 31, true},
                        Case{kFontBold, 45, false}, Case{"DejaVu Sans Mono", 26, false}}) {
    SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.size));
    TextFormat fmt;
    fmt.font = c.font;
    fmt.size = c.size;
    fmt.bold = c.bold;
    auto f = field();
    f->setDefaultTextFormat(fmt);
    // "xo" has neither tall letters nor descenders and must still measure the same, so the height
    // comes from the font and not from the ink.
    for (const char* text : {"Ag", "xo", "Quilted Jacket"}) {
      f->setText(text);
      EXPECT_EQ(lineHeight(fmt), f->textHeight()) << text;
    }
    // More lines are more than one.
    f->setWordWrap(true);
    // Half the measured width cannot hold both words on one line. Wrapping is already on here, so
    // the width measured may be that of a wrapped line.
    f->setWidth(f->textWidth() / 2);
    ASSERT_GT(f->numLines(), 1);
    EXPECT_GT(f->textHeight(), lineHeight(fmt));
  }
}

TEST_F(TextFieldTest, AlignmentPlacesTextInTheBox) {
  // The ink of a one-letter text tells where the text went.
  auto inkLeft = [](TextField& f) {
    const PixelBuffer& b = *f.renderedBuffer();
    // Columns form the outer loop, so the first hit is the leftmost ink in any row.
    for (int x = 0; x < b.width(); ++x)
      for (int y = 0; y < b.height(); ++y)
        if ((b.data()[y * b.rowPixels() + x] >> 24) > 128) return x;
    return -1;
  };
  auto f = field();
  f->setSize(200, 40);
  f->setText("I");
  TextFormat fmt = f->textFormat();
  const int left = inkLeft(*f);
  EXPECT_GE(left, 2);
  EXPECT_LT(left, 10);
  fmt.align = TextAlign::Right;
  f->setTextFormat(fmt);
  EXPECT_GT(inkLeft(*f), 185);
  fmt.align = TextAlign::Center;
  f->setTextFormat(fmt);
  // The tolerance covers half the letter's width, since its left edge and not its middle is
  // measured.
  EXPECT_NEAR(inkLeft(*f), 100, 6);

  // Right-to-left text still goes to the physical edge it is asked for, also when Pango
  // places the lines (word wrap).
  f->setWordWrap(true);
  f->setText("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");  // Hebrew
  fmt.align = TextAlign::Left;
  f->setTextFormat(fmt);
  EXPECT_LT(inkLeft(*f), 10);
  fmt.align = TextAlign::Right;
  f->setTextFormat(fmt);
  // The bound is looser than the 185 above because a whole word, wider than one letter, ends at
  // the right edge.
  EXPECT_GT(inkLeft(*f), 140);
}

TEST_F(TextFieldTest, EmojiDrawInColourAndTextInItsColour) {
  auto f = field(40);
  f->setAutoSize(AutoSize::Left);
  f->setText("Ann " + kGrin);
  const PixelCounts withEmoji = countPixels(*f->renderedBuffer());
  EXPECT_GT(withEmoji.coloured, 100);

  f->setText("Ann");
  const PixelCounts black = countPixels(*f->renderedBuffer());
  EXPECT_GT(black.inked, 50);
  EXPECT_EQ(black.coloured, 0);

  TextFormat blue = f->textFormat();
  blue.color = 0x0000FF;
  f->setTextFormat(blue);
  // The reference relies on the buffer the field keeps, so the field must not change before both
  // counts are done.
  const PixelBuffer& b = *f->renderedBuffer();
  // Each pixel that counts as inked must also count as coloured, the soft edges of the letters
  // included.
  EXPECT_EQ(countPixels(b).coloured, countPixels(b).inked);
}

TEST_F(TextFieldTest, DrawingIsCachedUntilSomethingShownChanges) {
  auto f = field();
  f->setSize(120, 30);
  f->setText("cached");
  // Holding this pointer keeps the first drawing alive, so a later buffer cannot reuse its address
  // and pass for the same one.
  const PixelBufferPtr first = f->renderedBuffer();
  EXPECT_EQ(first->width(), 120);
  EXPECT_EQ(first->height(), 30);
  // Read after the first drawing, so the checks below cover only the repeated request and the
  // paint.
  const uint64_t generation = displayGeneration();
  EXPECT_EQ(f->renderedBuffer(), first);
  RecordingContext rc;
  f->paint(rc);
  ASSERT_EQ(rc.drawn.size(), 1u);
  EXPECT_EQ(rc.drawn[0], first.get());
  EXPECT_EQ(displayGeneration(), generation);  // drawing asks for no redraw

  f->setText("changed");
  EXPECT_NE(displayGeneration(), generation);
  EXPECT_NE(f->renderedBuffer(), first);
  const uint64_t afterText = displayGeneration();
  // Setters given the value already in place must not raise the generation, or idle screens would
  // redraw.
  f->setWordWrap(false);  // already off: nothing to redraw
  f->setSize(120, 30);
  EXPECT_EQ(displayGeneration(), afterText);
  f->setSize(0, 0);
  f->paint(rc);
  // The list is not cleared between paints, so the one entry is still that of the first paint.
  EXPECT_EQ(rc.drawn.size(), 1u);  // an empty box draws nothing
}

TEST_F(TextFieldTest, AnyUnicodeLaysOutWithoutTrouble) {
  auto f = field();
  f->setWordWrap(true);
  f->setSize(80, 200);
  const std::string samples[] = {
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
      "123",                                  // bidi
      "e\xCC\x81\xCC\x82\xCC\x83 a\xCC\x8A",  // stacked combining marks
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x96\x87\xE5\xAD\x97\xE5\x88\x97\xE3\x81"
      "\xA7",  // CJK
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" + kThumbTone,
      "\xCC\x81 leading mark, \xE2\x80\x8F RLM, \xEF\xBF\xBF noncharacter",
      "bad \xC3 bytes \xFF\xFE here",
  };
  for (const std::string& s : samples) {
    f->setText(s);
    EXPECT_GE(f->numLines(), 1);
    EXPECT_GT(f->textWidth(), 0);
    EXPECT_GT(countPixels(*f->renderedBuffer()).inked, 0) << s;
    // Taken from the field and not from the sample, because broken bytes are replaced when the
    // text is set.
    const int length = static_cast<int>(utf8::length(f->text()));
    for (Point p : {Point{-50, -50}, Point{40, 20}, Point{1000, 1000}}) {
      const int i = f->indexAtPoint(p);
      EXPECT_GE(i, 0) << s;
      // An index equal to the length is allowed: it is the place after the last character.
      EXPECT_LE(i, length) << s;
    }
  }
  // Depends on the broken sample being last in the list. Its three bad bytes each become one
  // U+FFFD.
  EXPECT_EQ(f->text(), "bad \xEF\xBF\xBD bytes \xEF\xBF\xBD\xEF\xBF\xBD here");
}
