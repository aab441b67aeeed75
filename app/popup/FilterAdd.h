#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/Records.h"
#include "app/popup/FilterChange.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace platform {
class Stage;
}

namespace kelmora {

class UIButton;
class UIList;
class UIListItem;

// What the pick list lists: the entries of one of the three descriptions of a piece.
enum class PickKind { Type, Occasion, Season };

// The add-item screen's pick list: one entry of a kind (type, occasion or season) for the
// new piece, on a panel over a translucent backdrop that blocks touches to what lies below.
// It looks like the items filter without the kind buttons and without an "All Items" row.
//
// The screen opens it with a kind, which gives the title ("Select Type", "Select Occasion",
// "Select Season"), and with its Answer: a row tap passes the row's entry, list_arr[n], to
// `picked` at once, and the popup stays open, so the last row tapped is the one that counts.
// Done asks the screen to `check` the piece and hides. Cancel hides, and entries already
// passed stay passed; when this opening has passed one, Cancel asks for the check as Done
// does, because the screen's select button for that kind takes no more touches and the piece
// may be complete now. Escape does what Cancel does.
class FilterAdd : public platform::Container {
 public:
  // What the opener does with the answers.
  struct Answer {
    std::function<void(PickKind, const ChoiceRecord&)> picked;
    std::function<void()> check;
  };

  explicit FilterAdd(platform::Stage& stage);
  ~FilterAdd() override;

  // The title that names a kind's list (see above); the add-item screen's select buttons
  // show it too until an entry is picked.
  static const char* heading(PickKind kind);

  // Lists one row per entry of `kind` (labelled and named by the entry's Name) under the
  // kind's heading and shows the popup; its answers go to `answer`.
  void createList(PickKind kind, const ChoiceRecords& rows, Answer answer);
  // The title only; the kind listed stays.
  void setText(const std::string& text);
  // Hides the popup and clears its list; list_arr stays.
  void hideItem();

  // The entries listed, as last given to createList, and their kind.
  ChoiceRecords list_arr;
  PickKind kind() const { return _kind; }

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

  PopupLayer _layer;
  Answer _answer;
  std::shared_ptr<platform::Picture> _back;
  FilterChange::Panel _panel;
  std::shared_ptr<platform::TextField> _title;
  std::shared_ptr<UIList> _filterList;
  std::shared_ptr<UIButton> _cancelButton;
  std::shared_ptr<UIButton> _doneButton;
  // The rows it created for the current list, in list order.
  std::vector<std::shared_ptr<UIListItem>> _rows;
  PickKind _kind = PickKind::Type;
  // A row tap of the current opening has passed its entry on.
  bool _passed_bool = false;
};

}  // namespace kelmora
