/*
 * Builds a scrolling page of text from markup and lets the finger drag and throw it. aboutMarkup()
 * puts the translated sections together, escaping plain text before any tags are added, and the
 * constructor lays the result out in one tall field inside a holder. The header's height sets the
 * bounds, and the bounds with the holder's height set the range in which a KineticScroller brings
 * the text to rest. A touch on the holder starts the drag, while the back button and Escape both
 * leave through the navigator.
 */
#include "app/screens/AboutScreen.h"

#include <algorithm>
#include <string_view>

#include "app/Main.h"
#include "app/apputils/Device.h"
#include "app/apputils/EscapeKey.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/TitledHeader.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/text/Fonts.h"
#include "platform/text/Translate.h"

namespace kelmora {

using platform::tr;

const std::string AboutScreen::COMPANY_NAME = KELMORA_COMPANY_NAME;
const std::string AboutScreen::FACEBOOK_PAGE = KELMORA_FACEBOOK_PAGE;

namespace {

// Reference pixels.
constexpr double kTextMargin = 50;
// Taken off the height left below the header, so that the text comes to rest with some room under
// it.
constexpr double kBoundsMargin = 100;
constexpr double kTextSize = 30;
constexpr double kBodySize = 26;
constexpr double kLineSpacing = 2;  // device pixels

// The holder may be dragged over a range this tall, starting this far above the view: in
// practice, no limit.
constexpr double kDragTop = -99999;
constexpr double kDragRange = 99999999;

// The throw after a release.
constexpr double kThrowVelocity = 100;  // pixels per second, downwards
constexpr double kResistance = 200;
constexpr double kMinThrowSeconds = 0.25;
constexpr double kMaxThrowSeconds = 10;
constexpr double kOvershootSeconds = 1;

// Makes one pass over the bytes and appends to a new string, so an ampersand it has just written
// is not escaped again: "R&D" becomes "R&amp;D" once. Bytes outside ASCII match none of the cases
// and pass through, which keeps UTF-8 text whole.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Inserts the text as it stands, so the caller has to escape it first, as aboutMarkup() does. It
// sets a face but no size; the size comes from the field's default format.
std::string heading(std::string_view text) {
  return std::string("<font face=\"") + platform::kFontBold + "\">" + std::string(text) +
         "</font>\n";
}

}  // namespace

std::string AboutScreen::aboutMarkup(int bodySize) {
  const std::string body = "<font size=\"" + std::to_string(bodySize) + "\">";
  const std::string end = "</font>";
  // Escaped once and used twice, as the link's target and as its text. Without the quotes escaped,
  // one in the address would end the attribute early.
  const std::string page = escaped(FACEBOOK_PAGE);
  std::string m;
  m += heading(escaped(tr("What?")));
  m += body +
       escaped(tr("Kelmora is your wardrobe in your pocket. Photograph a piece of clothing and "
                  "Kelmora takes away the background, so that the piece stands on its own; sort "
                  "it by category, type, occasion and season. Then lay your pieces over a photo "
                  "of yourself, move, shrink, turn and bend them until they sit right, and keep "
                  "the outfits you like as favourites, to look at again or to share with "
                  "friends.")) +
       end + "\n\n";
  m += heading(escaped(tr("Why?")));
  // One font element spans both paragraphs of this section: it is closed only after the second.
  m += body +
       escaped(tr("Because the question of what to wear deserves a better answer than a pile "
                  "of clothes on the bed, and because your wardrobe is nobody's business but "
                  "yours. Everything you put into Kelmora stays on this device: your pieces, "
                  "your outfits and your profile live in one database and a folder of "
                  "pictures, and nothing is sent anywhere unless you share it yourself. "
                  "Several people can use one device, each with an account and a wardrobe of "
                  "their own.")) +
       "\n\n" +
       escaped(tr("Kelmora is built on free and open-source software, with thanks to its "
                  "authors: SDL2 (zlib licence), Cairo and pixman (GNU LGPL 2.1 or Mozilla "
                  "Public Licence 1.1; MIT), Pango, HarfBuzz and fontconfig (GNU LGPL 2 or "
                  "later; MIT), SQLite (public domain), libjpeg-turbo (IJG and BSD licences), "
                  "libpng (libpng licence), zlib (zlib licence), libexif (GNU LGPL 2.1 or "
                  "later), libsodium (ISC licence), GTK and GLib (GNU LGPL 2.1 or later), "
                  "libsoup and GStreamer (GNU LGPL 2 or later), libportal (GNU LGPL 3), and the "
                  "fonts Open Sans, Material Icons and Droid Sans Fallback (Apache Licence "
                  "2.0) and Noto Color Emoji (SIL Open Font Licence 1.1).")) +
       end + "\n\n";
  m += heading(escaped(tr("Who?")));
  // The names and the link go in after escaping: they are markup of their own.
  m += body +
       platform::fillIn(
           escaped(tr("Kelmora is made by {company}. We would love to hear what you think, what "
                      "you miss and what went wrong: write to us at {address} (the Contact Us "
                      "button in the settings opens a message to us), or find us on Facebook at "
                      "{page}.")),
           {{"company", escaped(COMPANY_NAME)},
            {"address", escaped(Main::CONTACT_ADDRESS)},
            {"page", "<a href=\"" + page + "\">" + page + "</a>"}}) +
       end;
  return m;
}

AboutScreen::AboutScreen(Main& main) : _main(main), _stage(main.appStage()) {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  _background = fullViewPicture("CANVAS", "aboutCanvas");
  addChild(_background);

  TitledHeader header = makeTitledHeader("aboutHeader", tr("About"), "aboutBack");
  backButton = header.back;
  bounds.top = header.height;
  // With a view 1136 high, a header of 96 and factor 1, this is 1136 - 196 = 940.
  bounds.height = viewH - (header.height + scaled(kBoundsMargin));

  // The holder is the one touch target for the whole text.
  aboutText_sp = std::make_shared<platform::Container>();
  aboutText_sp->setName("aboutText_sp");
  aboutText_sp->setChildrenTakeTouches(false);
  aboutText_sp->setY(bounds.top);
  aboutText_tf = std::make_shared<platform::TextField>();
  aboutText_tf->setName("aboutText_tf");
  aboutText_tf->setTakesTouches(false);
  aboutText_tf->setSelectable(false);
  aboutText_tf->setMultiline(true);
  aboutText_tf->setWordWrap(true);
  // A margin of 50 reference pixels on each side. The width is fixed and the height follows the
  // wrapped text, and that height is what the scroll range is worked out from.
  aboutText_tf->setWidth(viewW - scaled(2 * kTextMargin));
  aboutText_tf->setAutoSize(platform::AutoSize::Left);
  platform::TextFormat f = textFormat(scaled(kTextSize), art::colour::kBlack);
  f.leading = kLineSpacing;
  // The headings take their size of 30 reference pixels from this format; the paragraphs bring
  // their own smaller one in the markup.
  aboutText_tf->setDefaultTextFormat(f);
  aboutText_tf->setHtmlText(aboutMarkup(scaledInt(kBodySize)));
  aboutText_tf->setPosition(scaled(kTextMargin), scaled(kTextMargin));
  aboutText_sp->addChild(aboutText_tf);
  addChild(aboutText_sp);
  addChild(header.bar);

  backButton->addEventListener(TapEvent::TAP,
                               [this](platform::Event&) { _main.navigator->goBackScreen(); });
  KineticScroller::Settings scroll;
  scroll.elastic = false;
  scroll.dragMin = kDragTop;
  // The upper end is -99999 + 99999999 = 99900000, far beyond any view, so the range below bears
  // on where a throw ends and not on the drag.
  scroll.dragMax = kDragTop + kDragRange;
  scroll.roundPixels = false;
  scroll.throwVelocity = kThrowVelocity;
  scroll.resistance = kResistance;
  scroll.minThrowSeconds = kMinThrowSeconds;
  scroll.maxThrowSeconds = kMaxThrowSeconds;
  scroll.overshootSeconds = kOvershootSeconds;
  _scroller = std::make_unique<KineticScroller>(
      aboutText_sp, *aboutText_sp,
      [this] {
        // A holder 1500 high in bounds of 940 below a header of 96 overlaps by 560, which gives
        // the range -464 to 96. For a text shorter than the bounds the overlap would be negative;
        // held at 0, it makes both ends bounds.top.
        const double overlap = std::max(0.0, aboutText_sp->height() - bounds.height);
        return KineticScroller::Range{bounds.top - overlap, bounds.top};
      },
      scroll, KineticScroller::Hooks{}, &_stage);
  // The holder hears only the start of a touch; the scroller was given the stage so that it can
  // follow the rest wherever the finger goes.
  aboutText_sp->on<platform::TouchEvent>(
      platform::TouchEvent::kBegin, [this](platform::TouchEvent& e) { _scroller->startDrag(e); });
  // The handle is kept in a member because the callback captures this screen and must not outlive
  // it.
  _escape = listenForEscape(_stage, ScreenIndex::About, [this] {
    _main.navigator->goBackScreen();
    return true;
  });
}

AboutScreen::~AboutScreen() = default;

}  // namespace kelmora
