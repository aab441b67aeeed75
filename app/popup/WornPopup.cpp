/*
 * Shows a small panel that asks for a day and hands the chosen one to a callback. open() stores
 * today, the date and the answer, show() writes the words and sets the right arrow, and the layer
 * brings the popup up. The arrows and the Left and Right keys move the date through step(), which
 * refuses days after today. Done and Enter run onDone(), which calls the answer after closing;
 * Cancel and Escape go straight to close(), which drops it. The widgets are built once in the
 * constructor and reused at each opening.
 */
#include "app/popup/WornPopup.h"

#include <cmath>
#include <utility>

#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/LabelButton.h"
#include "app/apputils/Layout.h"
#include "app/art/AssetTable.h"
#include "app/art/Families.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kTitleSize = 31;
constexpr double kTitleY = 30;
constexpr double kDateSize = 34;
constexpr double kDateY = 104;
constexpr double kArrowSide = 80;
constexpr double kArrowInset = 24;
constexpr double kButtonSize = 38;
constexpr double kButtonsFromBottom = 28;
constexpr double kButtonsFromCentre = 12;
constexpr double kDisabledAlpha = 0.3;

// The order has to match CalendarDate::weekday(): the entry for Sunday is read when it returns 0.
constexpr const char* kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};

// Drawn at the reference side and then scaled by the screen factor, so that the picture fills the
// scaled(kArrowSide) square the constructor's layout counts on.
std::shared_ptr<platform::Picture> arrow(char32_t glyph, art::Face face) {
  const art::AssetSpec asset{.name = "WORN_ARROW",
                             .family = art::Family::HeaderIcon,
                             .width = static_cast<int>(kArrowSide),
                             .height = static_cast<int>(kArrowSide),
                             .face = face,
                             .glyph = glyph};
  auto picture = std::make_shared<platform::Picture>(art::drawHeaderIcon(asset), true);
  picture->setScale(Device::screenFactor());
  return picture;
}

}  // namespace

// Works on day numbers, so the end of a month or year needs no special case. With today 5 January
// 2027, the 4th gives 1 and reads "Yesterday"; 31 December 2026 gives 5 and reads "Thursday 31
// December 2026", with the year because it differs. A date after today gives a negative count and
// takes the long form as well.
std::string WornPopup::words(const CalendarDate& date, const CalendarDate& today) {
  const std::int64_t back = today.dayNumber() - date.dayNumber();
  if (back == 0) return kToday;
  if (back == 1) return kYesterday;
  return std::string(kWeekdays[date.weekday()]) + " " + std::to_string(date.day) + " " +
         kMonths[date.month - 1] + (date.year != today.year ? " " + std::to_string(date.year) : "");
}

WornPopup::WornPopup(platform::Stage& stage)
    : _layer(stage, *this, [this](platform::KeyboardEvent& e) { onKey(e); }) {
  setName("wornPopup");
  setVisible(false);
  // The backdrop takes the touches meant for what lies below.
  addChild(fullViewPicture("BACK_TRANS", "wornBack"));

  _panel = centredPanel("wornPanel", "SAVEFAV_BACK");
  const double panelW = _panel->width(), panelH = _panel->height();
  addChild(_panel);

  const platform::TextFormat titleFormat =
      textFormat(scaled(kTitleSize), art::colour::kGreyInk, platform::TextAlign::Center);
  auto title = makeLabel("wornTitle", titleFormat);
  title->setSize(panelW, std::ceil(lineBoxHeight(titleFormat)));
  title->setText(kTitle);
  title->setY(scaled(kTitleY));
  _panel->addChild(title);

  const platform::TextFormat dateFormat =
      textFormat(scaled(kDateSize), art::colour::kText, platform::TextAlign::Center);
  _dateText = makeLabel("wornDate", dateFormat);
  _dateText->setEllipsize(true);
  const double arrowSide = scaled(kArrowSide);
  const double dateH = std::ceil(lineBoxHeight(dateFormat));
  // Both sides give up the same width, at factor 1 24 + 80 = 104 pixels, which keeps the centred
  // date in the middle of the panel and clear of the arrows.
  _dateText->setSize(panelW - 2 * (scaled(kArrowInset) + arrowSide), dateH);
  _dateText->setPosition(scaled(kArrowInset) + arrowSide, scaled(kDateY));
  _panel->addChild(_dateText);

  const double arrowY = std::round(scaled(kDateY) + dateH / 2 - arrowSide / 2);
  _prev = std::make_shared<UIButton>(arrow(art::glyph::kPrevious, art::Face::Up),
                                     arrow(art::glyph::kPrevious, art::Face::Down));
  _prev->setName("wornPrev");
  _prev->access().description = "Previous day";
  _prev->setPosition(scaled(kArrowInset), arrowY);
  _panel->addChild(_prev);
  _next = std::make_shared<UIButton>(arrow(art::glyph::kNext, art::Face::Up),
                                     arrow(art::glyph::kNext, art::Face::Down));
  _next->setName("wornNext");
  _next->access().description = "Next day";
  _next->setPosition(panelW - scaled(kArrowInset) - arrowSide, arrowY);
  _panel->addChild(_next);

  _cancel = makeLabelButton("wornCancel", "Cancel", kButtonSize, art::colour::kText);
  _done = makeLabelButton("wornDone", "Done", kButtonSize, art::colour::kAccent);
  const double buttonY = panelH - scaled(kButtonsFromBottom) - _cancel->height();
  // Cancel ends 12 reference pixels before the centre and Done starts 12 after it, so the gap
  // stays 24 whatever the widths of the labels.
  _cancel->setPosition(std::round(panelW / 2 - scaled(kButtonsFromCentre) - _cancel->width()),
                       buttonY);
  _done->setPosition(std::round(panelW / 2 + scaled(kButtonsFromCentre)), buttonY);
  _panel->addChild(_cancel);
  _panel->addChild(_done);

  _prev->addEventListener(TapEvent::TAP, [this](platform::Event&) { step(-1); });
  _next->addEventListener(TapEvent::TAP, [this](platform::Event&) { step(1); });
  _cancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { close(); });
  _done->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDone(); });
}

WornPopup::~WornPopup() = default;

void WornPopup::open(const CalendarDate& today, Answer answer) {
  // Both dates are set before show(), which compares them.
  _today = today;
  _date = today;
  _answer = std::move(answer);
  show();
  _layer.show();
}

void WornPopup::close() {
  _answer = nullptr;
  _layer.hide();
}

void WornPopup::step(int days) {
  const CalendarDate next = _date.plusDays(days);
  // This also stops the Right key, which does not pass through the arrow's touch switch set in
  // show().
  if (next > _today) return;
  _date = next;
  show();
}

void WornPopup::show() {
  _dateText->setText(words(_date, _today));
  const bool later = _date < _today;
  _next->setAlpha(later ? 1 : kDisabledAlpha);
  _next->setTakesTouches(later);
}

void WornPopup::onDone() {
  // Taken first: the answer may open this popup again.
  Answer answer = std::move(_answer);
  // A copy, because an answer that opens the popup again overwrites _date while it still holds a
  // reference to the day it was given.
  const CalendarDate date = _date;
  // Closed before the answer runs; afterwards it would clear the new answer and hide a popup just
  // opened again.
  close();
  if (answer) answer(date);
}

void WornPopup::onKey(platform::KeyboardEvent& e) {
  switch (e.key) {
    case platform::Key::Escape:
      e.preventDefault();
      close();
      break;
    case platform::Key::Enter:
      e.preventDefault();
      onDone();
      break;
    case platform::Key::Left:
      e.preventDefault();
      step(-1);
      break;
    case platform::Key::Right:
      e.preventDefault();
      step(1);
      break;
    default:
      break;
  }
}

}  // namespace kelmora
