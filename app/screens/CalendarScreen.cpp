/*
 * Draws a month of wear records as a grid of days and lists the records of the selected day below
 * it. Views and listeners are built once, in the constructor; after that showMonth() is the one
 * way to refresh: it computes the grid, reads records and pieces from the model, then redraws
 * cells, thumbnails and list from those copies. The arrows, swipes, arrow keys, open() and a
 * removal all go through it, while a tap on a day only changes the selection and relists. Pictures
 * load asynchronously, and their pending loads share one list that is cancelled when the
 * thumbnails are placed anew, on closing and on destruction.
 */
#include "app/screens/CalendarScreen.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/PlainFileName.h"
#include "app/apputils/TitledHeader.h"
#include "app/art/AssetTable.h"
#include "app/art/DiaryArt.h"
#include "app/art/Families.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/popup/WornPopup.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

namespace {

// Reference pixels, multiplied by the screen factor.
constexpr double kSide = 12;       // the grid's margin to the view's sides
constexpr double kMonthBarH = 72;  // the month's name between its arrows
constexpr double kWeekdaysH = 36;  // the weekdays' initials
constexpr double kCellH = 76;
constexpr double kMonthSize = 30;
constexpr double kWeekdaySize = 18;
// As tall as kMonthBarH, so an arrow fills the month bar exactly; a larger one would reach into
// the weekdays, which start right below the bar.
constexpr double kArrowSide = 72;
constexpr double kThumbTop = 28;  // the thumbnails below the day's number
constexpr double kThumbPad = 6;
constexpr double kListGap = 10;
constexpr double kListTitleSize = 24;
constexpr double kRowH = 56;
constexpr double kRowThumb = 44;
constexpr double kRowTextSize = 24;
constexpr double kRemoveSide = 56;

// Indexed from 0 while a date's month counts from 1, so readers subtract one: month 3 takes entry
// 2, "March".
constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
// Starts at Sunday whatever the locale; the grid's weekdayOfColumn() turns a column into an index
// here, so the order must stay fixed.
constexpr const char* kWeekdayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The side is in reference pixels: the icon is drawn at that size and the picture's scale brings
// it to the screen. A side that was already scaled would be enlarged twice.
std::shared_ptr<platform::Picture> iconFace(char32_t glyph, int side, art::Face face) {
  const art::AssetSpec asset{.name = "CALENDAR_ICON",
                             .family = art::Family::HeaderIcon,
                             .width = side,
                             .height = side,
                             .face = face,
                             .glyph = glyph};
  auto picture = std::make_shared<platform::Picture>(art::drawHeaderIcon(asset), true);
  picture->setScale(Device::screenFactor());
  return picture;
}

std::shared_ptr<UIButton> iconButton(const std::string& name, char32_t glyph, int side) {
  auto b = std::make_shared<UIButton>(iconFace(glyph, side, art::Face::Up),
                                      iconFace(glyph, side, art::Face::Down));
  b->setName(name);
  return b;
}

}  // namespace

// _links is filled before build() runs, because build() reads the footer buttons from it. The
// screen starts hidden and without a month; open() supplies both.
CalendarScreen::CalendarScreen(platform::Stage& stage, Model& model, Links links)
    : _stage(stage),
      _model(model),
      _links(std::move(links)),
      _layer(stage, *this, [this](platform::KeyboardEvent& e) { onKey(e); }) {
  setName("calendarScreen");
  setVisible(false);
  build();
}

CalendarScreen::~CalendarScreen() {
  // The load callbacks hold a bare pointer to this screen and change _loads, so none may be left
  // to run once the screen is gone.
  for (const auto& load : _loads) load->cancel();
}

// --- construction -----------------------------------------------------------------------------

void CalendarScreen::build() {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  addChild(fullViewPicture("BACK", "calBackdrop"));
  TitledHeader header = makeTitledHeader("calHeader", kTitle, "calBack");
  header.back->addEventListener(TapEvent::TAP, [this](platform::Event&) { close(); });

  // The month's name between its arrows.
  const double barY = header.height;
  const double arrow = scaled(kArrowSide);
  _prev = iconButton("calPrev", art::glyph::kPrevious, static_cast<int>(kArrowSide));
  _prev->access().description = "Previous month";
  _next = iconButton("calNext", art::glyph::kNext, static_cast<int>(kArrowSide));
  _next->access().description = "Next month";
  _prev->setPosition(scaled(kSide), barY);
  _next->setPosition(viewW - scaled(kSide) - arrow, barY);
  _prev->addEventListener(
      TapEvent::TAP, [this](platform::Event&) { showMonth(_grid.first.firstOfMonthPlus(-1)); });
  _next->addEventListener(TapEvent::TAP,
                          [this](platform::Event&) { showMonth(_grid.first.firstOfMonthPlus(1)); });
  const platform::TextFormat monthFormat =
      textFormat(scaled(kMonthSize), art::colour::kText, platform::TextAlign::Center);
  _monthTitle = makeLabel("calMonth", monthFormat);
  const double monthH = std::ceil(lineBoxHeight(monthFormat));
  _monthTitle->setSize(viewW - 2 * (scaled(kSide) + arrow), monthH);
  _monthTitle->setPosition(scaled(kSide) + arrow, std::round(barY + (arrow - monthH) / 2));

  // Whole pixels keep the seven columns equal, and gridX shares out what the rounding leaves. For
  // a view 720 wide at factor 1, (720 - 24) / 7 gives 99, the columns take 693, and the grid
  // starts at 14, which is 13.5 rounded.
  _cellW = std::floor((viewW - 2 * scaled(kSide)) / 7);
  _cellH = scaled(kCellH);
  const double gridX = std::round((viewW - 7 * _cellW) / 2);
  const double weekdaysY = barY + scaled(kMonthBarH);
  const platform::TextFormat weekdayFormat =
      textFormat(scaled(kWeekdaySize), art::colour::kGreyInk, platform::TextAlign::Center);
  for (int column = 0; column < 7; ++column) {
    auto label = makeLabel("calWeekday_" + std::to_string(column), weekdayFormat);
    label->setSize(_cellW, std::ceil(lineBoxHeight(weekdayFormat)));
    label->setPosition(gridX + column * _cellW,
                       std::round(weekdaysY + (scaled(kWeekdaysH) - label->height()) / 2));
    _weekdays.push_back(label);
    addChild(label);
  }
  _gridY = weekdaysY + scaled(kWeekdaysH);
  _month = std::make_shared<platform::Container>();
  _month->setName("calGrid");
  _month->setPosition(gridX, _gridY);
  _cells = std::make_shared<platform::Picture>(nullptr, true);
  _cells->setName("calCells");
  // Neither the painted cells nor the thumbnails take touches, so a tap on a day is left to the
  // buttons in _hits.
  _cells->setTakesTouches(false);
  _thumbs = std::make_shared<platform::Container>();
  _thumbs->setName("calThumbs");
  _thumbs->setTakesTouches(false);
  _thumbs->setChildrenTakeTouches(false);
  _hits = std::make_shared<platform::Container>();
  _hits->setName("calDays");
  // All three layers share the grid's origin, so a cell has the same coordinates in each; the
  // touch buttons are added last, over the pictures.
  _month->addChild(_cells);
  _month->addChild(_thumbs);
  _month->addChild(_hits);
  // A swipe to the left shows the next month, to the right the one before.
  on<platform::SwipeEvent>(platform::SwipeEvent::kSwipe, [this](platform::SwipeEvent& e) {
    if (e.offsetX != 0) showMonth(_grid.first.firstOfMonthPlus(e.offsetX < 0 ? 1 : -1));
  });

  addChild(_month);
  addChild(_prev);
  addChild(_next);
  addChild(_monthTitle);
  buildDayList();

  // The footer carries what the opener adds (statistics, export), right to left.
  if (!_links.footerButtons.empty()) {
    std::shared_ptr<platform::Picture> footer = Assets::getTexture("FOOTER");
    footer->setName("calFooter");
    footer->setSmoothing(true);
    footer->setY(viewH - footer->height());
    addChild(footer);
    // Holds the right edge for the next button. At factor 1, in a view 720 wide with buttons 72
    // wide, the first sits at 636, the edge moves to 624 and the second sits at 552.
    double right = viewW - scaled(kSide);
    for (const std::shared_ptr<UIButton>& b : _links.footerButtons) {
      b->setPosition(right - b->width(),
                     std::round(footer->y() + (footer->height() - b->height()) / 2));
      right = b->x() - scaled(kSide);
      addChild(b);
    }
  }
  addChild(header.bar);
}

// Sets up the parts that stay for the screen's lifetime. The list's own y is left to listDay(),
// since it depends on how many weeks the month has.
void CalendarScreen::buildDayList() {
  const double viewW = Device::viewWidth();
  _dayList = std::make_shared<platform::Container>();
  _dayList->setName("calDayList");
  const platform::TextFormat titleFormat =
      textFormat(scaled(kListTitleSize), art::colour::kText, platform::TextAlign::Left);
  _dayTitle = makeLabel("calDayTitle", titleFormat);
  _dayTitle->setSize(viewW - 2 * scaled(kSide + 8), std::ceil(lineBoxHeight(titleFormat)));
  _dayTitle->setX(scaled(kSide + 8));
  _dayList->addChild(_dayTitle);
  const platform::TextFormat emptyFormat =
      textFormat(scaled(kRowTextSize), art::colour::kGreyInk, platform::TextAlign::Left);
  _dayEmpty = makeLabel("calDayEmpty", emptyFormat);
  _dayEmpty->setText(kNothingWorn);
  _dayEmpty->setSize(_dayTitle->width(), std::ceil(lineBoxHeight(emptyFormat)));
  // This y is also where listDay() puts the first row and from where it measures the room left, so
  // moving the message moves the rows too.
  _dayEmpty->setPosition(_dayTitle->x(), _dayTitle->height() + scaled(8));
  _dayList->addChild(_dayEmpty);
  addChild(_dayList);
}

// --- months -----------------------------------------------------------------------------------

void CalendarScreen::open() {
  // Both dates must be set before showMonth(): it draws the ring from _today and lists the records
  // of _selected. The date is read again at every opening, so a screen kept over midnight catches
  // up then.
  _today = _model.today();
  _selected = _today;
  showMonth(_today);
  _layer.show();
}

// Cancelled pictures are not resumed; opening again goes through showMonth(), which places the
// thumbnails and starts their loads afresh.
void CalendarScreen::close() {
  for (const auto& load : _loads) load->cancel();
  _loads.clear();
  _layer.hide();
}

void CalendarScreen::showMonth(const CalendarDate& day) {
  // The argument may be a reference to _grid.first, as it is after a removal, so it must not be
  // read once this assignment has replaced the grid.
  _grid = MonthGrid::of(day, _model.firstWeekday());
  // A selection survives only within its own month. Otherwise it is dropped, and listDay() hides
  // the list.
  if (_selected && (_selected->year != _grid.first.year || _selected->month != _grid.first.month))
    _selected.reset();
  // The range includes both ends: for February 2024 it runs from the 1st to the 29th.
  const CalendarDate last{_grid.first.year, _grid.first.month, _grid.days};
  // When the model returns no value, the month is shown as empty rather than left with the
  // previous month's records.
  _records = _model.wornBetween(_grid.first, last).value_or(WearRecords{});
  _pieces = _model.allItems().value_or(ItemRecords{});
  _monthTitle->setText(std::string(kMonths[_grid.first.month - 1]) + " " +
                       std::to_string(_grid.first.year));
  for (int column = 0; column < 7; ++column)
    _weekdays[static_cast<size_t>(column)]->setText(kWeekdayShort[_grid.weekdayOfColumn(column)]);
  drawMonth();
  // Must come before listDay(): it cancels and clears every load, and would otherwise stop the
  // ones just started for the rows.
  placeThumbnails();
  listDay();
}

void CalendarScreen::drawMonth() {
  // Indexed by the day of the month itself, so 1 to 31 are used and 0 stays idle. Several records
  // on one day set the same mark, and a date that doesn't parse is passed over.
  std::vector<char> worn(32, 0);
  for (const WearRecord& r : _records)
    if (const auto d = CalendarDate::parse(r.date)) worn[static_cast<size_t>(d->day)] = 1;
  bool wornDays[32];
  for (size_t i = 0; i < 32; ++i) wornDays[i] = worn[i] != 0;
  const bool thisMonth = _today.year == _grid.first.year && _today.month == _grid.first.month;
  // Today is passed as 0 in any other month, a number no day has, so nothing is ringed there.
  _cells->setBuffer(art::drawMonthCells(
      _grid.leading, _grid.days, _grid.rows, thisMonth ? _today.day : 0, wornDays,
      static_cast<int>(_cellW), static_cast<int>(_cellH), Device::screenFactor()));
  // One touchable cell a day, over a clear picture shared by all of them.
  _hits->removeChildren();
  const platform::PixelBufferPtr clear =
      platform::PixelBuffer::create(static_cast<int>(_cellW), static_cast<int>(_cellH), true);
  clear->fillRect({0, 0, clear->width(), clear->height()}, 0x00000000);
  for (int d = 1; d <= _grid.days; ++d) {
    const CalendarDate date{_grid.first.year, _grid.first.month, d};
    auto cell = std::make_shared<UIButton>(std::make_shared<platform::Picture>(clear),
                                           std::make_shared<platform::Picture>(clear));
    cell->setName("day_" + date.iso());
    cell->access().description = std::to_string(d) + " " + kMonths[_grid.first.month - 1];
    // Cells count row by row from the top left, seven to a row: cell 16 is in column 2 (16 % 7)
    // and row 2 (16 / 7), both from 0.
    const int at = _grid.cellOf(date);
    cell->setPosition((at % 7) * _cellW, (at / 7) * _cellH);
    cell->addEventListener(TapEvent::TAP, [this, date](platform::Event&) { selectDay(date); });
    _hits->addChild(cell);
  }
}

// Loads a file into a picture already placed, whose position marks the top left of a square of the
// given side. Until the load ends, it counts in pendingLoads().
void CalendarScreen::loadInto(const std::filesystem::path& file,
                              const std::shared_ptr<platform::Picture>& at, double side) {
  // Each load lives on the heap, so its address stays the same while _loads grows or shrinks, and
  // the callback can find its own entry by it.
  auto load = std::make_unique<platform::PictureLoad>();
  platform::PictureLoad* key = load.get();
  // Held weakly, so that a picture removed by a newer month or list can go while its load is still
  // running; the callback then finds nothing to fill.
  std::weak_ptr<platform::Picture> target = at;
  *load = platform::loadPictureAsync(
      _stage.clock(), file,
      [this, key, target, side](platform::DecodedImage image) {
        // Done before the checks below, so a failed decode or a picture that has gone also leaves
        // the pending list.
        std::erase_if(_loads, [key](const auto& l) { return l.get() == key; });
        const std::shared_ptr<platform::Picture> picture = target.lock();
        if (!picture || !image.ok()) return;
        picture->setBuffer(image.pixels);
        // The longer side is fitted to the square and a narrow picture is centred across it. With
        // a side of 40, an image of 60 by 80 gets scale 0.5, becomes 30 wide and moves right by 5.
        // The shift adds to the current x, so a picture should be loaded into only once.
        const double scale = side / std::max(image.pixels->width(), image.pixels->height());
        picture->setScale(scale);
        picture->setX(picture->x() + (side - image.pixels->width() * scale) / 2);
      },
      platform::PictureOrientation::Upright, static_cast<int>(side));
  _loads.push_back(std::move(load));
}

void CalendarScreen::placeThumbnails() {
  for (const auto& load : _loads) load->cancel();
  _loads.clear();
  _thumbs->removeChildren();
  const double pad = scaled(kThumbPad);
  // The height left under the day's number: at factor 1, 76 - 28 - 6 gives 42.
  const double areaH = _cellH - scaled(kThumbTop) - pad;
  for (int d = 1; d <= _grid.days; ++d) {
    const std::string iso = CalendarDate{_grid.first.year, _grid.first.month, d}.iso();
    std::vector<std::filesystem::path> files;
    // The outfit's picture stands for the day; without one, the pieces' thumbnails.
    for (const WearRecord& r : _records)
      if (r.date == iso && !r.favId.empty() && _model.favorites_arr)
        for (const FavoriteRecord& f : *_model.favorites_arr)
          if (f.id == r.favId && isPlainFileName(f.image) && files.empty())
            files.push_back(_links.outfitPicture(f.image));
    // Also reached when the day has an outfit but no usable picture for it. Pieces are taken in
    // the order of the records, at most kThumbsADay of them.
    if (files.empty())
      for (const WearRecord& r : _records)
        if (r.date == iso && !r.itemId.empty())
          for (const ItemRecord& p : _pieces)
            if (p.id == r.itemId && isPlainFileName(p.image) &&
                files.size() < static_cast<size_t>(kThumbsADay))
              files.push_back(_links.pieceThumbnail(p.image));
    if (files.empty()) continue;
    const int at = _grid.cellOf({_grid.first.year, _grid.first.month, d});
    // Thumbnails are squares limited by height or by their share of the width. In a cell 99 wide
    // at factor 1, two files get min(42, 87 / 2) = 42; the 3 pixels left are halved, so they start
    // at 7.5 and 49.5.
    const double side = std::min(areaH, (_cellW - 2 * pad) / static_cast<double>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
      auto picture = std::make_shared<platform::Picture>(nullptr, true);
      picture->setName("calThumb_" + iso);
      picture->setPosition((at % 7) * _cellW + pad + static_cast<double>(i) * side +
                               (_cellW - 2 * pad - side * static_cast<double>(files.size())) / 2,
                           (at / 7) * _cellH + scaled(kThumbTop));
      _thumbs->addChild(picture);
      loadInto(files[i], picture, side);
    }
  }
}

// Goes by the name placeThumbnails() gives each picture, so it counts those placed, whether or not
// their image has arrived.
size_t CalendarScreen::thumbnailsOf(const CalendarDate& day) const {
  size_t n = 0;
  for (int i = 0; i < _thumbs->numChildren(); ++i)
    n += _thumbs->getChildAt(i)->name() == "calThumb_" + day.iso();
  return n;
}

// --- the day's list ---------------------------------------------------------------------------

void CalendarScreen::selectDay(const CalendarDate& day) {
  // _records holds only the month shown, so a day from another month would list as empty.
  _selected = day;
  listDay();
}

// The outfit's id takes precedence over the piece's. A record outlasting its outfit or piece still
// gets a general name, so its row can be read and removed.
std::string CalendarScreen::nameOf(const WearRecord& record) const {
  if (!record.favId.empty()) {
    if (_model.favorites_arr)
      for (const FavoriteRecord& f : *_model.favorites_arr)
        if (f.id == record.favId) return f.name;
    return "An outfit";
  }
  for (const ItemRecord& p : _pieces)
    if (p.id == record.itemId) return p.name;
  return "A piece";
}

void CalendarScreen::listDay() {
  for (DayRow& row : _rows) _dayList->removeChild(row.holder.get());
  _retired = std::move(_rows);
  _rows.clear();
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  // Set again on every listing because the grid's height changes with the month: at factor 1, five
  // weeks put the list 390 below the grid's top and six put it at 466.
  _dayList->setY(_gridY + _grid.rows * _cellH + scaled(kListGap));
  _dayList->setVisible(_selected.has_value());
  if (!_selected) return;
  _dayTitle->setText(WornPopup::words(*_selected, _today));
  const std::string iso = _selected->iso();
  const double footerH = _links.footerButtons.empty() ? 0 : Assets::getTexture("FOOTER")->height();
  // The height from the first row's place down to the footer, or to the view's bottom when there
  // are no footer buttons.
  const double room = viewH - footerH - _dayList->y() - _dayEmpty->y();
  // The list doesn't scroll, so records beyond this number are left out: a room of 300 with rows
  // of 56 shows 5. At least one row is allowed even when the room is too small or negative.
  const int fits = std::max(1, static_cast<int>(room / scaled(kRowH)));
  double y = _dayEmpty->y();
  int shown = 0;
  for (const WearRecord& r : _records) {
    if (r.date != iso || shown >= fits) continue;
    DayRow row;
    row.wearId = r.id;
    row.favId = r.favId;
    row.holder = std::make_shared<platform::Container>();
    row.holder->setName("wornRow_" + r.id);
    row.holder->setY(y);
    auto thumb = std::make_shared<platform::Picture>(nullptr, true);
    thumb->setName("wornThumb");
    thumb->setPosition(scaled(kSide + 8), std::round((scaled(kRowH) - scaled(kRowThumb)) / 2));
    row.holder->addChild(thumb);
    std::filesystem::path file;
    if (!r.favId.empty() && _model.favorites_arr) {
      for (const FavoriteRecord& f : *_model.favorites_arr)
        if (f.id == r.favId && isPlainFileName(f.image)) file = _links.outfitPicture(f.image);
    } else {
      for (const ItemRecord& p : _pieces)
        if (p.id == r.itemId && isPlainFileName(p.image)) file = _links.pieceThumbnail(p.image);
    }
    // Without a file the picture stays blank but keeps its space, so the names line up in every
    // row.
    if (!file.empty()) loadInto(file, thumb, scaled(kRowThumb));
    const platform::TextFormat f = textFormat(
        scaled(kRowTextSize), r.favId.empty() ? art::colour::kText : art::colour::kAccentDeep);
    row.name = makeLabel("wornName", f);
    row.name->setEllipsize(true);
    row.name->setText(nameOf(r) + (r.favId.empty() ? "" : "  \u203A"));
    const double textX = thumb->x() + scaled(kRowThumb) + scaled(14);
    // The name ends where the removal button begins. At factor 1 in a view 720 wide, it starts at
    // 78 and is 566 wide, ending at 644, which is 720 - 20 - 56.
    row.name->setSize(viewW - textX - scaled(kRemoveSide) - scaled(kSide + 8),
                      std::ceil(lineBoxHeight(f)));
    row.name->setPosition(textX, std::round((scaled(kRowH) - row.name->height()) / 2));
    row.holder->addChild(row.name);
    if (!r.favId.empty()) {
      // The outfit's name opens it in the viewer.
      row.name->setTakesTouches(true);
      // Copied because r refers into _records, which the next showMonth() replaces while this
      // listener may still exist. The record's id is copied below for the same reason.
      const std::string favId = r.favId;
      row.name->addEventListener(platform::TouchEvent::kEnd, [this, favId](platform::Event&) {
        // The calendar closes before the viewer opens, so the two are not up together.
        close();
        if (_links.openOutfit) _links.openOutfit(favId);
      });
    }
    row.remove = iconButton("removeWorn", art::glyph::kTrash, static_cast<int>(kRemoveSide));
    row.remove->access().description = "Remove";
    row.remove->setPosition(viewW - scaled(kSide + 8) - row.remove->width(),
                            std::round((scaled(kRowH) - row.remove->height()) / 2));
    const std::string wearId = r.id;
    row.remove->addEventListener(TapEvent::TAP,
                                 [this, wearId](platform::Event&) { removeRecord(wearId); });
    row.holder->addChild(row.remove);
    _dayList->addChild(row.holder);
    _rows.push_back(std::move(row));
    y += scaled(kRowH);
    ++shown;
  }
  _dayEmpty->setVisible(_rows.empty());
}

// Gives only the rows that fitted, and an outfit's line includes the arrow mark added to its name.
std::vector<std::string> CalendarScreen::dayLines() const {
  std::vector<std::string> lines;
  for (const DayRow& row : _rows) lines.push_back(row.name->text());
  return lines;
}

void CalendarScreen::removeRecord(const std::string& wearId) {
  // If the model reports that nothing was removed, the month and the list stay as they are.
  if (!_model.removeWorn(wearId)) return;
  const std::optional<CalendarDate> keep = _selected;
  showMonth(_grid.first);
  _selected = keep;
  listDay();
}

// Only the keys handled here have their default prevented; any other key passes through untouched.
void CalendarScreen::onKey(platform::KeyboardEvent& e) {
  if (e.key == platform::Key::Escape) {
    e.preventDefault();
    close();
  } else if (e.key == platform::Key::Left || e.key == platform::Key::Right) {
    e.preventDefault();
    showMonth(_grid.first.firstOfMonthPlus(e.key == platform::Key::Left ? -1 : 1));
  }
}

}  // namespace kelmora
