#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/apputils/FieldChain.h"
#include "app/apputils/FieldError.h"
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

// Asks for the name under which the outfit on the try-on canvas is saved as a favourite: a
// prompt, one name field and "Cancel" / "Done" on a panel over a backdrop that blocks touches
// to what lies below.
//
// Only the user's edits of the field set name_str; what the popup writes into the field itself
// (the "Enter Name" placeholder, the emptying on focus, the taken-name message) leaves it as
// it is. Done with an empty name does nothing; with a name one of the user's favourites has
// exactly (case and spaces count) the field shows "Name is Taken!" and the popup stays;
// otherwise the popup closes, the opener's save runs with the name exactly as typed (the
// try-on screen saves the composition under it), and the popup is reset. Cancel closes and
// resets. While the popup is the top of the stage's stack, Enter is Done and Escape Cancel.
class SaveFavPopup : public platform::Container {
 public:
  static constexpr const char* kPlaceholder = "Enter Name";
  static constexpr const char* kTaken = "Name is Taken!";

  using Save = std::function<void(const std::string& name)>;

  // Done asks the model whether the name is taken.
  SaveFavPopup(platform::Stage& stage, Model& model);
  ~SaveFavPopup() override;

  // Shows the popup; Done hands the name to `save`.
  void showItem(Save save);
  // Shows the popup for an outfit opened again, `name` its name and `favoriteId` its id: the
  // field holds the name, and "Replace" and "Save as new" stand in place of "Done". Replace
  // hands the name to `replace` (any name but one of another favourite); Save as new hands it
  // to `saveAsNew` (a name no favourite has, the opened one's included).
  void showOpened(const std::string& name, const std::string& favoriteId, Save replace,
                  Save saveAsNew);
  static constexpr const char* kOpenedPrompt = "Replace it, or save a new one:";
  void hideItem();

  // The name as the user last typed it; "" after every reset.
  std::string name_str;
  std::shared_ptr<platform::TextField> name_tf;

  const std::shared_ptr<UIButton>& doneButton() const { return _done; }
  const std::shared_ptr<UIButton>& cancelButton() const { return _cancel; }
  const std::shared_ptr<UIButton>& replaceButton() const { return _replace; }
  const std::shared_ptr<UIButton>& saveAsNewButton() const { return _saveAsNew; }

  // A save of the outfit named `name` failed: the popup shows again with that name typed, for
  // another try with the save it was last shown with.
  void keepName(const std::string& name);

 private:
  void setNameColour(uint32_t rgb);
  std::shared_ptr<UIButton> makeButton(const std::string& label, const std::string& name);
  // A label button on the wider face, for the longer labels of an opened outfit.
  std::shared_ptr<UIButton> makeWideButton(const std::string& label, const std::string& name);
  void onDone();
  // Hands the typed name to `save` unless it is empty or taken (`taken`); true when it did.
  bool finish(const Save& save, bool taken);
  // Lays the buttons out for a new outfit (Cancel, Done) or an opened one (Cancel, Replace,
  // Save as new).
  void layOutButtons(bool opened);
  void onCancel();
  void show();
  void reset();

  Model& _model;
  // The stage outlives the app; the popup may go after Main's own part is gone.
  platform::Stage& _stage;
  // Enter and Escape; the one field has no other to move to with Tab.
  FieldChain _keys;
  PopupLayer _layer;
  Save _save;
  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> _panel;
  // The panel's card for a new outfit, and the taller one with two rows of buttons for an
  // opened outfit.
  std::shared_ptr<platform::DisplayObject> _card;
  std::shared_ptr<platform::Picture> _choiceCard;
  std::shared_ptr<platform::TextField> _prompt;
  std::shared_ptr<platform::Picture> _nameBack;
  std::shared_ptr<UIButton> _cancel;
  std::shared_ptr<UIButton> _done;
  std::shared_ptr<UIButton> _replace;
  std::shared_ptr<UIButton> _saveAsNew;
  // The opened outfit's id and what its buttons do; empty for a new outfit.
  std::string _openedId;
  Save _replaceSave;
  Save _saveAsNewSave;
  // "Name is Taken!" in the name field, in the error colour.
  std::unique_ptr<FieldError> _nameError;
};

}  // namespace kelmora
