/*
 * Builds the items filter popup and supplies the static builders for panels, rows, buttons and
 * titles that the pick list popup uses too. createList stores the opener's callbacks and passes
 * its entries to listRows, which also serves the kind buttons with entries from the model. A row
 * change runs through onRowChange, which turns the row's position into an entry of list_arr and
 * stores its id under the kind named by activFilter_str, so rows, list_arr and that string have to
 * change together. Done passes the ids on, and both Done and Cancel set firstShow_bool for the
 * next opening.
 */
#include "app/popup/FilterChange.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/mobile/ui/events/UIListChangeEvent.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

constexpr const char* kAllItems = "All Items";
constexpr const char* kFirstTitle = "Select Filter";
// These three strings are the buttons' labels and also the values of activFilter_str that
// onRowChange compares against, so changing one changes both the visible text and the state other
// code may read.
constexpr const char* kType = "Type";
constexpr const char* kOccasion = "Occasion";
constexpr const char* kSeason = "Season";

// Measures in reference pixels, multiplied by the screen factor.
constexpr double kTitleWidth = 304;
constexpr double kTitleSize = 31;
constexpr double kLabelSize = 38;  // buttons and rows
constexpr double kKindRowY = 85;
constexpr double kKindSide = 20;  // the outer kind buttons' distance from the panel's edges
constexpr double kKindFieldWidth = 200;
constexpr double kKindFieldHeight = 42;
constexpr double kButtonFieldWidth = 200;
constexpr double kButtonFieldHeight = 35;
constexpr double kListTop = 160;
// Tied to kListTop and kFooterHeight: the window ends 265 - 160 = 105 reference pixels above the
// panel's bottom, just clear of the 104 of the footer. Moving the list's top without changing this
// number too would push the rows into the footer or leave a gap.
constexpr double kListHeightLess = 265;  // panel height minus the list's window height
constexpr double kRowPadding = 28;
constexpr double kRowFadeSeconds = 0.1;
// The panels' footer, below their last rule: Cancel and Done are centred in it.
constexpr double kFooterHeight = 104;
constexpr double kFooterSide = 20;
// Whole pixels, not multiplied by the screen factor.
constexpr double kTitleTop = 15;

}  // namespace

// --- the shared look ---------------------------------------------------------------------------

FilterChange::Panel FilterChange::makePanel(const char* picture, const std::string& name) {
  Panel panel;
  panel.holder = std::make_shared<platform::Container>();
  panel.holder->setName(name);
  std::shared_ptr<platform::Picture> face = Assets::getTexture(picture);
  face->setSmoothing(true);
  panel.holder->addChild(face);
  panel.width = face->width();
  panel.height = face->height();
  // The position is worked out once, from the view's size at construction, and rounded to whole
  // pixels: a panel 601 wide in a view of 640 gives 19.5 and is placed at 20.
  panel.holder->setPosition(std::round((Device::viewWidth() - panel.width) / 2),
                            std::round((Device::viewHeight() - panel.height) / 2));
  return panel;
}

std::shared_ptr<UIListItem> FilterChange::makeRow(const std::string& label) {
  auto row = std::make_shared<UIListItem>(Assets::getTexture("FILTER_ITEM_UP"),
                                          Assets::getTexture("FILTER_ITEM_DOWN"),
                                          Assets::getTexture("FILTER_ITEM_DOWN"));
  row->setName(label);
  row->toggle = true;
  row->setFont(platform::kFontRegular);
  row->setFontSize(scaledInt(kLabelSize));
  row->setFontColor(art::colour::kText);
  row->setFontColorDown(art::colour::kWhite);
  row->fontTransDuration = kRowFadeSeconds;
  row->fontPadding = scaledInt(kRowPadding);
  row->setAligment("left");
  row->setLabel(label);
  // The label keeps the same padding on the right, so that a long name ends inside the row,
  // and its box is one line of its text high, centred on the row, so that no descender is
  // cut off whatever the face's line spacing.
  platform::TextField& text = *row->textField();
  // Measured only now because the text's height depends on the font, size and label set above.
  // With a gutter of 2, text 45.2 high needs 49.2 and gets a box of 50; in a row 80 high that box
  // starts at 15.
  const double boxH = std::ceil(text.textHeight() + 2 * platform::TextField::kGutter);
  text.setSize(row->upTexture()->width() - 2 * row->fontPadding, boxH);
  text.setY(std::round((row->upTexture()->height() - boxH) / 2));
  return row;
}

std::shared_ptr<UIButton> FilterChange::makeButton(const std::string& label,
                                                   const std::string& name, double fieldWidth,
                                                   double fieldHeight, bool toggle) {
  // One picture for every state: the label's colour tells a press and the active kind.
  // A toggle gets it as its active picture too, so that a kind activated without a press
  // keeps its face.
  auto button = std::make_shared<UIButton>(Assets::getTexture("BUTTONSOC_BACK"),
                                           Assets::getTexture("BUTTONSOC_BACK"),
                                           toggle ? Assets::getTexture("BUTTONSOC_BACK") : nullptr);
  button->setName(name);
  button->toggle = toggle;
  button->setFont(platform::kFontRegular);
  button->setFontSize(scaledInt(kLabelSize));
  button->setFontColor(art::colour::kBlack);
  button->setFontColorDown(art::colour::kAccent);
  button->setLabel(label);
  // The label's box is given its width and made at least one line of its text high, so
  // that no stroke is cut off whatever the face's line spacing; it is centred on the face.
  platform::TextField& text = *button->textField();
  const double faceW = button->upTexture()->width(), faceH = button->upTexture()->height();
  const double boxW = scaled(fieldWidth);
  // The larger of the two heights wins: a field of 42 around text that needs 50 becomes 50 high.
  // The offsets below centre the box even when it is larger than the face; a box 200 wide on a
  // face of 180 starts at -10.
  const double boxH = std::max(scaled(fieldHeight),
                               std::ceil(text.textHeight() + 2 * platform::TextField::kGutter));
  text.setSize(boxW, boxH);
  text.setPosition(std::round((faceW - boxW) / 2), std::round((faceH - boxH) / 2));
  return button;
}

std::shared_ptr<platform::TextField> FilterChange::addTitle(const Panel& panel,
                                                            const std::string& text) {
  const platform::TextFormat f =
      textFormat(scaled(kTitleSize), art::colour::kText, platform::TextAlign::Center);
  auto title = makeLabel("filterTitle", f);
  // The height comes from the format and not from the text, so the box keeps its size and place
  // whatever title setText or setCategory puts in later.
  const double height = lineBoxHeight(f);
  title->setText(text);
  const double width = scaled(kTitleWidth);
  title->setSize(width, height);
  title->setPosition(std::round((panel.width - width) / 2), kTitleTop);
  panel.holder->addChild(title);
  return title;
}

FilterChange::CancelDone FilterChange::addCancelDone(const Panel& panel,
                                                     const std::string& cancelName,
                                                     const std::string& doneName) {
  CancelDone out;
  out.cancel = makeButton("Cancel", cancelName, kButtonFieldWidth, kButtonFieldHeight, false);
  out.done = makeButton("Done", doneName, kButtonFieldWidth, kButtonFieldHeight, false);
  // Both buttons have the same picture, so the size of one serves for placing the two.
  const double faceW = out.cancel->upTexture()->width();
  const double faceH = out.cancel->upTexture()->height();
  const double footer = scaled(kFooterHeight);
  // Top of the footer plus half the height left over: with a panel 800 high, a footer of 104 and a
  // face of 60, that is 696 + 22 = 718.
  const double y = std::round(panel.height - footer + (footer - faceH) / 2);
  out.cancel->setPosition(scaled(kFooterSide), y);
  out.done->setPosition(std::round(panel.width - scaled(kFooterSide) - faceW), y);
  panel.holder->addChild(out.cancel);
  panel.holder->addChild(out.done);
  return out;
}

// --- the filter popup --------------------------------------------------------------------------

FilterChange::FilterChange(platform::Stage& stage, Model& model)
    : _model(model), _layer(stage, *this, PopupLayer::escapeCloses([this] { onCancel(); })) {
  setVisible(false);

  // Added before the panel, so that the backdrop lies beneath it.
  _back = fullViewPicture("BACK_TRANS", "filterBack");
  addChild(_back);
  _panel = makePanel("FILTER_SELECTLIST_BACK2", "filterPanel");
  addChild(_panel.holder);

  const double f = Device::screenFactor();
  // One pixel narrower than the panel and placed at x = 1, so the list ends exactly at the panel's
  // right edge.
  _filterList = std::make_shared<UIList>(_panel.width - 1, _panel.height - kListHeightLess * f, 0);
  _filterList->setName("filterList");
  _filterList->setPosition(1, kListTop * f);
  _filterList->on<UIListChangeEvent>(UIListChangeEvent::CHANGE,
                                     [this](UIListChangeEvent& e) { onRowChange(e.index); });
  _panel.holder->addChild(_filterList);

  _typeButton = makeButton(kType, "typeButton", kKindFieldWidth, kKindFieldHeight, true);
  _occasionButton =
      makeButton(kOccasion, "occasionButton", kKindFieldWidth, kKindFieldHeight, true);
  _seasonButton = makeButton(kSeason, "seasonButton", kKindFieldWidth, kKindFieldHeight, true);
  const double faceW = _typeButton->upTexture()->width();
  const double kindY = scaled(kKindRowY);
  // Whole pixels, although the panel's and the faces' sizes need not be.
  const double left = scaled(kKindSide);
  const double right = std::round(_panel.width - scaled(kKindSide) - faceW);
  _typeButton->setPosition(left, kindY);
  _occasionButton->setPosition(right, kindY);
  // Halfway between the outer buttons' left edges, which centres it because the three faces are
  // equally wide: with a panel of 640, faces of 180 and a side of 20, the edges are 20, 440 and
  // 230.
  _seasonButton->setPosition(std::round((left + right) / 2), kindY);
  for (const std::shared_ptr<UIButton>& b : {_typeButton, _seasonButton, _occasionButton})
    _panel.holder->addChild(b);
  _typeButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onKindTap(Kind::Type); });
  _occasionButton->addEventListener(TapEvent::TAP,
                                    [this](platform::Event&) { onKindTap(Kind::Occasion); });
  _seasonButton->addEventListener(TapEvent::TAP,
                                  [this](platform::Event&) { onKindTap(Kind::Season); });

  const CancelDone buttons = addCancelDone(_panel, "filterCancel", "filterDone");
  _cancelButton = buttons.cancel;
  _doneButton = buttons.done;
  _cancelButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  _doneButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDone(); });

  _title = addTitle(_panel, kFirstTitle);
}

FilterChange::~FilterChange() = default;

std::string FilterChange::title() const {
  return _title->text();
}

void FilterChange::createList(const ChoiceRecords& rows, Answer answer) {
  // Kind taps go straight to listRows, so the callbacks given here stay in force while the user
  // switches kinds. The ids are left alone: a filter chosen in an earlier opening still holds
  // until a row is tapped or the category changes.
  _answer = std::move(answer);
  listRows(rows);
}

void FilterChange::listRows(const ChoiceRecords& rows) {
  list_arr = rows;
  clearRows();
  // True only for the first listing of an opening. The flag is cleared here, so that a later kind
  // tap, which comes through this same method, is not thrown back to "Type".
  if (firstShow_bool) {
    activFilter_str = kType;
    _typeButton->activate();
    _seasonButton->deactivate();
    _occasionButton->deactivate();
    firstShow_bool = false;
  }
  // Has to be the first row: onRowChange takes position 0 for "All Items" and looks up position n
  // + 1 as list_arr[n].
  _rows.push_back(makeRow(kAllItems));
  for (const ChoiceRecord& entry : list_arr) _rows.push_back(makeRow(entry.name));
  for (const std::shared_ptr<UIListItem>& row : _rows) _filterList->addItem(row);
  // A kind tap lists again while the popup is already up; only an opening needs the layer shown.
  if (!_layer.open()) _layer.show();
}

void FilterChange::setCategory(const std::string& name) {
  _title->setText(name);
  activTypeId.reset();
  activOccId.reset();
  activSasonId.reset();
}

void FilterChange::setText(const std::string& text) {
  // Unlike setCategory, this keeps the chosen ids.
  _title->setText(text);
}

void FilterChange::hideItem() {
  _layer.hide();
  clearRows();
}

void FilterChange::clearRows() {
  _filterList->clearList();
  _rows.clear();
}

// Switching kinds changes what is listed, not what is chosen. After picking a type, tapping
// "Season" and then Done without tapping a row still delivers the type's id. activFilter_str is
// set before the rows are replaced, so the next row change is stored under the right kind.
void FilterChange::onKindTap(Kind kind) {
  // The tapped button has toggled itself already; the other two return to rest.
  switch (kind) {
    case Kind::Type:
      activFilter_str = kType;
      _seasonButton->deactivate();
      _occasionButton->deactivate();
      listRows(_model.getType());
      break;
    case Kind::Season:
      activFilter_str = kSeason;
      _typeButton->deactivate();
      _occasionButton->deactivate();
      listRows(_model.season_arr);
      break;
    case Kind::Occasion:
      activFilter_str = kOccasion;
      _seasonButton->deactivate();
      _typeButton->deactivate();
      listRows(_model.occasion_arr);
      break;
  }
}

void FilterChange::onRowChange(int position) {
  std::string label;
  if (position == 0) {
    activTypeId.reset();
    activOccId.reset();
    activSasonId.reset();
    label = kAllItems;
  } else {
    // Positions are one ahead of list_arr, so a position equal to its size is valid: with three
    // entries, position 3 is list_arr[2], while 4 or -1 returns with the ids unchanged and nothing
    // reported.
    if (position < 1 || static_cast<size_t>(position) > list_arr.size()) return;
    const ChoiceRecord& entry = list_arr[static_cast<size_t>(position - 1)];
    // The target is settled before any id is dropped, so that an unknown kind, such as the empty
    // string before the first opening, leaves the current filter as it was.
    std::optional<std::string>* chosen = nullptr;
    if (activFilter_str == kType) {
      chosen = &activTypeId;
    } else if (activFilter_str == kOccasion) {
      chosen = &activOccId;
    } else if (activFilter_str == kSeason) {
      chosen = &activSasonId;
    } else {
      return;
    }
    // All three are dropped before one is set, which keeps at most one id in force: picking a
    // season after a type replaces the type and does not narrow it further.
    activTypeId.reset();
    activOccId.reset();
    activSasonId.reset();
    *chosen = entry.id;
    label = entry.name;
  }
  // The label is a string of its own, not a reference into list_arr, so it stays valid if the
  // callback changes the entries.
  if (_answer.shown) _answer.shown(label);
}

void FilterChange::onDone() {
  firstShow_bool = true;
  // Copies: the sheet's load may list anew.
  const std::optional<std::string> typeId = activTypeId, occId = activOccId,
                                   seasonId = activSasonId;
  // At most one of the three holds a value, and none does after "All Items". Without a row tap in
  // this opening they are the ids left from before.
  if (_answer.done) _answer.done(typeId, occId, seasonId);
  hideItem();
}

void FilterChange::onCancel() {
  // Runs for the Cancel button and for Escape. No id is restored and no callback is made, so a row
  // tapped before cancelling is still the filter that a later Done delivers.
  firstShow_bool = true;
  hideItem();
}

}  // namespace kelmora
