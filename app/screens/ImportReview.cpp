/*
 * Turns a batch of picked photos into tiles that can be selected and given a type, an occasion and
 * a season, then saves the complete ones one at a time. start() hands the files to _import, whose
 * results each become a tile through onResult(); picks then fill in the fields of the selected
 * tiles. save() starts a chain: saveNext() chooses a tile, _remake makes its pictures again from
 * the file, the model writes them, and saveDone() schedules the next saveNext(). _saving holds the
 * index of the tile in progress and locks taps, picks and a second save meanwhile. close() ends
 * whichever stage is running and empties the grid, so start() calls it first.
 */
#include "app/screens/ImportReview.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/LabelButton.h"
#include "app/apputils/Layout.h"
#include "app/art/Artwork.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/model/TextBounds.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/FilterAdd.h"
#include "app/popup/PopupLayer.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {

// The layout, in reference pixels.
constexpr double kTitleSize = 31;
constexpr double kRowY = 120, kRowGap = 16;
constexpr double kCountSize = 25;
// The highest the grid may start; build() moves it down when the "Select all" button reaches
// further.
constexpr double kGridTop = 280;
constexpr int kColumns = 3;
constexpr double kTileSide = 176, kTileTextSize = 20, kStatusSize = 17, kTileGap = 20, kTilePad = 8;
constexpr double kProgressH = 120, kBarH = 14, kMargin = 36;

// The background removal's threshold, the add-item screen's first one.
constexpr uint32_t kThreshold = 30;

constexpr const char* kTitle = "Import photos";
constexpr const char* kDuplicate = "Already in your wardrobe";
constexpr const char* kSaveFailed = "Not saved: ";

// A flat card of the given size and colour.
std::shared_ptr<platform::Picture> card(double w, double h, uint32_t rgb) {
  // Rounded up, so that a fractional scaled size leaves no uncovered strip at the right or bottom.
  auto b = platform::PixelBuffer::create(static_cast<int>(std::ceil(w)),
                                         static_cast<int>(std::ceil(h)), false);
  // The colours come without an alpha byte; the 0xFF on top makes the card opaque.
  b->fillRect({0, 0, b->width(), b->height()}, 0xFF000000u | rgb);
  return platform::Picture::create(b);
}

// False for an empty string, which all_of alone would accept. The characters are taken as unsigned
// char because isdigit is undefined for negative values.
bool allDigits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// Works on two strings: `words` is the name that may be shown, `bare` a copy used only to test for
// a camera's counter. "blue-denim__jacket" gives "Blue denim jacket"; "IMG_0042" becomes "IMG
// 0042", its bare form "0042" is all digits, and with number 3 the result is "Piece 3".
std::string ImportReview::cleanPieceName(const std::string& stem, int number) {
  std::string words;
  for (const char c : stem) {
    const bool sep =
        c == '_' || c == '-' || c == '.' || std::isspace(static_cast<unsigned char>(c));
    if (sep) {
      // A blank is added only after a character that is not one, so leading separators vanish and
      // a run of them gives a single blank.
      if (!words.empty() && words.back() != ' ') words += ' ';
    } else {
      words += c;
    }
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  // A camera's counter names no piece.
  std::string bare = words;
  // Only the first prefix that matches is taken off, and only from the copy: "IMG beach" fails the
  // digits test and keeps its full name.
  for (const char* prefix : {"IMG ", "IMG", "DSC ", "DSC", "PXL ", "PXL", "Photo ", "photo "}) {
    if (bare.starts_with(prefix)) {
      bare = bare.substr(std::string(prefix).size());
      break;
    }
  }
  // Blanks inside the number must go too, or a counter in several groups such as "DSC 12 34" would
  // not count as digits only.
  bare.erase(std::remove(bare.begin(), bare.end(), ' '), bare.end());
  if (words.empty() || allDigits(bare)) return "Piece " + std::to_string(number);
  words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  // Cut to the model's limit for names here, so that the tile shows the same name that saveNext()
  // puts in the item.
  return bounds::cut(words, bounds::kName);
}

// Both importers get the same view size and threshold, so that the pictures made again for a save
// match the cut that was reviewed. Only _import is given the tile's side, for the previews in the
// grid.
ImportReview::ImportReview(Main& main)
    : _main(main),
      _import(main.appStage().clock(),
              PhotoImport::Settings{static_cast<int>(Device::viewWidth()),
                                    static_cast<int>(Device::viewHeight()), kThreshold, 4,
                                    static_cast<int>(std::ceil(scaled(kTileSide)))}),
      _remake(main.appStage().clock(),
              PhotoImport::Settings{static_cast<int>(Device::viewWidth()),
                                    static_cast<int>(Device::viewHeight()), kThreshold, 1}) {
  setName("importReview");
  build();
  setVisible(false);
}

// Both imports are stopped before any member goes, since their listeners hold `this` and write to
// the tiles and the grid.
ImportReview::~ImportReview() {
  _import.cancel();
  _remake.cancel();
  _grid->clearList();
}

// The button becomes a child of the screen itself. The band's Cancel button is therefore made
// without this helper, as it has to belong to _progress and hide with it.
std::shared_ptr<UIButton> ImportReview::labelButton(const std::string& name,
                                                    const std::string& label) {
  auto b = makeLabelButton(name, label, kCountSize, art::colour::kText);
  addChild(b);
  return b;
}

// Runs once, from the constructor. Children added later lie above earlier ones, so the background
// comes first and the progress band last.
void ImportReview::build() {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  addChild(fullViewPicture("BACK", "reviewBack"));
  auto header = Assets::getTexture("ITEMS_HEADER");
  header->setName("reviewHeader");
  addChild(header);
  auto closeButton = std::make_shared<UIButton>(Assets::getTexture("ITEM_BUTTON_UP"),
                                                Assets::getTexture("ITEM_BUTTON_DOWN"));
  closeButton->setName("reviewClose");
  closeButton->access().description = "Close";
  closeButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { close(); });
  addChild(closeButton);

  const platform::TextFormat tf =
      textFormat(scaled(kTitleSize), art::colour::kText, platform::TextAlign::Center);
  _title = makeLabel("reviewTitle", tf);
  _title->setEllipsize(true);
  // The box gets its size before its position, because the centring below reads the size back.
  _title->setSize(scaled(300), lineBoxHeight(tf));
  _title->setPosition(std::round((viewW - _title->boxWidth()) / 2),
                      std::round((header->height() - _title->boxHeight()) / 2));
  _title->setText(kTitle);
  addChild(_title);

  _save = labelButton("reviewSave", "Save");
  _save->setPosition(viewW - _save->width() - scaled(kRowGap),
                     std::round((header->height() - _save->height()) / 2));
  _save->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { save(); });

  // The three pick buttons in a row under the header.
  const struct {
    const char* name;
    const char* label;
    PickKind kind;
  } picks[] = {{"reviewType", "Type", PickKind::Type},
               {"reviewOccasion", "Occasion", PickKind::Occasion},
               {"reviewSeason", "Season", PickKind::Season}};
  // First pass: `x` only sums the buttons' widths. It is reused as the running position once the
  // gap is known.
  double x = 0;
  std::vector<std::shared_ptr<UIButton>> row;
  for (const auto& p : picks) {
    auto b = labelButton(p.name, p.label);
    // Copied out of the table, which is gone when build() returns, while the handler lives as long
    // as its button.
    const PickKind kind = p.kind;
    b->on<TapEvent>(TapEvent::TAP, [this, kind](TapEvent&) { openPick(kind); });
    row.push_back(b);
    x += b->width();
  }
  // Three buttons leave four equal gaps. In a view 640 wide with buttons of 150, 170 and 140, the
  // 180 left over gives gaps of 45 and positions 45, 240 and 455; the last button ends at 595,
  // again 45 from the edge.
  const double gap = std::floor((viewW - x) / 4);
  x = gap;
  for (auto& b : row) {
    b->setPosition(std::round(x), scaled(kRowY));
    x += b->width() + gap;
  }
  auto all = labelButton("selectAll", "Select all");
  all->setPosition(gap, scaled(kRowY) + row[0]->height() + scaled(kRowGap));
  all->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { selectAll(); });
  const platform::TextFormat cf = textFormat(scaled(kCountSize), art::colour::kGrey);
  _count = makeLabel("reviewCount", cf);
  _count->setEllipsize(true);
  // What remains to the right of "Select all", less one gap before the text and one at the view's
  // edge; a longer text ends in an ellipsis.
  _count->setSize(viewW - all->x() - all->width() - 2 * gap, lineBoxHeight(cf));
  _count->setPosition(all->x() + all->width() + gap,
                      all->y() + std::round((all->height() - _count->boxHeight()) / 2));
  addChild(_count);

  const double top = std::max(scaled(kGridTop), all->y() + all->height() + scaled(kRowGap));
  _grid = std::make_shared<UIList>(viewW, viewH - top, top);
  _grid->setName("reviewGrid");
  _grid->multiSelect = true;
  _grid->setCollumn(kColumns);
  const double side = scaled(kTileSide);
  // Whole pixels, and the same value is used in the margin sum below, so that the columns stay
  // centred.
  const int tileGap = static_cast<int>(std::round(scaled(kTileGap)));
  // Half of what the columns and the gaps between them leave free. At scale 1 in a view 640 wide:
  // 640 - 3 * 176 - 2 * 20 = 72, so 36 on each side. The lower bound of 0 keeps a narrow view from
  // giving a negative margin.
  _grid->setXDistance(
      std::max(0.0, std::floor((viewW - kColumns * side - (kColumns - 1) * tileGap) / 2)));
  _grid->setYDistance(scaled(kTileGap));
  _grid->gap = tileGap;
  _grid->gapX = tileGap;
  addChild(_grid);

  // The progress band at the foot, over the grid.
  _progress = std::make_shared<platform::Container>();
  _progress->setName("importProgress");
  const double bandH = scaled(kProgressH);
  _progress->setY(viewH - bandH);
  auto band = card(viewW, bandH, art::colour::kAccentMist);
  _progress->addChild(band);
  auto cancel = makeLabelButton("importCancel", "Cancel", kCountSize, art::colour::kText);
  cancel->setPosition(viewW - cancel->width() - scaled(kMargin),
                      std::round((bandH - cancel->height()) / 2));
  cancel->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { close(); });
  _progress->addChild(cancel);
  // One margin lies left of the bar and one between it and Cancel. Kept in a field because
  // layoutProgress() scales the bar by it on each result.
  _barWidth = cancel->x() - 2 * scaled(kMargin);
  const platform::TextFormat pf = textFormat(scaled(kCountSize), art::colour::kText);
  _progressText = makeLabel("importProgress_tf", pf);
  _progressText->setSize(_barWidth, lineBoxHeight(pf));
  // The text ends at the band's middle and the track begins half a bar's height below it. At scale
  // 1 the band is 120 high: the text ends at 60 and the track runs from 67 to 81.
  _progressText->setPosition(scaled(kMargin), std::round(bandH / 2 - _progressText->boxHeight()));
  _progress->addChild(_progressText);
  auto track = platform::Shape::create();
  track->graphics().beginFill(art::colour::kAccentPale);
  track->graphics().drawRoundRect(0, 0, _barWidth, scaled(kBarH), scaled(kBarH), scaled(kBarH));
  track->graphics().endFill();
  track->setPosition(scaled(kMargin), std::round(bandH / 2 + scaled(kBarH) / 2));
  _progress->addChild(track);
  // Left empty here; layoutProgress() draws it. It is added after the track at the same place, so
  // the filled part covers the track.
  _bar = platform::Shape::create();
  _bar->setName("importBar");
  _bar->setPosition(track->x(), track->y());
  _progress->addChild(_bar);
  addChild(_progress);
}

// --- the import -------------------------------------------------------------------------------

void ImportReview::start(const std::vector<std::filesystem::path>& files) {
  // Drops the tiles, the running import and the modal layer of an earlier start, so that results
  // of two batches never mix in one grid.
  close();
  setVisible(true);
  // Over the sheet like a popup: its pick lists open above it, and Escape closes it.
  _modal = _main.appStage().openModal(*this, [this](platform::KeyboardEvent& e) {
    // Keys that deviceKey() picks out are answered with false; all others, Escape included, with
    // true.
    if (PopupLayer::deviceKey(e.key)) return false;
    if (e.key == platform::Key::Escape) {
      e.preventDefault();
      close();
    }
    return true;
  });
  _progress->setVisible(true);
  // The originals of the pieces already saved, hashed by the workers before the photos.
  std::vector<std::filesystem::path> existing;
  // The error code keeps the directory calls from throwing. A folder that cannot be opened gives
  // no entries, and an error on the way ends the list with what was found so far.
  std::error_code ec;
  // The model gives a path for a name, not the folder itself; "x" is an arbitrary name whose
  // parent folder is the one wanted.
  const std::filesystem::path originals = _main.model->originalFile("x").parent_path();
  for (std::filesystem::directory_iterator it(originals, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file(ec)) existing.push_back(it->path());
  }
  // A directory is listed in no fixed order; sorting gives the import the same order on each run.
  std::sort(existing.begin(), existing.end());
  PhotoImport::Listener listener;
  listener.onResult = [this](PhotoImport::Result r) { onResult(std::move(r)); };
  listener.onDone = [this] { onImportDone(); };
  _import.start(files, std::move(existing), std::move(listener));
  // After _import.start(), since both the text and the bar read their counts from the import.
  layoutProgress();
  refreshHeader();
}

std::string ImportReview::progressText() const {
  return std::to_string(_import.delivered()) + " of " + std::to_string(_import.total());
}

void ImportReview::layoutProgress() {
  _progressText->setText(progressText());
  // At least 1, so that an import without files divides by 1 and not by 0.
  const double total = static_cast<double>(std::max<size_t>(1, _import.total()));
  const double w = _barWidth * static_cast<double>(_import.delivered()) / total;
  // The shape keeps what was drawn before, so the old bar is wiped before the new length is drawn.
  // With nothing delivered it stays empty.
  _bar->graphics().clear();
  if (w > 0) {
    _bar->graphics().beginFill(art::colour::kAccent);
    // Never shorter than it is high, so that the rounded ends fit. At scale 1 with a bar 400 wide,
    // 1 of 50 photos would give 8 and is drawn as 14; 20 of 50 gives 160.
    _bar->graphics().drawRoundRect(0, 0, std::max(w, scaled(kBarH)), scaled(kBarH), scaled(kBarH),
                                   scaled(kBarH));
    _bar->graphics().endFill();
  }
}

// Builds the tile completely before it joins _tiles. The name and the selection are read from
// `result` before it is moved into the tile; from there on only tile.result holds the data.
void ImportReview::onResult(PhotoImport::Result result) {
  Tile tile;
  // Indices count from 0 and people from 1, so the first photo, if it bears only a counter,
  // becomes "Piece 1".
  tile.name = cleanPieceName(result.file.stem().string(), static_cast<int>(result.index) + 1);
  tile.selected = result.error.empty() && !result.duplicate;
  tile.result = std::move(result);

  const double side = scaled(kTileSide);
  const platform::TextFormat nf = textFormat(scaled(kTileTextSize), art::colour::kText);
  const platform::TextFormat sf = textFormat(scaled(kStatusSize), art::colour::kError);
  const double textH = lineBoxHeight(nf), pad = scaled(kTilePad);
  // The name's line and two for what is wrong.
  auto view = std::make_shared<UIListItem>(card(side, side + 3 * textH, art::colour::kWhite));
  view->setName("tile_" + std::to_string(_tiles.size()));
  view->index = static_cast<int>(_tiles.size());
  if (const platform::PixelBufferPtr& preview = tile.result.preview) {
    auto pic = platform::Picture::create(preview, true);
    // The smaller ratio fits the whole preview into the square. With a side of 176, a preview of
    // 88 by 176 has the ratios 2 and 1, keeps scale 1 and is centred at x 44.
    const double scale = std::min(side / preview->width(), side / preview->height());
    pic->setScale(scale);
    pic->setPosition(std::round((side - preview->width() * scale) / 2),
                     std::round((side - preview->height() * scale) / 2));
    pic->setName("tilePicture");
    view->addChild(pic);
  } else {
    auto missing = platform::Picture::create(
        art::drawMissingPicture(static_cast<int>(side), static_cast<int>(side)));
    missing->setName("tilePicture");
    view->addChild(missing);
  }
  auto name = makeLabel("tileName", nf);
  name->setEllipsize(true);
  name->setSize(side - 2 * pad, textH);
  name->setPosition(pad, side);
  name->setText(tile.name);
  view->addChild(name);
  tile.status = makeLabel("tileStatus", sf);
  tile.status->setMultiline(true);
  tile.status->setWordWrap(true);
  tile.status->setEllipsize(true);
  tile.status->setSize(side - 2 * pad, 2 * textH);
  tile.status->setPosition(pad, side + textH);
  view->addChild(tile.status);
  tile.frame = platform::Shape::create();
  tile.frame->setName("tileSelected");
  tile.frame->graphics().lineStyle(scaled(4), art::colour::kAccent);
  // A line is drawn centred on its path, so the rectangle is inset by half the line's thickness to
  // keep the frame within the tile.
  tile.frame->graphics().drawRect(scaled(2), scaled(2), side - scaled(4),
                                  side + 3 * textH - scaled(4));
  view->addChild(tile.frame);
  // The handler holds the position and not a pointer, because tiles move in memory when the vector
  // grows. saveNext() must renew these handlers when positions change.
  const size_t index = _tiles.size();
  view->on<TapEvent>(TapEvent::TAP, [this, index](TapEvent&) { onTileTap(index); });
  tile.view = view;
  _tiles.push_back(std::move(tile));
  // Through the vector's element, as the local tile has been moved from.
  refreshTile(_tiles.back());
  _grid->addItem(view);
  layoutProgress();
  refreshHeader();
}

// Only the band goes. From here on save() finds the import no longer running and can begin.
void ImportReview::onImportDone() {
  _progress->setVisible(false);
  refreshHeader();
}

// May be called at any time, also when nothing is open. The imports stop before the tiles go, so
// that no late result adds one to the cleared grid. Renewing _alive makes a saveNext() already
// queued by saveDone() do nothing.
void ImportReview::close() {
  _import.cancel();
  _remake.cancel();
  _alive.renew();
  _saving.reset();
  _grid->clearList();
  _tiles.clear();
  _progress->setVisible(false);
  setVisible(false);
  _modal.reset();
}

// --- selection and fields ---------------------------------------------------------------------

void ImportReview::refreshTile(Tile& tile) {
  tile.frame->setVisible(tile.selected);
  std::string status;
  // One line for several possible troubles, the gravest first: an unreadable photo, then a failed
  // save, then missing fields, then the duplicate notice. With none of them the text is set to
  // empty, which clears an older message.
  if (!tile.readable()) {
    status = tile.result.error;
  } else if (!tile.failure.empty()) {
    status = kSaveFailed + tile.failure;
  } else if (tile.marked && !tile.complete()) {
    std::vector<std::string> missing;
    if (!tile.type) missing.emplace_back("type");
    if (!tile.occasion) missing.emplace_back("occasion");
    if (!tile.season) missing.emplace_back("season");
    // An incomplete tile lacks at least one field, so missing[0] exists. With only the occasion
    // set the line reads "Missing type, season"; it shortens as picks are made and goes when the
    // tile is complete.
    status = "Missing " + missing[0];
    for (size_t i = 1; i < missing.size(); ++i) status += ", " + missing[i];
  } else if (tile.result.duplicate) {
    status = kDuplicate;
  }
  tile.status->setText(status);
}

// Counts afresh from the tiles, each flag adding 0 or 1, so there are no running totals to keep in
// step. A result is "12 selected, 1 unreadable, 2 already saved"; the last two parts appear only
// when not zero.
void ImportReview::refreshHeader() {
  size_t selected = 0, unreadable = 0, duplicates = 0;
  for (const Tile& t : _tiles) {
    selected += t.selected;
    unreadable += !t.readable();
    duplicates += t.result.duplicate;
  }
  std::string text = std::to_string(selected) + " selected";
  if (unreadable) text += ", " + std::to_string(unreadable) + " unreadable";
  if (duplicates) text += ", " + std::to_string(duplicates) + " already saved";
  _count->setText(text);
}

void ImportReview::onTileTap(size_t index) {
  // Ignored during a save, and for a position beyond the list.
  if (index >= _tiles.size() || _saving) return;
  Tile& t = _tiles[index];
  if (!t.readable()) return;
  t.selected = !t.selected;
  refreshTile(t);
  refreshHeader();
}

void ImportReview::selectAll() {
  if (_saving) return;
  // Unreadable tiles count as selected here, or one of them would keep "Select all" from ever
  // turning into "select none". With two readable tiles, one of them selected, both become
  // selected; the next tap clears both. Duplicates are included.
  const bool every = std::all_of(_tiles.begin(), _tiles.end(),
                                 [](const Tile& t) { return !t.readable() || t.selected; });
  for (Tile& t : _tiles) {
    if (t.readable()) t.selected = !every;
    refreshTile(t);
  }
  refreshHeader();
}

void ImportReview::openPick(PickKind kind) {
  if (_saving) return;
  FilterAdd::Answer answer;
  // Runs when an entry is picked, not when the list opens, and so goes to the tiles selected at
  // that moment. A later pick of the same kind replaces the earlier entry.
  answer.picked = [this](PickKind k, const ChoiceRecord& entry) {
    for (Tile& t : _tiles) {
      if (!t.selected) continue;
      (k == PickKind::Type ? t.type : k == PickKind::Occasion ? t.occasion : t.season) = entry;
      refreshTile(t);
    }
  };
  answer.check = [] {};
  const Model& m = *_main.model;
  _main.filterAdd->createList(kind,
                              kind == PickKind::Type       ? m.getType()
                              : kind == PickKind::Occasion ? m.occasion_arr
                                                           : m.season_arr,
                              std::move(answer));
}

// --- saving -----------------------------------------------------------------------------------

void ImportReview::save() {
  // Refused while photos still arrive, so that the list does not grow during the saves, and while
  // a save is under way.
  if (_saving || _import.running()) return;
  for (Tile& t : _tiles) {
    // A tile saved before a failure stopped the run can still be in the list; it is neither marked
    // nor saved again.
    if (!t.readable() || t.saved) continue;
    // Each tile left is told what it lacks.
    t.marked = !t.complete();
    // Forgetting the old failure takes its message away; the tile is tried again if it is
    // complete.
    t.failure.clear();
    refreshTile(t);
  }
  saveNext();
}

// One step of the chain: starts the save of the first complete tile not yet saved, or, when there
// is none, tidies the grid. It searches from the start each time, so tiles saved earlier are
// passed over by their flag.
void ImportReview::saveNext() {
  _saving.reset();
  for (size_t i = 0; i < _tiles.size(); ++i) {
    const Tile& t = _tiles[i];
    // The selection plays no part here: it decides which tiles a pick fills in, and a complete
    // tile is saved whether selected or not.
    if (t.readable() && !t.saved && t.complete()) {
      _saving = i;
      break;
    }
  }
  if (!_saving) {
    // Saved tiles leave the grid; it closes when nothing savable is left.
    std::vector<std::shared_ptr<UIListItem>> gone;
    for (const Tile& t : _tiles)
      if (t.saved) gone.push_back(t.view);
    if (!gone.empty()) {
      std::vector<Tile> kept;
      for (Tile& t : _tiles)
        if (!t.saved) kept.push_back(std::move(t));
      _tiles = std::move(kept);
      // The grid is filled again from the tiles kept, whose views are reused with new numbers.
      _grid->clearList();
      for (size_t i = 0; i < _tiles.size(); ++i) {
        _tiles[i].view->index = static_cast<int>(i);
        _tiles[i].view->setName("tile_" + std::to_string(i));
        // The old handler holds the old position. If tile 1 of 0, 1 and 2 was saved, the last one
        // moves to 1, and its old handler would still pass 2, which onTileTap() rejects. Without
        // the removal both handlers would run on a tap.
        _tiles[i].view->removeEventListeners(TapEvent::TAP);
        _tiles[i].view->on<TapEvent>(TapEvent::TAP, [this, i](TapEvent&) { onTileTap(i); });
        _grid->addItem(_tiles[i].view);
      }
    }
    // Also true for an empty list, so the screen closes when the last tile was saved as well as
    // when only unreadable ones remain.
    if (std::none_of(_tiles.begin(), _tiles.end(), [](const Tile& t) { return t.readable(); }))
      close();
    else
      refreshHeader();
    return;
  }
  Tile& t = _tiles[*_saving];
  // A fresh item, so that nothing of the previous save carries over. It is a member because it
  // must outlive this call: the pictures and the writing come later.
  _item = Item();
  _item.setCatId(_main.model->activCatId);
  _item.setName(t.name);
  // The three fields can be read without a check, since only a complete tile gets this far.
  _item.setTypeId(t.type->id);
  _item.setOccasionId(t.occasion->id);
  _item.setSeasonId(t.season->id);
  PhotoImport::Listener listener;
  listener.onResult = [this](PhotoImport::Result made) {
    // The file is read anew, so it can fail now even though its preview was made; this takes the
    // same path as a failed write.
    if (!made.error.empty()) {
      saveFailed(made.error);
      return;
    }
    // The model reports back to this object through saveProgress(), saveDone() and saveFailed().
    _main.model->saveItem(_item, made.cut, *this, made.original);
  };
  // A single file and no list of existing originals: duplicates were already looked for in the
  // first import.
  _remake.start({t.result.file}, {}, std::move(listener));
}

// Uses the items screen's progress overlay; saveDone() and saveFailed() both hide it again.
void ImportReview::saveProgress(int percent) {
  _main.mainMenu->itemsScreen->preloader->showPercent(percent);
}

void ImportReview::saveDone() {
  _main.mainMenu->itemsScreen->preloader->hide();
  // close() may have emptied the list and reset _saving while the model was writing, so the index
  // is checked before use.
  if (_saving && *_saving < _tiles.size()) {
    Tile& t = _tiles[*_saving];
    t.saved = true;
  }
  // The next save waits for this one's end to be over.
  _main.appStage().clock().delayedCall(0, [this, alive = _alive.token()] {
    if (alive) saveNext();
  });
}

// Reached from the model and from the listener in saveNext() when the pictures cannot be made. It
// keeps the reason on the tile and ends the chain, as no further saveNext() is scheduled.
void ImportReview::saveFailed(const std::string& text) {
  _main.mainMenu->itemsScreen->preloader->hide();
  if (_saving && *_saving < _tiles.size()) {
    _tiles[*_saving].failure = text;
    refreshTile(_tiles[*_saving]);
  }
  // The rest wait for another Save: a failure (a full disk) would fail them too.
  _saving.reset();
  // Needed here because this way out does not pass through the end of saveNext(), which otherwise
  // refreshes the counts.
  refreshHeader();
}

}  // namespace kelmora
