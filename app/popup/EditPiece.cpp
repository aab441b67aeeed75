/*
 * Edits one item record in a form and hands it to the model only when it is complete. open()
 * copies the record and fills the rows; from then on a picked type, occasion or season goes
 * straight into `_piece`, while the text fields are read only in onDone(). That method gathers
 * everything in a copy, checks name, price and purchase date, and closes the popup only if
 * Model::updateItem accepts the result. Cancel, the header's back button and the key handler's
 * cancel all close without touching the model. build() runs once, in the constructor, and the same
 * widgets serve every piece.
 */
#include "app/popup/EditPiece.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/DominantColours.h"
#include "app/apputils/LabelButton.h"
#include "app/apputils/Layout.h"
#include "app/apputils/TitledHeader.h"
#include "app/apputils/WornButton.h"
#include "app/art/DiaryArt.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/model/CalendarDate.h"
#include "app/model/Price.h"
#include "app/model/TextBounds.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {

// Reference pixels, multiplied by the screen factor.
// Material Icons' scissors (content_cut).
constexpr char32_t kCutGlyph = 0xE14E;
constexpr double kSide = 24;          // the card's margin to the view's sides
constexpr double kCardGap = 12;       // between the header and the card
constexpr double kRowH = 72;          // a one-line field's row
constexpr double kSwatchRowH = 56;    // the swatches under the colour
constexpr double kNotesRowH = 92;     // the notes' two lines
constexpr double kCaptionX = 20;      // the captions, inside the card
constexpr double kInputX = 190;       // the fields, inside the card
constexpr double kInputRight = 20;    // the fields' right margin inside the card
constexpr double kChevronSpace = 40;  // the choice rows' value stops short of the chevron
constexpr double kCaptionSize = 22;
constexpr double kInputSize = 26;
constexpr double kErrorSize = 17;
constexpr double kSwatchSide = 44;
constexpr double kSwatchGap = 10;
constexpr double kButtonSize = 34;
constexpr double kFooterSide = 24;

// The stored price: a whole number of minor units; nothing for any other text.
std::optional<std::int64_t> storedMinorUnits(const std::string& text) {
  // At most 15 digits, so `n` stays below 10^15 and cannot overflow. "1250" gives 1250; "12.50",
  // "-5" and the empty text give nothing.
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

EditPiece::EditPiece(platform::Stage& stage, Model& model, Pick pick)
    : _stage(stage),
      _model(model),
      _pick(std::move(pick)),
      _keys(stage),
      _layer(stage, *this, [this](platform::KeyboardEvent& e) { _keys.onKey(e); }) {
  setName("editPiece");
  setVisible(false);
  // Must come before setFields: it creates the text fields whose raw pointers are handed over
  // there. The members keep those fields alive.
  build();
  _keys.submit = [this] { onDone(); };
  _keys.cancel = [this] { onCancel(); };
  _keys.setFields({name_tf.get(), price_tf.get(), brand_tf.get(), colour_tf.get(), notes_tf.get(),
                   purchase_tf.get()});
}

EditPiece::~EditPiece() = default;

// --- construction -----------------------------------------------------------------------------

void EditPiece::build() {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  const double factor = Device::screenFactor();
  addChild(fullViewPicture("BACK", "editBackdrop"));

  TitledHeader header = makeTitledHeader("editHeader", kTitle, "editBack");
  _back = header.back;
  _back->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });

  std::shared_ptr<platform::Picture> footer = Assets::getTexture("FOOTER");
  footer->setName("editFooter");
  footer->setSmoothing(true);
  footer->setY(viewH - footer->height());
  // Only measured, never added to the display: its size centres both buttons on the footer and
  // sets "Done" in from the right edge. A footer at 1000, 120 high, with a probe 80 high puts them
  // at 1020.
  std::shared_ptr<platform::Picture> probe = Assets::getTexture("BUTTONSOC_BACK");
  const double buttonY = std::round(footer->y() + (footer->height() - probe->height()) / 2);
  _cancel = makeLabelButton("editCancel", "Cancel", kButtonSize, art::colour::kText);
  _cancel->setPosition(scaled(kFooterSide), buttonY);
  _done = makeLabelButton("editDone", "Done", kButtonSize, art::colour::kAccent);
  _done->setPosition(viewW - scaled(kFooterSide) - probe->width(), buttonY);
  _cancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  _done->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDone(); });

  // The card and its rows, top to bottom.
  _content = std::make_shared<platform::Container>();
  _content->setName("editCard");
  _content->setPosition(scaled(kSide), header.height + scaled(kCardGap));
  const double cardW = viewW - 2 * scaled(kSide);
  // The calls below address these rows by index, 7 being the swatches and 8 the notes, so a row
  // put in between shifts every later index. At a screen factor of 1 the swatches start at 504,
  // the notes at 560 and the last row at 652, and the card ends at 724.
  const std::vector<double> heights = {kRowH, kRowH, kRowH,       kRowH,      kRowH,
                                       kRowH, kRowH, kSwatchRowH, kNotesRowH, kRowH};
  std::vector<int> pixels;
  std::vector<Row> rows;
  double y = 0;
  for (const double h : heights) {
    const double px = scaled(h);
    rows.push_back({y, px});
    pixels.push_back(static_cast<int>(px));
    y += px;
  }
  auto card = std::make_shared<platform::Picture>(
      art::drawFieldCard(static_cast<int>(cardW), pixels.data(), static_cast<int>(pixels.size()),
                         factor),
      true);
  card->setName("editCardBack");
  _content->addChild(card);

  addCaption("Name", rows[0]);
  addInput(name_tf, "name_tf", rows[0], bounds::kName, false, "");
  name_tf->access().description = "Name";
  addCaption("Type", rows[1]);
  _type = addChoice("editType", rows[1]);
  addCaption("Occasion", rows[2]);
  _occasion = addChoice("editOccasion", rows[2]);
  addCaption("Season", rows[3]);
  _season = addChoice("editSeason", rows[3]);
  _type->addEventListener(TapEvent::TAP, [this](platform::Event&) { openPick(PickKind::Type); });
  _occasion->addEventListener(TapEvent::TAP,
                              [this](platform::Event&) { openPick(PickKind::Occasion); });
  _season->addEventListener(TapEvent::TAP,
                            [this](platform::Event&) { openPick(PickKind::Season); });

  const PriceFormat& money = _model.priceFormat();
  addCaption("Price", rows[4]);
  // The hint is a price of zero written in the model's own format, so it shows the form that is
  // expected.
  Field& price = addInput(price_tf, "price_tf", rows[4], 16, false, writePrice(0, money));
  price_tf->access().description = "Price";
  // The currency's code at the field's right end.
  _currency = makeLabel("editCurrency", textFormat(scaled(kCaptionSize), art::colour::kGreyInk,
                                                   platform::TextAlign::Right));
  _currency->setText(money.currency);
  _currency->setSize(scaled(80), price.input->height());
  _currency->setPosition(cardW - scaled(kInputRight) - _currency->width(), price.input->y());
  // Narrowed by the code's width so that typed digits end where the currency begins.
  price.input->setWidth(price.input->width() - _currency->width());
  _content->addChild(_currency);

  addCaption("Brand", rows[5]);
  addInput(brand_tf, "brand_tf", rows[5], bounds::kName, false, "");
  brand_tf->access().description = "Brand";
  addCaption("Colour", rows[6]);
  addInput(colour_tf, "colour_tf", rows[6], bounds::kName, false, "#RRGGBB or a word");
  colour_tf->access().description = "Colour";
  // Kept because showSwatches() places the swatches again at each opening.
  _swatchRow = rows[7];
  _noSwatches = makeLabel("editNoSwatches", textFormat(scaled(kErrorSize), art::colour::kGreyInk));
  _noSwatches->setText(kNoSwatches);
  _noSwatches->setSize(cardW - scaled(kInputX) - scaled(kInputRight),
                       lineBoxHeight(_noSwatches->defaultTextFormat()));
  _noSwatches->setPosition(
      scaled(kInputX), std::round(_swatchRow.y + (_swatchRow.height - _noSwatches->height()) / 2));
  _content->addChild(_noSwatches);
  // A fixed set of buttons is made once and stays hidden; showSwatches() reveals as many as the
  // picture has colours, and markSwatch() gives those their faces. Each listener holds its own
  // copy of the index.
  for (int i = 0; i < kSwatches; ++i) {
    auto swatch = std::make_shared<UIButton>();
    swatch->setName("swatch_" + std::to_string(i));
    swatch->setVisible(false);
    const size_t index = static_cast<size_t>(i);
    swatch->addEventListener(TapEvent::TAP,
                             [this, index](platform::Event&) { chooseSwatch(index); });
    _content->addChild(swatch);
    _swatches.push_back(std::move(swatch));
  }
  addCaption("Notes", rows[8]);
  addInput(notes_tf, "notes_tf", rows[8], bounds::kNotes, true, "");
  notes_tf->access().description = "Notes";
  addCaption("Bought on", rows[9]);
  addInput(purchase_tf, "purchase_tf", rows[9], 10, false, "YYYY-MM-DD");
  purchase_tf->access().description = "Bought on";

  // The card goes in before the footer, the buttons and the header bar, so these lie over it
  // wherever they overlap.
  addChild(_content);
  addChild(footer);
  addChild(_cancel);
  addChild(_done);
  addChild(header.bar);
}

std::shared_ptr<platform::TextField> EditPiece::addCaption(const std::string& text,
                                                           const Row& row) {
  const platform::TextFormat f = textFormat(scaled(kCaptionSize), art::colour::kGreyInk);
  auto caption = makeLabel("caption" + text, f);
  caption->setText(text);
  const double h = lineBoxHeight(f);
  caption->setSize(scaled(kInputX - kCaptionX), h);
  // Centred in the first `kRowH` of a taller row, so that the caption stays level with the first
  // lines of the notes: at a factor of 1 the notes row is 92 high, but its caption is centred at
  // 36, not 46.
  caption->setPosition(scaled(kCaptionX),
                       std::round(row.y + std::min(row.height, scaled(kRowH)) / 2 - h / 2));
  caption->setTakesTouches(false);
  _content->addChild(caption);
  return caption;
}

// Creates the field in the caller's member `input` and files it in `_fields` with its hint and
// error label, where the other methods find it by name. build() uses the returned reference before
// it adds another field, so it does not depend on entries staying in place as `_fields` grows.
EditPiece::Field& EditPiece::addInput(std::shared_ptr<platform::TextField>& input,
                                      const std::string& name, const Row& row, int maxChars,
                                      bool multiline, const std::string& hint) {
  const double cardW = Device::viewWidth() - 2 * scaled(kSide);
  const double width = cardW - scaled(kInputX) - scaled(kInputRight);
  const platform::TextFormat f = textFormat(scaled(kInputSize), art::colour::kText);
  const double lineH = lineBoxHeight(f);
  Field field;
  input = std::make_shared<platform::TextField>();
  input->setName(name);
  input->setType(platform::TextFieldType::Input);
  input->setMultiline(multiline);
  input->setWordWrap(multiline);
  input->setMaxChars(maxChars);
  input->setDefaultTextFormat(f);
  const double h = multiline ? row.height - scaled(12) : lineH;
  input->setSize(width, h);
  input->setPosition(
      scaled(kInputX),
      std::round(multiline ? row.y + scaled(6) : row.y + (row.height - lineH) / 2 - scaled(4)));
  field.input = input;
  if (!hint.empty()) {
    field.hint = makeLabel(name + "Hint", textFormat(scaled(kInputSize), art::colour::kGreyLight));
    field.hint->setText(hint);
    field.hint->setSize(width, lineH);
    field.hint->setPosition(input->x(), input->y());
    _content->addChild(field.hint);
    std::shared_ptr<platform::TextField> shownHint = field.hint;
    // A raw pointer, because the field itself holds this listener: a shared one would make a cycle
    // and the field would never be freed.
    platform::TextField* typed = input.get();
    input->addEventListener(platform::events::kChange, [shownHint, typed](platform::Event&) {
      shownHint->setVisible(typed->text().empty());
    });
  }
  _content->addChild(input);
  field.error = makeLabel(name + "Error", textFormat(scaled(kErrorSize), art::colour::kError));
  field.error->setEllipsize(true);
  field.error->setSize(cardW - scaled(kCaptionX) - scaled(kInputRight),
                       lineBoxHeight(field.error->defaultTextFormat()));
  // The error sits on the row's bottom edge and runs from the caption column, so it has more width
  // than the input.
  field.error->setPosition(scaled(kCaptionX), row.y + row.height - field.error->height());
  field.error->setVisible(false);
  _content->addChild(field.error);
  // Typing in a field takes its reason away.
  std::shared_ptr<platform::TextField> error = field.error;
  input->addEventListener(platform::events::kChange,
                          [error](platform::Event&) { error->setVisible(false); });
  _fields.emplace_back(name, std::move(field));
  return _fields.back().second;
}

std::shared_ptr<UIButton> EditPiece::addChoice(const std::string& name, const Row& row) {
  const double factor = Device::screenFactor();
  const double cardW = Device::viewWidth() - 2 * scaled(kSide);
  // The button starts `kCaptionX` left of the input column and setChoice() insets its label by as
  // much, so the value lines up with the typed fields: at a factor of 1, 170 + 20 = 190. Its width
  // takes it to the card's right edge.
  const int w = static_cast<int>(cardW - scaled(kInputX) + scaled(kCaptionX));
  // Two pixels less than the row, with the button set one pixel down, leaves a pixel free above
  // and below.
  const int h = static_cast<int>(row.height) - 2;
  auto button = std::make_shared<UIButton>(
      std::make_shared<platform::Picture>(art::drawChoiceRow(w, h, false, factor), true),
      std::make_shared<platform::Picture>(art::drawChoiceRow(w, h, true, factor), true));
  button->setName(name);
  button->setFont(platform::kFontRegular);
  button->setFontSize(scaledInt(kInputSize));
  button->setFontColor(art::colour::kText);
  button->setFontColorDown(art::colour::kAccent);
  button->setPosition(scaled(kInputX) - scaled(kCaptionX), row.y + 1);
  _content->addChild(button);
  return button;
}

// Empty text stands for no choice and shows "Choose" in light grey. The label is set first; its
// format, size and place are then set again each time, because the colour depends on the text.
void EditPiece::setChoice(UIButton& button, const std::string& text) {
  button.setLabel(text.empty() ? "Choose" : text);
  platform::TextField& tf = *button.textField();
  tf.setEllipsize(true);
  platform::TextFormat f = tf.defaultTextFormat();
  f.align = platform::TextAlign::Left;
  f.color = text.empty() ? art::colour::kGreyLight : art::colour::kText;
  tf.setDefaultTextFormat(f);
  tf.setTextFormat(f);
  const double boxH = lineBoxHeight(f);
  // Leaves the caption inset on the left and the chevron's space on the right; a longer name is
  // cut with an ellipsis.
  tf.setSize(button.upTexture()->width() - scaled(kCaptionX) - scaled(kChevronSpace), boxH);
  tf.setPosition(scaled(kCaptionX), std::round((button.upTexture()->height() - boxH) / 2));
}

// --- opening ----------------------------------------------------------------------------------

namespace {

// The first row with the id wins. An id that is not in the list gives an empty name, which
// setChoice() shows as "Choose"; the id itself stays in the record.
std::string nameOf(const ChoiceRecords& rows, const std::string& id) {
  for (const ChoiceRecord& r : rows)
    if (r.id == id) return r.name;
  return {};
}

}  // namespace

void EditPiece::open(const ItemRecord& piece, const platform::PixelBufferPtr& picture) {
  // Two copies: `_piece` takes the picks made while the popup is open, `_opened` stays as handed
  // in for the cut-out button.
  _piece = piece;
  _opened = piece;
  clearErrors();
  name_tf->setText(piece.name);
  setChoice(*_type, nameOf(_model.types_arr, piece.typeId));
  setChoice(*_occasion, nameOf(_model.occasion_arr, piece.occId));
  setChoice(*_season, nameOf(_model.season_arr, piece.seasonId));
  const PriceFormat& money = _model.priceFormat();
  const std::optional<std::int64_t> stored = storedMinorUnits(piece.price);
  // A stored price that is not plain digits opens as an empty field.
  price_tf->setText(stored ? writePrice(*stored, money) : "");
  // A price kept in another currency than the locale's shows its own code.
  _currency->setText(piece.currency.empty() ? money.currency : piece.currency);
  brand_tf->setText(piece.brand);
  colour_tf->setText(piece.colour);
  notes_tf->setText(piece.notes);
  purchase_tf->setText(piece.purchaseDate);
  // The texts above were set from code, so each hint is matched to its field here instead of
  // leaving it to the change listener.
  for (auto& [name, field] : _fields)
    if (field.hint) field.hint->setVisible(field.input->text().empty());
  // Must follow the colour field's text, which markSwatch() compares with each swatch.
  showSwatches(picture);
  _layer.show();
}

void EditPiece::close() {
  _layer.hide();
}

// Without a picture the colour list is empty: all the buttons are hidden and the note stands in
// their place.
void EditPiece::showSwatches(const platform::PixelBufferPtr& picture) {
  _swatchColours = picture ? dominantColours(*picture, kSwatches) : std::vector<uint32_t>{};
  _noSwatches->setVisible(_swatchColours.empty());
  const double side = scaled(kSwatchSide);
  for (size_t i = 0; i < _swatches.size(); ++i) {
    UIButton& swatch = *_swatches[i];
    swatch.setVisible(i < _swatchColours.size());
    if (i < _swatchColours.size())
      swatch.access().description = "Colour " + colourText(_swatchColours[i]);
    // At a factor of 1 the swatches are 44 wide with gaps of 10, so they start at 190, 244, 298
    // and so on; the last term raises them by 6 from the row's middle.
    swatch.setPosition(scaled(kInputX) + static_cast<double>(i) * (side + scaled(kSwatchGap)),
                       std::round(_swatchRow.y + (_swatchRow.height - side) / 2) - scaled(6));
  }
  markSwatch();
}

void EditPiece::markSwatch() {
  const double factor = Device::screenFactor();
  const int side = static_cast<int>(scaled(kSwatchSide));
  for (size_t i = 0; i < _swatchColours.size() && i < _swatches.size(); ++i) {
    // An exact comparison of texts: a swatch is marked only if the field holds just what
    // colourText() writes for it. A colour given as a word marks none.
    const bool chosen = colour_tf->text() == colourText(_swatchColours[i]);
    auto face = std::make_shared<platform::Picture>(
        art::drawSwatch(side, _swatchColours[i], chosen, factor), true);
    _swatches[i]->setUpTexture(face);
    // The pressed face is drawn as chosen whatever the field holds, so a touch shows the mark at
    // once.
    _swatches[i]->setDownTexture(std::make_shared<platform::Picture>(
        art::drawSwatch(side, _swatchColours[i], true, factor), true));
  }
}

void EditPiece::chooseSwatch(size_t index) {
  // There can be more buttons than colours, so an index may lie past the end of the list.
  if (index >= _swatchColours.size()) return;
  colour_tf->setText(colourText(_swatchColours[index]));
  // The text was set from code, so the hint is hidden directly.
  for (auto& [name, field] : _fields)
    if (field.hint && field.input == colour_tf) field.hint->setVisible(false);
  markSwatch();
}

// --- the answers ------------------------------------------------------------------------------

void EditPiece::setRecut(Recut recut) {
  _recut = std::move(recut);
  // The first function that is not empty makes the button. Later calls only replace the function,
  // which the listener reads from `_recut` at the time of the tap.
  if (_recutButton || !_recut) return;
  // Between Cancel and Done, on the footer's line.
  _recutButton = makeFooterButton("editCutOutButton", kCutGlyph, "Edit cut-out");
  _recutButton->setPosition(
      std::round((Device::viewWidth() - _recutButton->width()) / 2),
      std::round(_done->y() + (_done->height() - _recutButton->height()) / 2));
  _recutButton->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    // A local copy, taken before anything else runs, so the record handed on stays the same even
    // if `_recut` opens this popup on another piece. It is the record as opened: picks and typing
    // not yet saved are left out.
    const ItemRecord piece = _opened;
    close();
    if (_recut) _recut(piece);
  });
  // Added to the parent of "Done", so the position worked out from that button holds in the same
  // space.
  _done->parent()->addChild(_recutButton);
}

// Hands the caller's picker an answer that writes the chosen id into `_piece` and its name on the
// row. The model is not touched, so cancelling drops the pick. The answer captures `this`, so the
// popup must outlive it.
void EditPiece::openPick(PickKind kind) {
  if (!_pick) return;
  FilterAdd::Answer answer;
  answer.picked = [this](PickKind k, const ChoiceRecord& row) {
    // Goes by the kind that comes back with the row, not by the one that was asked for.
    switch (k) {
      case PickKind::Type:
        _piece.typeId = row.id;
        setChoice(*_type, row.name);
        break;
      case PickKind::Occasion:
        _piece.occId = row.id;
        setChoice(*_occasion, row.name);
        break;
      case PickKind::Season:
        _piece.seasonId = row.id;
        setChoice(*_season, row.name);
        break;
    }
  };
  // Set to a function that does nothing, so that `check` is not left empty.
  answer.check = [] {};
  _pick(kind, std::move(answer));
}

// Reads the reason from its label. A hidden label counts as no error, since clearErrors() hides
// the labels but leaves their old text; an unknown field name gives an empty string too.
std::string EditPiece::fieldError(const std::string& field) const {
  for (const auto& [name, f] : _fields)
    if (name == field) return f.error->visible() ? f.error->text() : std::string();
  return {};
}

void EditPiece::showError(const std::string& field, const std::string& text) {
  for (auto& [name, f] : _fields)
    if (name == field) {
      f.error->setText(text);
      f.error->setVisible(true);
    }
}

void EditPiece::clearErrors() {
  for (auto& [name, f] : _fields) f.error->setVisible(false);
}

// Every check runs before the method gives up, so that all the reasons show at once and not one
// for each tap.
void EditPiece::onDone() {
  clearErrors();
  bool ok = true;
  // Starts from `_piece` so that the picked ids and whatever the form does not show are carried
  // over, and works on a copy so that a failed check leaves `_piece` as it was.
  ItemRecord edited = _piece;
  const std::string& name = name_tf->text();
  // A name of only spaces and tabs counts as missing. Any other is kept as typed, with its outer
  // spaces.
  if (name.find_first_not_of(" \t") == std::string::npos) {
    showError("name_tf", kNameNeeded);
    ok = false;
  }
  edited.name = name;

  const PriceReading price = readPrice(price_tf->text(), _model.priceFormat());
  if (!price.error.empty()) {
    showError("price_tf", price.error);
    ok = false;
  }
  // Stored as a plain count of minor units, the form open() reads back: 1250 becomes "1250".
  edited.price = price.minorUnits ? std::to_string(*price.minorUnits) : "";
  // No price means no currency. A piece that already had both a price and a currency keeps its own
  // code; otherwise the model's is taken. With "USD" in the model, a piece priced in "EUR" stays
  // in "EUR", while one that had no price gets "USD".
  edited.currency = !price.minorUnits ? ""
                    : _piece.currency.empty() || _piece.price.empty()
                        ? _model.priceFormat().currency
                        : _piece.currency;

  const std::string& date = purchase_tf->text();
  // The date may be left empty. Today is accepted; only a later day is refused.
  if (!date.empty()) {
    const std::optional<CalendarDate> bought = CalendarDate::parse(date);
    if (!bought) {
      showError("purchase_tf", kDateFormat);
      ok = false;
    } else if (*bought > _model.today()) {
      showError("purchase_tf", kDateFuture);
      ok = false;
    }
  }
  edited.purchaseDate = date;
  edited.brand = brand_tf->text();
  edited.colour = colour_tf->text();
  edited.notes = notes_tf->text();
  if (!ok) return;
  // If the model refuses the record, the popup stays open with everything as typed. `_piece` takes
  // the edited values only after the model has them.
  if (!_model.updateItem(edited)) return;
  _piece = edited;
  close();
}

void EditPiece::onCancel() {
  close();
}

}  // namespace kelmora
