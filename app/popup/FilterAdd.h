#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/model/Records.h"
#include "app/popup/FilterChange.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"
#include "platform/text/TextField.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Main;
class UIButton;
class UIList;
class UIListItem;

// The add-item screen's pick list: one entry of a kind (type, occasion or season) for the
// new piece, on a panel over a translucent backdrop that blocks touches to what lies below.
// It looks like the items filter without the kind buttons and without an "All Items" row.
//
// The title says which kind is listed, and so what a row tap passes on at once:
//
//   title              row n tapped
//   "Select Type"      addNewItem.addType(list_arr[n].TypeId, Name)
//   "Select Occasion"  addNewItem.addOccasion(list_arr[n].OccId, Name)
//   "Select Season"    addNewItem.addSeason(list_arr[n].SeasonId, Name)
//   any other          nothing
//
// The popup stays open, so the last row tapped is the one that counts. Done lets the
// add-item screen check the piece (addNewItem.testItem()) and hides. Cancel hides, and
// entries already passed stay passed; when this opening has passed one, Cancel lets the
// screen check the piece as Done does, because the screen's select button for that kind
// takes no more touches and the piece may be complete now. Escape does what Cancel does.
class FilterAdd : public platform::Container {
 public:
  explicit FilterAdd(Main& main);
  ~FilterAdd() override;

  // The title; the add-item screen sets "Select Type", "Select Occasion" or "Select Season"
  // before each createList.
  void setText(const std::string& text);
  // Lists one row per entry (labelled and named by the entry's Name) and shows the popup.
  void createList(const ChoiceRecords& rows);
  // Hides the popup and clears its list; list_arr stays.
  void hideItem();

  // The entries listed, as last given to createList.
  ChoiceRecords list_arr;

  std::string title() const;
  const std::shared_ptr<UIList>& filterList() const { return _filterList; }
  const std::shared_ptr<UIButton>& cancelButton() const { return _cancelButton; }
  const std::shared_ptr<UIButton>& doneButton() const { return _doneButton; }
  const std::shared_ptr<platform::Container>& panel() const { return _panel.holder; }

 private:
  void onRowTap(int index);
  void onDone();
  void onCancel();
  void clearRows();
  void onKey(platform::KeyboardEvent& e);

  Main& _main;
  // The stage outlives the app; the popup may go after Main's own part is gone.
  platform::Stage& _stage;
  std::shared_ptr<platform::Picture> _back;
  FilterChange::Panel _panel;
  std::shared_ptr<platform::TextField> _title;
  std::shared_ptr<UIList> _filterList;
  std::shared_ptr<UIButton> _cancelButton;
  std::shared_ptr<UIButton> _doneButton;
  // The rows it created for the current list, in list order.
  std::vector<std::shared_ptr<UIListItem>> _rows;
  // A row tap of the current opening has passed its entry on.
  bool _passed_bool = false;
  platform::ListenerId _stageKeys = 0;
};

}  // namespace kelmora
