#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/OutfitRecipe.h"
#include "app/model/Records.h"
#include "app/model/SaveOutcome.h"
#include "app/screens/ToolTable.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/PixelBuffer.h"
#include "platform/display/Stage.h"
#include "platform/events/EventDispatcher.h"
#include "platform/events/InputEvents.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

class Main;
class CanvasGestures;
class Layer;
class Tools;
class UIButton;
class ResizeItem;
class RotateItem;
class EraseItem;
class DistortItem;
class MagicWand;
class ProgressOverlay;
class SelectionOutline;

// The try-on workspace (screen 2): the canvas with the user's photo at the bottom and the
// pieces laid over it as layers, a header (back, title, share), a footer (photo, clear,
// save, tools), the tool panels, the tool bar and the progress overlay of a favourite's save.
//
// Stacking, bottom to top: background, canvas (photo, then layers), resize, rotate, the
// other tool panels, tool bar, footer, header, progress overlay.
//
// Layers. `_layers` holds them in the order they were added; a layer's `index` is its place
// there and its `level` its place among the canvas's children (0 the bottom). Both are kept
// equal to the real places through every addition, raise, lowering and removal. Whenever
// the list is not empty `_activLayer` names one of its layers, -1 otherwise.
//
// Arrival: when the navigator reaches this screen with a piece selected on the items sheet
// (Model.activItem), the piece becomes a new, active layer and the selection is cleared. The
// screen's own back navigation ends with a notice that carries this screen's index too;
// `_goBackPress` keeps it from adding a layer.
//
// A touch-down on a layer (the topmost whose picture rectangle, as turned and scaled, holds
// the point) makes it active, and while dragging is enabled the layer follows the pointer
// until the press ends, wherever that is.
//
// Left open by the design and decided here: the share button with nothing on the canvas
// logs one line and opens nothing; a piece whose file cannot be read logs one line and its
// layer leaves the list (it would be an invisible layer nobody can touch); a piece with no
// coloured pixel becomes one transparent pixel that can still be selected and removed.
//
// Tools. The resize, rotate, eraser, magic wand and distort panels are built here and kept in
// one ToolTable that the tool bar reads too. The workspace is the table's canvas: a tool
// opens on the active layer, and the layers are held as the tool asks while it is open (the
// eraser and the wand stop their layer's drag; distort freezes every layer). Removing a
// layer or clearing the canvas closes an open tool that holds layers.
//
// Marks on the canvas, never part of it (the composite leaves them out): the active layer
// carries a thin outline of its turned rectangle while no press is dragging anything, and an
// empty canvas (no photo, no layer) shows a line and a picture saying what to do.
//
// Gestures: two fingers on the canvas, the wheel and a trackpad's pinch move, scale and turn
// the active layer (CanvasGestures, built with the tools; its undo record is in the table).
//
// Keys (desktop habits on top of touch), heard while no popup is open: Ctrl+Z is the tool
// bar's undo, Delete opens the delete-layer popup when a layer is active, Escape closes the
// open tool panel.
class Tryon : public platform::Container, public SaveOutcome, private ToolTable::Canvas {
 public:
  // The notices of the canvas.
  static constexpr const char* kNothingToSave = "Nothing to save yet: add a photo or a piece.";
  static constexpr const char* kNothingToShare = "Nothing to share yet: add a photo or a piece.";
  static constexpr const char* kNothingWorn = "Nothing to record yet: put a piece on the canvas.";
  // The user's pieces on the canvas, by ItemId, each once (layers know their piece by its
  // picture's file name, which is the piece's own).
  std::vector<std::string> piecesOnCanvas() const;
  // "Saved as “NAME”", once an outfit is saved.
  static std::string savedText(const std::string& name);

  explicit Tryon(Main& main);
  ~Tryon() override;

  // Keeps the tool bar and builds the header, the footer, the tool panels and the overlay.
  void addTools(const std::shared_ptr<Tools>& tools);

  // The photo of the user to dress, from the picture popup. A picture wider than high is
  // turned by 90 degrees; the long side spans the view's height. The photo is kept at the
  // size it is shown.
  void showMedia(const platform::PixelBufferPtr& bitmap);
  // The camera button: opens the picture popup, whose picture goes to showMedia.
  void choosePhoto();
  // Removes the photo and every layer (the delete popup's canvas mode).
  void clearScreen();
  // The login this canvas belonged to has ended: the photo, the layers, the piece waiting to
  // be tried on, the open tool and every tool's undo record go, so that the next user starts
  // on an empty canvas.
  void endLogin();
  // Removes the active layer (the delete-layer popup).
  void removeItem();
  // Opens the delete-layer popup, whose "Delete" removes the active layer (removeItem).
  void confirmRemoveItem();
  // Restack the active layer one place up or down.
  void levelUp();
  void levelDown();
  // A new active layer for the picture file `image` of the current user's items folder, the
  // piece `itemId`'s.
  void addNewLayer(const std::string& image, const std::string& itemId = {});

  // --- outfits opened again ---
  // "N deleted pieces are left out of this outfit." (one notice for an opened outfit).
  static std::string leftOutText(int count);
  // Puts a saved outfit back on the canvas in place of what is there: the recipe's photo as it
  // was turned, and its layers from the bottom up at their places, scales, rotations and
  // opacities, each an ordinary layer (selectable, every tool and undo work on it). A layer
  // whose piece was deleted opens from its kept picture when the recipe has one; one without
  // is left out, and one notice says how many were. `asNew`: the canvas is a new outfit
  // (Duplicate); otherwise saving it asks whether to replace `favorite` or save a new one.
  void openOutfit(const FavoriteRecord& favorite, const OutfitRecipe& recipe, bool asNew);
  // The favourite this canvas was opened from (Edit), and after a save from it the one it was
  // saved as (replaced, or saved as new); nothing for a new outfit, a duplicate or a cleared
  // canvas.
  const std::optional<FavoriteRecord>& openedOutfit() const { return _opened; }
  // Whether the photo or a layer is still loading.
  bool loading() const;
  // The recipe of what the canvas shows: the photo and its rotation, and the layers in
  // stacking order, each with its piece, place and, when its pixels were edited, a copy of
  // its picture.
  RecipeDraft recipeDraft() const;

  // An outfit's save, which this screen asks for: its progress overlay shows the progress
  // and hides at the end; after a failure the save popup comes back with the name typed.
  void saveProgress(int percent) override;
  void saveDone() override;
  void saveFailed(const std::string& text) override;
  // The overlay's state.
  bool preloadShown() const;
  std::string preloadText() const;

  // The footer's tools button: slides the tool bar in or out.
  void onToolsButtonTap();
  // The footer's tools button shows its up look.
  void deactivToolButton();

  Layer* getActivLayer() const;
  platform::Container* getActivImage() const;
  // Ratios of the resize tool: the active picture's scale becomes (1 - x, 1 - y), centred.
  void resizeActivItem(double x, double y);
  // The rotate slider's ratio: the active frame turns by 360 x angle degrees.
  void rotateActivItem(double angle);

  // The try-on tools, keyed by their tool-bar button's id (empty until addTools).
  ToolTable& toolTable() { return _toolTable; }
  const ToolTable& toolTable() const { return _toolTable; }
  void enableDragging(bool activ) { draggingEnabled = activ; }

  // The canvas drawn into an opaque white picture of the view's width and the height
  // between header and footer; null when neither a photo nor a loaded layer is on it.
  platform::PixelBufferPtr getTryonBitmapdata() const;
  // Builds the composite and the recipe and hands them to Model.saveOutfit under `name`; with
  // `replace`, as the opened outfit's replacement.
  void saveComposition(const std::string& name, bool replace = false);

  const std::vector<std::shared_ptr<Layer>>& layers() const { return _layers; }
  int activLayer() const { return _activLayer; }
  const std::shared_ptr<platform::Container>& canvas() const { return container_sp; }
  const std::shared_ptr<platform::Container>& layersHolder() const { return layers_sp; }
  // The photo on the canvas, or null.
  std::shared_ptr<platform::Picture> userImage() const;
  int headerHeight() const { return _headerHeight; }
  int footerHeight() const { return _footerHeight; }
  UIButton& toolButton() const { return *_toolButton; }
  bool layerDragging() const { return _layerDrag.active(); }
  // The canvas's gestures (null until addTools).
  CanvasGestures* gestures() const { return _gestures.get(); }
  // The outline of the active layer, above the canvas; empty corners while none is drawn.
  const std::shared_ptr<SelectionOutline>& selectionOutline() const { return _outline; }
  // The empty canvas's line and picture, shown while neither a photo nor a layer is there.
  const std::shared_ptr<platform::Container>& emptyCanvas() const { return _emptyCanvas; }

  bool draggingEnabled = true;
  bool favorite_bool = false;
  std::shared_ptr<Tools> tools;
  std::shared_ptr<ResizeItem> _resizeItem;
  std::shared_ptr<RotateItem> _rotateItem;
  std::shared_ptr<EraseItem> _eraseItems;
  std::shared_ptr<DistortItem> _distortItem;
  std::shared_ptr<MagicWand> _magicWand;

 private:
  void buildHeader();
  void buildFooter();
  void buildOverlay();
  void addGestures();
  std::shared_ptr<UIButton> makeButton(const std::string& name, const std::string& picture);
  void onTransComplete(int screen);
  void onItemTryonTap();
  void onShareTap();
  void onLayerDown(Layer& layer);
  bool onLayerKey(Layer& layer, const platform::KeyboardEvent& e);
  void onCanvasDown();
  void endLayerDrag();
  // Takes the layer at `position` of the list off the canvas and renumbers the others.
  void dropLayer(size_t position);
  void layerLoaded(Layer& layer, bool ok);
  // A new active layer of the picture `file` (`source`: a Layer::Source), the piece `itemId`'s.
  std::shared_ptr<Layer> makeLayer(const std::filesystem::path& file, const std::string& image,
                                   const std::string& itemId, int source);
  void onSaveTap();
  void photoLoaded(platform::DecodedImage image, double rotation);
  // Shows `pixels` as the photo, turned by `rotation` degrees.
  void placePhoto(platform::PixelBufferPtr pixels, double rotation);
  // Puts `layer` at child place `level` of the canvas and renumbers every level.
  void restack(Layer& layer, int level);
  void renumberLevels();
  void closeOpenTool();
  // The outline's piece: the active layer's picture while no press drags anything.
  const platform::DisplayObject* outlinedPicture() const;
  // After anything that changes what the canvas holds or which layer is active.
  void canvasChanged();
  void onKey(platform::KeyboardEvent& e);
  // ToolTable::Canvas.
  std::shared_ptr<Layer> activeLayer() const override;
  void holdLayers(TryonTool::Hold hold, Layer& layer) override;
  void releaseLayers(TryonTool::Hold hold, Layer* layer) override;

  Main& _main;
  platform::Stage& _stage;
  // The return of a let-go photo's memory, a little after the canvas took a new one.
  platform::CallId _trimCall = 0;
  std::vector<std::shared_ptr<Layer>> _layers;
  int _activLayer = -1;
  bool _goBackPress = false;
  // Whether a touch-down on a layer selects it (not while the distort tool freezes them).
  bool _layersSelectable = true;
  int _headerHeight = 0;
  int _footerHeight = 0;

  std::shared_ptr<platform::Picture> _back;
  std::shared_ptr<platform::Container> container_sp;
  std::shared_ptr<platform::Container> userImage_sp;
  std::shared_ptr<platform::Container> layers_sp;
  std::shared_ptr<platform::Container> _header;
  std::shared_ptr<platform::Container> _footer;
  std::shared_ptr<UIButton> _itemTryonButton;
  std::shared_ptr<UIButton> _shareButton;
  std::shared_ptr<UIButton> _wornButton;
  std::shared_ptr<UIButton> _camButton;
  std::shared_ptr<UIButton> _clearButton;
  std::shared_ptr<UIButton> _saveButton;
  std::shared_ptr<UIButton> _toolButton;
  std::shared_ptr<platform::TextField> _title;
  std::shared_ptr<ProgressOverlay> preloader_sp;
  std::shared_ptr<SelectionOutline> _outline;
  std::shared_ptr<platform::Container> _emptyCanvas;

  ToolTable _toolTable{*this};
  platform::ListenerHandle _arrival;
  platform::ListenerHandle _keys;
  platform::ListenerHandle _pressEnds;
  platform::PointerCapture _layerDrag;
  // The layer being dragged, while a drag lasts.
  std::weak_ptr<Layer> _dragged;
  std::unique_ptr<CanvasGestures> _gestures;
  std::optional<FavoriteRecord> _opened;
  // An opened outfit's photo, while it loads.
  platform::PictureLoad _photoLoad;
  bool _photoLoading = false;
  // The scales of opened layers whose pictures are still loading.
  std::vector<std::pair<const Layer*, LayerPlace>> _placing;
};

}  // namespace kelmora
