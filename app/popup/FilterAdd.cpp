#include "app/popup/FilterAdd.h"

#include <utility>

#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/UIList.h"
#include "app/mobile/ui/UIListItem.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {

// The list's window on the panel, in reference pixels multiplied by the screen factor (not
// rounded): its top, and how much lower than the panel the window is.
constexpr double kListTop = 90;
constexpr double kListHeightLess = 195;

}  // namespace

FilterAdd::FilterAdd(platform::Stage& stage)
    : _layer(stage, *this, PopupLayer::escapeCloses([this] { onCancel(); })) {
  setVisible(false);

  _back = fullViewPicture("BACK_TRANS", "filterAddBack");
  addChild(_back);
  _panel = FilterChange::makePanel("FILTER_SELECTLIST_BACK", "filterAddPanel");
  addChild(_panel.holder);

  const double f = Device::screenFactor();
  _filterList = std::make_shared<UIList>(_panel.width - 1, _panel.height - kListHeightLess * f, 0);
  _filterList->setName("filterAddList");
  _filterList->setPosition(1, kListTop * f);
  _panel.holder->addChild(_filterList);

  const FilterChange::CancelDone buttons =
      FilterChange::addCancelDone(_panel, "filterAddCancel", "filterAddDone");
  _cancelButton = buttons.cancel;
  _doneButton = buttons.done;
  _cancelButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  _doneButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDone(); });

  _title = FilterChange::addTitle(_panel, heading(_kind));
}

FilterAdd::~FilterAdd() = default;

std::string FilterAdd::title() const {
  return _title->text();
}

const char* FilterAdd::heading(PickKind kind) {
  switch (kind) {
    case PickKind::Type:
      return "Select Type";
    case PickKind::Occasion:
      return "Select Occasion";
    case PickKind::Season:
      return "Select Season";
  }
  return "";
}

void FilterAdd::setText(const std::string& text) {
  _title->setText(text);
}

void FilterAdd::createList(PickKind kind, const ChoiceRecords& rows, Answer answer) {
  _answer = std::move(answer);
  _kind = kind;
  _title->setText(heading(kind));
  list_arr = rows;
  clearRows();
  _passed_bool = false;
  for (size_t i = 0; i < list_arr.size(); ++i) {
    std::shared_ptr<UIListItem> row = FilterChange::makeRow(list_arr[i].name);
    row->index = static_cast<int>(i);
    // Heard before the list's own answer, which keeps the single selection.
    row->on<TapEvent>(TapEvent::TAP, [this](TapEvent& e) { onRowTap(e.index); });
    _rows.push_back(row);
    _filterList->addItem(row);
  }
  _layer.show();
}

void FilterAdd::hideItem() {
  _layer.hide();
  clearRows();
}

void FilterAdd::clearRows() {
  _filterList->clearList();
  _rows.clear();
}

void FilterAdd::onRowTap(int index) {
  if (index < 0 || static_cast<size_t>(index) >= list_arr.size()) return;
  // A copy: the answer may list anew.
  const ChoiceRecord entry = list_arr[static_cast<size_t>(index)];
  if (_answer.picked) _answer.picked(_kind, entry);
  _passed_bool = true;
}

void FilterAdd::onDone() {
  if (_answer.check) _answer.check();
  hideItem();
}

void FilterAdd::onCancel() {
  // The add-item screen makes a select button inert once its entry is passed, so a piece
  // completed by this opening's taps could never reach "Take a photo" without this check.
  if (_passed_bool && _answer.check) _answer.check();
  hideItem();
}

}  // namespace kelmora
