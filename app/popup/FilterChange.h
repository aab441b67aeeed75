#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/Records.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/text/TextField.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Model;
class UIButton;
class UIList;
class UIListItem;

// The items sheet's filter: a panel over a translucent backdrop that blocks touches to what
// lies below, with three kind buttons, a single-select list of the kind's entries under an
// "All Items" row, and Cancel and Done.
//
// The chosen filter is at most one of activTypeId, activOccId and activSasonId; nothing set
// means every piece of the category. Only a row tap changes the ids, and it hands the row's
// label to the opener's `shown` at once (the sheet shows it):
//
//   row tapped            kind shown   ids afterwards
//   "All Items" (row 0)   any          none
//   entry n (row n + 1)   "Type"       activTypeId  := list_arr[n].TypeId, others none
//                         "Occasion"   activOccId   := list_arr[n].OccId, others none
//                         "Season"     activSasonId := list_arr[n].SeasonId, others none
//
// Kind buttons (toggles) each list their kind and return the other two to rest:
//   "Type" -> Model.getType(), "Occasion" -> Model.occasion_arr, "Season" -> Model.season_arr.
// A tap on the kind already shown returns its own button to rest but lists that kind again.
//
// Done hands the current ids to the opener's `done` (the sheet loads its category with them)
// and hides; Cancel only hides (the ids and the sheet's label stay as the row taps left
// them). After either, the next opening starts with the "Type" button active.
//
// A new category (setCategory) also drops the ids: the sheet's label goes back to
// "All Items" with it, and a filter of another category's type would otherwise hide every
// piece of the new one behind that label.
//
// Escape while the popup is the top of the stage's stack does what Cancel does.
class FilterChange : public platform::Container {
 public:
  // What the opener does with the answers.
  struct Answer {
    std::function<void(const std::string& label)> shown;
    std::function<void(const std::optional<std::string>& typeId,
                       const std::optional<std::string>& occId,
                       const std::optional<std::string>& seasonId)>
        done;
  };

  // The kind buttons list the model's entries.
  FilterChange(platform::Stage& stage, Model& model);
  ~FilterChange() override;

  // Lists "All Items" and one row per entry (labelled and named by the entry's Name), and
  // shows the popup; its answers go to `answer`. On the first opening after Done or Cancel
  // the kind is "Type" with its button active, whatever rows are given.
  void createList(const ChoiceRecords& rows, Answer answer);
  // The title becomes the category's name; the ids are dropped (see above).
  void setCategory(const std::string& name);
  // The title becomes `text`.
  void setText(const std::string& text);
  // Hides the popup and clears its list; list_arr stays.
  void hideItem();

  // The entries listed under "All Items", as last given to createList.
  ChoiceRecords list_arr;
  // "Type", "Occasion" or "Season": the kind of the listed entries; empty before the first
  // opening.
  std::string activFilter_str;
  std::optional<std::string> activTypeId;
  std::optional<std::string> activOccId;
  std::optional<std::string> activSasonId;
  // The next createList starts with the kind "Type".
  bool firstShow_bool = true;

  const std::shared_ptr<UIList>& filterList() const { return _filterList; }
  const std::shared_ptr<UIButton>& typeButton() const { return _typeButton; }
  const std::shared_ptr<UIButton>& occasionButton() const { return _occasionButton; }
  const std::shared_ptr<UIButton>& seasonButton() const { return _seasonButton; }
  const std::shared_ptr<UIButton>& cancelButton() const { return _cancelButton; }
  const std::shared_ptr<UIButton>& doneButton() const { return _doneButton; }
  // The title's text: "Select Filter" until a category name or another text is set.
  std::string title() const;
  // The panel, centred on the view; the list, buttons and title lie in it.
  const std::shared_ptr<platform::Container>& panel() const { return _panel.holder; }

  // --- the look shared with the pick-list popup (FilterAdd) -------------------------------
  struct Panel {
    // Centred on the view, the panel picture its first child.
    std::shared_ptr<platform::Container> holder;
    double width = 0;
    double height = 0;
  };
  struct CancelDone {
    std::shared_ptr<UIButton> cancel;
    std::shared_ptr<UIButton> done;
  };
  static Panel makePanel(const char* picture, const std::string& name);
  // A list row: toggle, "FILTER_ITEM_UP" at rest and "FILTER_ITEM_DOWN" pressed and
  // selected, left-aligned label that turns white when pressed or selected; named `label`.
  static std::shared_ptr<UIListItem> makeRow(const std::string& label);
  // A "BUTTONSOC_BACK" button named `name` with a centred label in a text field
  // fieldWidth reference pixels wide. Toggles keep the face while active.
  static std::shared_ptr<UIButton> makeButton(const std::string& label, const std::string& name,
                                              double fieldWidth, double fieldHeight, bool toggle);
  // The centred title, 15 pixels below the panel's top, added to the panel.
  static std::shared_ptr<platform::TextField> addTitle(const Panel& panel, const std::string& text);
  // "Cancel" at the panel's left edge and "Done" at its right edge, in the panel's footer.
  static CancelDone addCancelDone(const Panel& panel, const std::string& cancelName,
                                  const std::string& doneName);

 private:
  enum class Kind { Type, Occasion, Season };

  void listRows(const ChoiceRecords& rows);
  void onKindTap(Kind kind);
  void onRowChange(int position);
  void onDone();
  void onCancel();
  void clearRows();

  Model& _model;
  PopupLayer _layer;
  Answer _answer;
  std::shared_ptr<platform::Picture> _back;
  Panel _panel;
  std::shared_ptr<platform::TextField> _title;
  std::shared_ptr<UIList> _filterList;
  std::shared_ptr<UIButton> _typeButton;
  std::shared_ptr<UIButton> _occasionButton;
  std::shared_ptr<UIButton> _seasonButton;
  std::shared_ptr<UIButton> _cancelButton;
  std::shared_ptr<UIButton> _doneButton;
  // The rows in the list, "All Items" first; the list only holds them while they are in it.
  std::vector<std::shared_ptr<UIListItem>> _rows;
};

}  // namespace kelmora
