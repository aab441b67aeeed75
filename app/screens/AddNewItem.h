#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/apputils/BrushStroke.h"
#include "app/model/Records.h"
#include "app/model/SaveOutcome.h"
#include "app/objects/Item.h"
#include "app/objects/PixelRecord.h"
#include "app/popup/FilterAdd.h"
#include "app/popup/NewItem.h"
#include "platform/display/Container.h"
#include "platform/display/Geometry.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Main;
class Knob;
class SmartCutEditor;
class UIButton;
enum class PickKind;

// Screen 3: the user describes a new piece (name, type, occasion, season), takes or picks
// its photo through the new-piece popup, adjusts the background removal and erases
// leftovers, and Done hands the record and the processed picture to Model.saveItem.
//
// Three layers, bottom to top: the description form, the picture editor (it covers the
// whole view and blocks the form while a photo is worked on) and the "Removing Background"
// overlay.
//
// The form's chain; each control that may not be used yet is at 30 % and takes no touches:
//
//   control          enabled by                               after its choice
//   name_tf          always                                   -
//   selectType       name_tf losing the focus while not empty  label = the type, inert
//   selectOccasion   addType                                  label = the occasion, inert
//   selectSeason     addOccasion                              label = the season, inert
//   photoButton      testItem() with all four fields given    opens the new-piece popup
//
// A chosen value keeps a small caption at the face's left ("Type", "Occasion", "Season");
// the name's hint ("Enter Item Name") is drawn in the light grey of hints.
//
// Only "TransComplete" with index 3 (arrival, and leaving backwards) disables the photo
// button again, and resetScreen() the rest.
//
// Life of a photo:
//   showBackRemoving()      overlay shown
//   showMedia(photo)        photo scaled to the view width and kept (hidden); its background
//                           removed at `threshold`; the editor shows the processed picture
//   backRemovingFailed()    overlay down, form as it was (the photo button usable)
//   Recalculate             overlay, then 100 ms later the removal again from the kept photo
//                           (erasing so far is lost)
//   Cancel                  editor hidden, bitmaps released, the form still complete
//   Done                    saveItem(item, processed), back to the previous screen, bitmaps
//                           released
//
// The editor's sliders are named ("Threshold" under the top one, "Brush size" over the
// eraser's); each eraser stroke that erased something can be undone, newest first, with the
// header's undo button (the last kMaxStrokes of them; a new picture forgets them).
//
// "Smart cut" (`smartCut`, under the threshold's track) turns the smart cut on for the photo,
// seeded from the processed picture as it stands (SmartCutEditor): its brushes, size slider
// and undo take the eraser's and its undo's places, and its cut-out becomes the processed
// picture. Tapped again, or Recalculate, turns it off and the threshold's cut comes back.
// Done keeps the photo beside the piece (Model::saveItem's original).
//
// The threshold and its knob's position carry over from one piece to the next.
class AddNewItem : public platform::Container, public SaveOutcome {
 public:
  explicit AddNewItem(Main& main);
  ~AddNewItem() override;

  // Called by the items sheet just before it moves on to this screen: the form shows with
  // its texts back to the start, every select button and the photo button inert at 30 %,
  // the eraser off.
  void resetScreen();
  // A save of the piece described here failed: the next visit for the same category keeps
  // the form as typed (name, type, occasion, season, "Take a photo" usable), so that only
  // the photo is to be given again.
  void keepForm();
  bool formKept() const { return _keepForm; }
  // The piece's save, which this screen asks for: the items sheet's overlay shows its
  // progress and hides at the end; after a failure the form is kept (keepForm()).
  void saveProgress(int percent) override;
  void saveDone() override;
  void saveFailed(const std::string& text) override;
  // Shows the "Removing Background" overlay above everything on the screen.
  void showBackRemoving();
  // Takes the upright photo of the new piece, removes its background and opens the editor.
  // The photo itself is not changed. A null or empty photo is handled as backRemovingFailed();
  // so is one too thin to scale to the view's width (BMPFunctions::scalesToWidth), after the
  // notice says "This picture is too thin to use.".
  void showMedia(const platform::PixelBufferPtr& bitmap);
  // The new-piece popup could not read a picture it announced with showBackRemoving(): the
  // overlay goes and the form stays as it was, with "Take a photo" usable for another try.
  void backRemovingFailed();
  // The pick lists' choices: `id` is the row's TypeId, OccId or SeasonId, `name` its Name.
  void addType(const std::string& id, const std::string& name);
  void addOccasion(const std::string& id, const std::string& name);
  void addSeason(const std::string& id, const std::string& name);
  // Enables the photo button when name, type, occasion and season are all given (a name
  // typed and then deleted counts as given). Never disables it.
  void testItem();
  // What the screen hands its pick list (the choices above, and testItem) and its new-piece
  // popup (showBackRemoving, showMedia, backRemovingFailed) when it opens them.
  FilterAdd::Answer pickAnswer();
  NewItem::Receivers photoReceivers();

  // The record being built; catId, name, typeId, occasionId and seasonId are set here.
  Item item;

  // The tolerance of the background removal, 0..kMaxThreshold; 30 at first.
  int threshold() const { return _threshold; }
  // The eraser's largest diameter in pixels, the same on every screen.
  static constexpr int toolsize = 100;
  static constexpr int kMaxThreshold = 120;
  static constexpr int kStartThreshold = 30;
  // The eraser's strokes that can be undone, newest first.
  static constexpr size_t kMaxStrokes = 5;
  size_t undoableStrokes() const { return _strokes.size(); }
  bool eraserActiv() const { return eraserActiv_bool; }
  // The current brush diameter in pixels.
  int brushDiameter() const { return _brush.diameter(); }
  // The processed picture the editor shows and Done saves; null while no photo is held.
  const platform::PixelBufferPtr& processedBitmap() const { return _processed; }
  // The photo scaled to the view width, untouched; null while no photo is held.
  const platform::PixelBufferPtr& scaledPhoto() const { return _photo; }
  // The smart cut beside the threshold ("Smart cut"): on, its cut-out is the processed
  // picture, and touches on the picture paint its strokes instead of erasing.
  SmartCutEditor& smartCut() { return *_smart; }
  void setSmartCut(bool on);

  // "Edit cut-out": loads the stored original photo of the current user's piece `piece` and
  // its picture, then moves on to this screen with the editor open on the original, the cut
  // as it was shown and the smart cut on (its strokes refine from that cut). Done saves the
  // new cut over the piece (Model::replaceItemCut), Cancel goes back; the form is not used.
  // A piece without an original photo (saved before pieces kept theirs) says kNoOriginal and
  // nothing opens; an unreadable picture says Model::kPieceMissing.
  void editCutOut(const ItemRecord& piece);
  static constexpr const char* kNoOriginal = "This piece has no original photo to cut again.";
  // The piece whose cut the editor is making again; none while a new piece is described.
  const std::optional<ItemRecord>& editedPiece() const { return _recut; }

 private:
  void buildForm();
  void buildEditor();
  void buildOverlay();
  // A select button whose chosen value shows `caption` (its child `name` + "Caption") beside it.
  std::shared_ptr<UIButton> makeSelectButton(const std::string& name, double y,
                                             const char* caption);
  static void showChoiceCaption(UIButton& button, bool shown);
  void setNameColour(uint32_t rgb);
  std::shared_ptr<UIButton> makeTextButton(const std::string& name, const std::string& label,
                                           double x, double y);
  std::shared_ptr<platform::TextField> makeText(const std::string& name, double size,
                                                uint32_t color, platform::TextAlign align);
  static void setLabel(UIButton& button, const std::string& text);
  static void setEnabled(UIButton& button, bool enabled);

  void onTransComplete(int screen);
  void startItem();
  bool itemComplete() const;
  void onNameFocus(bool focused);
  void openList(PickKind kind);
  void onPhotoTap();

  void processPhoto();
  void showProcessed();
  void recalculate();
  void releaseBitmaps();
  // The smart cut off, its controls gone and the eraser's back (the picture as it is).
  void leaveSmartCut();
  void openRecut(const ItemRecord& piece, const platform::PixelBufferPtr& photo,
                 const platform::PixelBufferPtr& cutOut);
  void eraserOff();
  void hideEditor();
  void onCancel();
  void onDone();

  void onThresholdMove();
  void onSizePress();
  void onSizeMove();
  void onSizeRelease();
  void stopKnobDrag();
  void onPictureTouch(const platform::TouchEvent& e);
  void strokeEnded();
  // Puts the pixels back as they were before the newest stroke kept.
  void undoStroke();
  void showUndo();
  static std::shared_ptr<platform::TextField> makeSliderLabel(const std::string& name,
                                                              const char* text);
  void endStroke();
  // The disc's centre for a finger at `stagePoint`, in the stage's space.
  platform::Point discCentre(platform::Point stagePoint) const;
  void showGuideAt(platform::Point stagePoint);
  void showThreshold();
  void cancelPendingRecalc();

  Main& _main;
  // The stage outlives the app; the screen may go after Main's own part is gone.
  platform::Stage& _stage;

  // --- description form ---
  std::shared_ptr<platform::Container> _form;
  std::shared_ptr<UIButton> _itemsButton;
  std::shared_ptr<platform::Picture> _nameBack;
  std::shared_ptr<platform::TextField> name_tf;
  std::shared_ptr<UIButton> selectType;
  std::shared_ptr<UIButton> selectOccasion;
  std::shared_ptr<UIButton> selectSeason;
  std::shared_ptr<UIButton> photoButton;
  // Which of the four fields the user has given since the fresh record began.
  bool _nameGiven = false;
  bool _keepForm = false;
  bool _typeGiven = false;
  bool _occasionGiven = false;
  bool _seasonGiven = false;

  // --- picture editor ---
  std::shared_ptr<platform::Container> _editor;
  std::shared_ptr<platform::Picture> _picture;
  std::shared_ptr<platform::Picture> _photoPicture;
  std::shared_ptr<UIButton> recalcButton;
  std::shared_ptr<platform::TextField> _threshold_tf;
  std::unique_ptr<Knob> _thresholdKnob;
  std::shared_ptr<platform::Container> _sizeHolder;
  std::unique_ptr<Knob> _sizeKnob;
  std::shared_ptr<UIButton> editorCancel;
  std::shared_ptr<UIButton> eraseButton;
  std::shared_ptr<UIButton> editorDone;
  std::shared_ptr<UIButton> undoButton;
  // The pixels before each of the newest strokes that erased something, oldest first.
  std::deque<PixelRecord> _strokes;
  std::shared_ptr<platform::Shape> _guide;
  std::shared_ptr<UIButton> smartCutButton;
  std::unique_ptr<SmartCutEditor> _smart;

  // --- "Removing Background" overlay ---
  std::shared_ptr<platform::Container> _overlay;

  platform::PixelBufferPtr _photo;
  platform::PixelBufferPtr _processed;
  BrushStroke _brush;
  int _threshold = kStartThreshold;
  bool eraserActiv_bool = false;
  // Pixels between the finger and the centre of the disc it erases.
  double _lift = 0;

  std::optional<ItemRecord> _recut;
  platform::PictureLoad _recutLoad;
  bool _savingRecut = false;

  platform::ListenerHandle _arrival;
  platform::CallId _pendingRecalc = 0;
};

}  // namespace kelmora
