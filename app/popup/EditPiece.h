#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/apputils/FieldChain.h"
#include "app/model/Records.h"
#include "app/popup/FilterAdd.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/text/TextField.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Model;
class UIButton;

// The piece editor: over the whole view, the add-item form's fields of one saved piece filled
// in (name, type, occasion, season) and what else its owner may tell of it: price, brand,
// colour, notes and the date it was bought. The colour is typed, or taken from the swatches
// of the colours the piece's picture is mostly made of (dominantColours).
//
// Done reads the fields: a name is needed, a price is read in the locale's conventions
// (readPrice) and a purchase date is a calendar date ("YYYY-MM-DD") not after today. A field
// that cannot be taken shows its reason under it in the error colour, keeps what was typed,
// and nothing is saved. Otherwise the piece is written (Model::updateItem; its picture and
// category stay) and the editor closes; a write that fails keeps the editor open with
// everything typed (the model tells the user). Cancel, the back button and Escape close it
// without saving; Tab moves between the fields, Enter is Done.
class EditPiece : public platform::Container {
 public:
  // Opens the pick list of one kind with the answer given; the opener knows the lists.
  using Pick = std::function<void(PickKind, FilterAdd::Answer)>;

  static constexpr const char* kTitle = "Edit Piece";
  static constexpr const char* kNameNeeded = "A piece needs a name.";
  static constexpr const char* kDateFormat = "Enter the date as YYYY-MM-DD, such as 2026-05-01.";
  static constexpr const char* kDateFuture = "A purchase date cannot be after today.";
  static constexpr const char* kNoSwatches = "The picture offers no colours: type one.";
  static constexpr int kSwatches = 5;

  EditPiece(platform::Stage& stage, Model& model, Pick pick);
  ~EditPiece() override;

  // Opens the add-item editor on a stored piece to cut it out again (the opener knows it).
  using Recut = std::function<void(const ItemRecord&)>;
  // With `recut`, the footer shows "Edit cut-out" (`editCutOutButton`) between Cancel and
  // Done: it closes the editor unsaved and hands the piece as it was opened to `recut`.
  void setRecut(Recut recut);

  // Shows the editor for `piece`, its fields filled in from the record; `picture` (the piece's
  // picture or thumbnail; null when it cannot be read) gives the swatches.
  void open(const ItemRecord& piece, const platform::PixelBufferPtr& picture);
  void close();
  bool isOpen() const { return _layer.open(); }

  // What the editor holds for the piece now (its fields as chosen so far).
  const ItemRecord& piece() const { return _piece; }
  // The reason shown under a field ("price_tf", ...), or "" when none is.
  std::string fieldError(const std::string& field) const;
  // The swatches' colours, 0xRRGGBB, fullest first.
  const std::vector<uint32_t>& swatchColours() const { return _swatchColours; }

  std::shared_ptr<platform::TextField> name_tf;
  std::shared_ptr<platform::TextField> price_tf;
  std::shared_ptr<platform::TextField> brand_tf;
  std::shared_ptr<platform::TextField> colour_tf;
  std::shared_ptr<platform::TextField> notes_tf;
  std::shared_ptr<platform::TextField> purchase_tf;

 private:
  struct Row {
    double y = 0;
    double height = 0;
  };
  struct Field {
    std::shared_ptr<platform::TextField> input;
    std::shared_ptr<platform::TextField> error;
    std::shared_ptr<platform::TextField> hint;
  };
  void build();
  std::shared_ptr<platform::TextField> addCaption(const std::string& text, const Row& row);
  Field& addInput(std::shared_ptr<platform::TextField>& input, const std::string& name,
                  const Row& row, int maxChars, bool multiline, const std::string& hint);
  std::shared_ptr<UIButton> addChoice(const std::string& name, const Row& row);
  void setChoice(UIButton& button, const std::string& text);
  void showSwatches(const platform::PixelBufferPtr& picture);
  void chooseSwatch(size_t index);
  void markSwatch();
  void showError(const std::string& field, const std::string& text);
  void clearErrors();
  void openPick(PickKind kind);
  void onDone();
  void onCancel();

  platform::Stage& _stage;
  Model& _model;
  Pick _pick;
  FieldChain _keys;
  PopupLayer _layer;
  ItemRecord _piece;

  std::shared_ptr<platform::Container> _content;
  std::shared_ptr<UIButton> _back;
  std::shared_ptr<UIButton> _cancel;
  std::shared_ptr<UIButton> _done;
  std::shared_ptr<UIButton> _recutButton;
  Recut _recut;
  // The piece as it was opened, before any field was changed.
  ItemRecord _opened;
  std::shared_ptr<UIButton> _type;
  std::shared_ptr<UIButton> _occasion;
  std::shared_ptr<UIButton> _season;
  std::shared_ptr<platform::TextField> _currency;
  std::vector<std::pair<std::string, Field>> _fields;
  Row _swatchRow;
  std::vector<std::shared_ptr<UIButton>> _swatches;
  std::vector<uint32_t> _swatchColours;
  std::shared_ptr<platform::TextField> _noSwatches;
  std::vector<platform::ListenerHandle> _listeners;
};

}  // namespace kelmora
