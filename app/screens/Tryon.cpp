#include "app/screens/Tryon.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/EmptyState.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/PlainFileName.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/apputils/WornButton.h"
#include "app/art/Style.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/objects/Layer.h"
#include "app/objects/ProgressOverlay.h"
#include "app/objects/SelectionOutline.h"
#include "app/popup/DeleteLayerPopup.h"
#include "app/popup/DeletePopup.h"
#include "app/popup/ImageChoose.h"
#include "app/popup/SaveFavPopup.h"
#include "app/popup/WornPopup.h"
#include "app/screens/CanvasGestures.h"
#include "app/screens/DistortItem.h"
#include "app/screens/EraseItem.h"
#include "app/screens/MagicWand.h"
#include "app/screens/MainMenu.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/RotateItem.h"
#include "app/screens/SocialScreen.h"
#include "app/screens/Tools.h"
#include "platform/Log.h"
#include "platform/access/Access.h"
#include "platform/device/MallocArenas.h"
#include "platform/display/Resample.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

constexpr const char* kTitle = "Kelmora";
constexpr uint32_t kTitleColor = art::colour::kText;
// Reference pixels, multiplied by the screen factor.
constexpr double kTitleSize = 38;
constexpr double kQuarterTurn = 90;
constexpr double kOutlineWidth = 2;
constexpr const char* kEmptyCanvasText = "Tap the camera to add your photo.";

// The tools' tool-bar buttons.
constexpr const char* kResizeTool = "RESIZE_BUTTON";
constexpr const char* kDistortTool = "DISTORT_BUTTON";
constexpr const char* kRotateTool = "ROTATE_BUTTON";
constexpr const char* kEraseTool = "ERASE_BUTTON";
constexpr const char* kMagicTool = "MAGIC_BUTTON";

// A one-line label, centred in a box `width` wide and one line high.
std::shared_ptr<platform::TextField> centredLabel(const std::string& name, double width,
                                                  double size, uint32_t color) {
  const platform::TextFormat f = textFormat(size, color, platform::TextAlign::Center);
  std::shared_ptr<platform::TextField> tf = makeLabel(name, f);
  tf->setWidth(width);
  tf->setHeight(std::ceil(lineBoxHeight(f)));
  return tf;
}

}  // namespace

// --- construction -----------------------------------------------------------------------------

Tryon::Tryon(Main& main) : _main(main), _stage(main.appStage()) {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  _back = Assets::getTexture("BACK");
  _back->setName("tryonBack");
  _back->setWidth(viewW);
  _back->setHeight(viewH);
  addChild(_back);

  container_sp = std::make_shared<platform::Container>();
  container_sp->setName("canvas");
  userImage_sp = std::make_shared<platform::Container>();
  userImage_sp->setName("userImage");
  userImage_sp->setPosition(viewW / 2, viewH / 2);
  layers_sp = std::make_shared<platform::Container>();
  layers_sp->setName("layers");
  container_sp->addChild(userImage_sp);
  container_sp->addChild(layers_sp);
  addChild(container_sp);
  // Beside the canvas, not in it: the composite is drawn from the canvas alone.
  _outline = std::make_shared<SelectionOutline>([this] { return outlinedPicture(); },
                                                art::colour::kAccent, scaled(kOutlineWidth));
  _outline->setName("selectionOutline");
  addChild(_outline);
  // Heard after the touched layer's own listener: the layer is active by then.
  layers_sp->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                      [this](platform::TouchEvent&) { onCanvasDown(); });

  _arrival = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) { onTransComplete(e.prop); });
  _keys = _stage.addEventListener<platform::KeyboardEvent>(
      platform::KeyboardEvent::kKeyDown, [this](platform::KeyboardEvent& e) { onKey(e); });
  // A press that ends may have ended a drag: the outline comes back.
  _pressEnds = _stage.addEventListener<platform::TouchEvent>(
      platform::TouchEvent::kEnd, [this](platform::TouchEvent&) { _outline->refresh(); });
}

// The layers' loads and the drag go with their handles.
Tryon::~Tryon() {
  _gestures.reset();
  _photoLoad.cancel();
  _layerDrag.reset();
  for (const auto& layer : _layers) layer->remove();
  if (_trimCall) _stage.clock().cancel(_trimCall);
}

void Tryon::addTools(const std::shared_ptr<Tools>& toolBar) {
  tools = toolBar;
  buildHeader();
  buildFooter();
  const double viewW = Device::viewWidth();
  const double stripH = Device::viewHeight() - _headerHeight - _footerHeight;
  auto active = [this] { return getActivLayer(); };
  _resizeItem = std::make_shared<ResizeItem>(active, viewW, stripH);
  _resizeItem->setName("ResizeItem");
  _resizeItem->setY(_headerHeight);
  _rotateItem = std::make_shared<RotateItem>(active, viewW, stripH);
  _rotateItem->setName("RotateItem");
  _rotateItem->setY(_headerHeight);
  _eraseItems = std::make_shared<EraseItem>(viewW, stripH);
  _eraseItems->setName("EraseItem");
  _eraseItems->setY(_headerHeight);
  // Opening the eraser puts the piece upright again.
  _eraseItems->onOpen = [this] { _rotateItem->reset(); };
  _distortItem = std::make_shared<DistortItem>(viewW, Device::viewHeight());
  _distortItem->setName("DistortItem");
  // The distort overlay spans the whole view, so its help text starts below the header, where
  // the other panels' texts stand.
  if (const auto& help = _distortItem->help()) help->setY(help->y() + _headerHeight);
  _magicWand = std::make_shared<MagicWand>(_stage, viewW, stripH);
  _magicWand->setName("MagicWand");
  _magicWand->setY(_headerHeight);
  // The empty canvas's line and picture, in the middle of the strip between the bars.
  EmptyState empty =
      makeEmptyState("emptyCanvas", art::EmptyScene::Canvas, kEmptyCanvasText, viewW);
  _emptyCanvas = empty.holder;
  _emptyCanvas->setY(std::round(_headerHeight + (stripH - empty.height) / 2));
  addChildAt(_emptyCanvas, getChildIndex(_outline.get()) + 1);
  canvasChanged();
  for (const auto& panel : std::initializer_list<platform::DisplayObjectPtr>{
           _resizeItem, _rotateItem, _eraseItems, _distortItem, _magicWand})
    addChild(panel);
  // In the bar's order.
  _toolTable.add(kResizeTool, *_resizeItem);
  _toolTable.add(kDistortTool, *_distortItem);
  _toolTable.add(kRotateTool, *_rotateItem);
  _toolTable.add(kEraseTool, *_eraseItems);
  _toolTable.add(kMagicTool, *_magicWand);
  addGestures();
  if (tools) tools->useTable(_toolTable);
  if (tools) addChild(tools);
  addChild(_footer);
  addChild(_header);
  buildOverlay();
}

void Tryon::addGestures() {
  CanvasGestures::Hooks hooks;
  hooks.activeLayer = [this] { return activeLayer(); };
  // The canvas and the background round it; not the bars, the tool bar or a panel's handle.
  hooks.onCanvas = [this](const platform::DisplayObject& target) {
    if (&target == _back.get()) return true;
    for (const platform::DisplayObject* o = &target; o; o = o->parent())
      if (o == container_sp.get()) return true;
    return false;
  };
  hooks.accepting = [this] {
    return Navigator::activScreen() == ScreenIndex::Tryon && !_stage.topModal();
  };
  hooks.begin = [this] { endLayerDrag(); };
  hooks.changed = [this] { canvasChanged(); };
  _gestures = std::make_unique<CanvasGestures>(_stage, *this, _toolTable, *_resizeItem,
                                               *_rotateItem, std::move(hooks));
  _toolTable.add(CanvasGestures::kUndoId, *_gestures);
  // A press of a panel's handle makes the panel the undo target again.
  _resizeItem->onRecord = [this] { _toolTable.recordUndo(kResizeTool); };
  _rotateItem->onRecord = [this] { _toolTable.recordUndo(kRotateTool); };
}

std::shared_ptr<UIButton> Tryon::makeButton(const std::string& name, const std::string& picture) {
  auto button = std::make_shared<UIButton>(Assets::getTexture(picture + "_UP"),
                                           Assets::getTexture(picture + "_DOWN"));
  button->setName(name);
  return button;
}

void Tryon::buildHeader() {
  const double viewW = Device::viewWidth();
  _header = std::make_shared<platform::Container>();
  _header->setName("tryonHeader");
  auto bar = Assets::getTexture("TRYON_HEADER");
  bar->setName("tryonHeaderBack");
  _header->addChild(bar);
  _headerHeight = static_cast<int>(std::round(bar->height()));

  _itemTryonButton = makeButton("itemTryonButton", "ITEMTRYON_BUTTON");
  _itemTryonButton->access().description = "Back";
  _header->addChild(_itemTryonButton);
  _shareButton = makeButton("shareButton", "SOCIAL_BUTTON");
  _shareButton->access().description = "Share";
  _shareButton->setX(viewW - _shareButton->width());
  _header->addChild(_shareButton);
  _wornButton = makeWornButton();
  _wornButton->setX(_shareButton->x() - _wornButton->width());
  _header->addChild(_wornButton);

  _title = centredLabel("tryonTitle", scaled(304), scaled(kTitleSize), kTitleColor);
  _title->setText(kTitle);
  _title->setPosition(std::round((viewW - _title->boxWidth()) / 2),
                      std::round((_headerHeight - _title->boxHeight()) / 2));
  _header->addChild(_title);

  _itemTryonButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onItemTryonTap(); });
  _shareButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onShareTap(); });
  _wornButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) {
    const std::vector<std::string> pieces = piecesOnCanvas();
    if (pieces.empty()) {
      _main.model->tell(kNothingWorn);
      return;
    }
    _main.wornPopup->open(_main.model->today(), [this, pieces](const CalendarDate& date) {
      _main.model->markWorn(date, std::nullopt, pieces);
    });
  });
}

std::vector<std::string> Tryon::piecesOnCanvas() const {
  std::vector<std::string> ids;
  if (_layers.empty()) return ids;
  const std::optional<ItemRecords> pieces = _main.model->allItems();
  if (!pieces) return ids;
  for (const std::shared_ptr<Layer>& layer : _layers)
    for (const ItemRecord& piece : *pieces)
      if (!piece.image.empty() && piece.image == layer->image_str &&
          std::find(ids.begin(), ids.end(), piece.id) == ids.end())
        ids.push_back(piece.id);
  return ids;
}

void Tryon::buildFooter() {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  _footer = std::make_shared<platform::Container>();
  _footer->setName("tryonFooter");
  auto bar = Assets::getTexture("TRYON_FOOTER");
  bar->setName("tryonFooterBack");
  _footer->addChild(bar);
  _footerHeight = static_cast<int>(std::round(bar->height()));
  _footer->setY(viewH - _footerHeight);

  _camButton = makeButton("camButton", "CAM_BUTTON");
  _camButton->access().description = "Camera";
  _clearButton = makeButton("clearButton", "CLEAR_BUTTON");
  _clearButton->access().description = "Clear";
  _clearButton->setX(_camButton->width());
  _saveButton = makeButton("saveButton", "SAVE_BUTTON");
  _saveButton->access().description = "Save the outfit";
  _saveButton->setX(_clearButton->x() + _clearButton->width());
  _toolButton = makeButton("toolButton", "TOOL_BUTTON");
  _toolButton->access().description = "Tools";
  _toolButton->toggle = true;
  _toolButton->setX(viewW - _toolButton->width());
  for (const auto& b : {_camButton, _clearButton, _saveButton, _toolButton}) _footer->addChild(b);

  _camButton->on<TapEvent>(TapEvent::PRESS, [this](TapEvent&) { choosePhoto(); });
  _clearButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) {
    _main.deleteItem->showPopup(DeletePopup::kTryonCanvas, [this] { clearScreen(); });
  });
  _saveButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onSaveTap(); });
  _toolButton->on<TapEvent>(TapEvent::TAP, [this](TapEvent&) { onToolsButtonTap(); });
}

void Tryon::buildOverlay() {
  preloader_sp = std::make_shared<ProgressOverlay>("preload");
  addChild(preloader_sp);
}

// --- the overlay --------------------------------------------------------------------------------

void Tryon::saveProgress(int percent) {
  preloader_sp->showPercent(percent);
}

void Tryon::saveDone() {
  preloader_sp->hide();
  // An opened outfit's canvas is now the outfit it was saved as: replaced (same id, new
  // files) or saved as new; the next save offers to replace that one.
  if (_opened) _opened = _main.model->savedFavourite;
  _main.model->tell(savedText(_main.model->savedFavourite.name));
}

std::string Tryon::savedText(const std::string& name) {
  return "Saved as \u201C" + name + "\u201D";
}

void Tryon::saveFailed(const std::string& /*text*/) {
  preloader_sp->hide();
  // The popup comes back with the name typed, for another try.
  if (_main.saveFavPopup) _main.saveFavPopup->keepName(_main.model->savedFavourite.name);
}

bool Tryon::preloadShown() const {
  return preloader_sp->showing();
}

std::string Tryon::preloadText() const {
  return preloader_sp->percentText();
}

// --- header and footer ------------------------------------------------------------------------

void Tryon::onItemTryonTap() {
  _main.navigator->goBackScreen();
  _goBackPress = true;
  if (_toolButton->activState) {
    if (tools) tools->showTools(false);
    _toolButton->activState = false;
    deactivToolButton();
  }
}

void Tryon::onShareTap() {
  const platform::PixelBufferPtr composite = getTryonBitmapdata();
  if (!composite) {
    platform::log::line("Nothing on the try-on canvas to share.");
    _main.model->tell(kNothingToShare);
    return;
  }
  _main.model->getDressedImage = platform::Picture::create(composite, true);
  _main.socialPopup->showItem();
}

void Tryon::onToolsButtonTap() {
  if (!tools) return;
  if (_toolButton->activState) {
    tools->showTools(false);
    _toolButton->activState = false;
  } else {
    tools->showTools(true);
    _toolButton->activState = true;
  }
}

void Tryon::deactivToolButton() {
  _toolButton->deactivate();
}

// --- arrival ----------------------------------------------------------------------------------

void Tryon::onTransComplete(int screen) {
  if (_goBackPress) {
    // The end of this screen's own back navigation: swipes are recognised again.
    _stage.setInputMode(platform::InputMode::Gesture);
    _goBackPress = false;
    return;
  }
  if (screen != ScreenIndex::Tryon) return;
  const std::optional<ItemRecord>& item = _main.model->activItem;
  if (!item || item->image.empty()) return;
  addNewLayer(item->image, item->id);
  _main.mainMenu->deactivateItem();
  // The sheet clears the selection it made; one set by other means goes too, so that the
  // next arrival does not add the piece again.
  _main.model->activItem.reset();
}

// --- the photo --------------------------------------------------------------------------------

void Tryon::showMedia(const platform::PixelBufferPtr& bitmap) {
  _main.imageChoose->hidePopup();
  if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) {
    platform::log::line("The photo for the try-on canvas has no pixels.");
    return;
  }
  // A photo of the user's own replaces an opened outfit's that may still be loading.
  _photoLoad.cancel();
  _photoLoading = false;
  const double viewH = Device::viewHeight();
  const bool landscape = bitmap->width() > bitmap->height();
  const double scale = viewH / (landscape ? bitmap->width() : bitmap->height());
  // Kept at the size it is shown: a camera photo is many times the view's size.
  const int w = std::max(1, static_cast<int>(std::lround(bitmap->width() * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(bitmap->height() * scale)));
  // An opaque photo stays opaque: it is then drawn as a copy over which nothing below it (the
  // background) needs drawing.
  platform::PixelBufferPtr shown =
      platform::resampleArea(*bitmap, w, h, platform::ResampleKind::Opaque);
  if (!shown || shown->width() <= 0) {
    platform::log::line("The photo for the try-on canvas could not be scaled.");
    return;
  }
  placePhoto(std::move(shown), landscape ? kQuarterTurn : 0);
}

void Tryon::placePhoto(platform::PixelBufferPtr pixels, double rotation) {
  const double w = pixels->width(), h = pixels->height();
  auto photo = platform::Picture::create(std::move(pixels), true);
  photo->setName("userPhoto");
  photo->setPosition(-w / 2.0, -h / 2.0);
  userImage_sp->setRotation(rotation);
  userImage_sp->removeChildren();
  userImage_sp->addChild(photo);
  canvasChanged();
  // The decoded photo (its opener lets it go once this returns) and the previous one, with
  // the renderer's copies of it (dropped at the next frame's drawing), go back to the system
  // then: otherwise the allocator keeps their pages for a next picture.
  if (_trimCall) _stage.clock().cancel(_trimCall);
  _trimCall = _stage.clock().delayedCall(2 * platform::FrameClock::kFrameMs, [this] {
    _trimCall = 0;
    platform::returnFreedMemory();
  });
}

std::shared_ptr<platform::Picture> Tryon::userImage() const {
  if (userImage_sp->numChildren() == 0) return nullptr;
  return std::dynamic_pointer_cast<platform::Picture>(userImage_sp->getChildAt(0));
}

// --- layers -----------------------------------------------------------------------------------

void Tryon::addNewLayer(const std::string& image, const std::string& itemId) {
  if (!isPlainFileName(image)) {
    platform::log::line("A piece has no usable picture name: " + image);
    return;
  }
  const std::filesystem::path file =
      _main.environment().documentsDir / ".kelmora" / "items" / _main.userID / image;
  makeLayer(file, image, itemId, static_cast<int>(Layer::Source::Piece));
}

std::shared_ptr<Layer> Tryon::makeLayer(const std::filesystem::path& file, const std::string& image,
                                        const std::string& itemId, int source) {
  auto layer = std::make_shared<Layer>(
      _stage.clock(), file, image, Device::viewWidth() / 2.0, Device::viewHeight() / 2.0,
      [this](Layer& l, bool ok) { layerLoaded(l, ok); }, static_cast<Layer::Source>(source));
  layer->itemId = itemId;
  layer->setName("layer_" + std::to_string(_layers.size()));
  // A piece being dressed is named by the piece; one of an outfit by what it is.
  const std::optional<ItemRecord>& dressed = _main.model->activItem;
  layer->access().description =
      dressed && dressed->id == itemId && !dressed->name.empty() ? dressed->name : "Piece";
  Layer* raw = layer.get();
  layer->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                  [this, raw](platform::TouchEvent&) { onLayerDown(*raw); });
  // The keyboard stops on each piece; with one focused its keys move, scale and turn it.
  layer->access().role = platform::AccessRole::Image;
  layer->access().focusable = true;
  layer->access().keys = [this, raw](const platform::KeyboardEvent& e) {
    return onLayerKey(*raw, e);
  };
  // Layers frozen for the distort tool: the new one too.
  if (!_layersSelectable) layer->setChildrenTakeTouches(true);
  _layers.push_back(layer);
  layers_sp->addChild(layer);
  _activLayer = static_cast<int>(_layers.size()) - 1;
  layer->index = _activLayer;
  layer->level = layers_sp->getChildIndex(layer.get());
  canvasChanged();
  return layer;
}

void Tryon::layerLoaded(Layer& layer, bool ok) {
  const auto placing = std::find_if(_placing.begin(), _placing.end(),
                                    [&](const auto& p) { return p.first == &layer; });
  if (placing != _placing.end()) {
    if (ok && layer.bitmap()) {
      layer.bitmap()->setScaleX(placing->second.scaleX);
      layer.bitmap()->setScaleY(placing->second.scaleY);
      layer.centreBitmap();
    }
    _placing.erase(placing);
  }
  if (ok) {
    canvasChanged();
    return;
  }
  // A layer without its picture could never be seen nor touched: it leaves the list, and
  // the user hears why nothing came.
  _main.model->tell(Model::kPieceMissing);
  const auto it = std::find_if(_layers.begin(), _layers.end(),
                               [&](const auto& l) { return l.get() == &layer; });
  if (it == _layers.end()) return;
  const int position = static_cast<int>(it - _layers.begin());
  const bool wasActive = position == _activLayer;
  dropLayer(static_cast<size_t>(position));
  if (wasActive || _activLayer >= static_cast<int>(_layers.size()))
    _activLayer = static_cast<int>(_layers.size()) - 1;
  else if (_activLayer > position)
    --_activLayer;
  canvasChanged();
}

void Tryon::onLayerDown(Layer& layer) {
  if (!_layersSelectable) return;
  _activLayer = layer.index;
  canvasChanged();
}

bool Tryon::onLayerKey(Layer& layer, const platform::KeyboardEvent& e) {
  if (!_layersSelectable || !_gestures || Navigator::activScreen() != ScreenIndex::Tryon ||
      _stage.topModal())
    return false;
  // The piece a key changes becomes the active one, as a touch on it makes it.
  const int before = _activLayer;
  _activLayer = layer.index;
  if (_gestures->key(layer, e)) return true;
  _activLayer = before;
  return false;
}

void Tryon::onCanvasDown() {
  // A gesture's new finger does not drag: the gesture has the layer.
  if (!draggingEnabled || (_gestures && _gestures->active())) return;
  Layer* layer = getActivLayer();
  if (!layer) return;
  endLayerDrag();
  // The layer moves at full quality: the renderer keeps each piece's turned copy, and a piece
  // moved by whole pixels is drawn from the same copy, so a frame of the drag costs what
  // compositing the pieces' copies over the photo costs.
  platform::PointerCaptureHandlers handlers;
  handlers.release = [this](const platform::TouchEvent&) { endLayerDrag(); };
  handlers.lost = [this] { endLayerDrag(); };
  _layerDrag = _stage.capturePointer(*layers_sp, std::move(handlers));
  if (!_layerDrag) return;
  _dragged = std::static_pointer_cast<Layer>(layer->shared_from_this());
  layer->startDrag();
  canvasChanged();
}

void Tryon::endLayerDrag() {
  _layerDrag.reset();
  if (const auto layer = _dragged.lock()) layer->stopDrag();
  _dragged.reset();
  canvasChanged();
}

void Tryon::renumberLevels() {
  for (const auto& layer : _layers) layer->level = layers_sp->getChildIndex(layer.get());
}

void Tryon::restack(Layer& layer, int level) {
  layers_sp->setChildIndex(&layer, level);
  renumberLevels();
}

void Tryon::levelUp() {
  Layer* layer = getActivLayer();
  if (!layer) return;
  restack(*layer, std::min(layer->level + 1, static_cast<int>(_layers.size()) - 1));
}

void Tryon::levelDown() {
  Layer* layer = getActivLayer();
  if (!layer) return;
  restack(*layer, std::max(layer->level - 1, 0));
}

void Tryon::dropLayer(size_t position) {
  if (position >= _layers.size()) return;
  if (_dragged.lock() == _layers[position]) endLayerDrag();
  std::erase_if(_placing, [&](const auto& p) { return p.first == _layers[position].get(); });
  _layers[position]->remove();
  _layers.erase(_layers.begin() + static_cast<std::ptrdiff_t>(position));
  for (size_t i = position; i < _layers.size(); ++i) _layers[i]->index = static_cast<int>(i);
  renumberLevels();
  canvasChanged();
}

void Tryon::closeOpenTool() {
  _toolTable.closeLayerTool();
}

void Tryon::choosePhoto() {
  _main.imageChoose->showPopup(ImageChoose::kTryonPhoto,
                               [this](const platform::PixelBufferPtr& b) { showMedia(b); });
}

void Tryon::confirmRemoveItem() {
  _main.deleteLayer->showPopup([this] { removeItem(); });
}

void Tryon::removeItem() {
  if (_layers.empty() || !getActivLayer()) return;
  closeOpenTool();
  dropLayer(static_cast<size_t>(_activLayer));
  _activLayer = static_cast<int>(_layers.size()) - 1;
  canvasChanged();
}

void Tryon::clearScreen() {
  _photoLoad.cancel();
  _photoLoading = false;
  _placing.clear();
  // A cleared canvas is a new outfit.
  _opened.reset();
  if (tools) tools->dactivButtons();
  closeOpenTool();
  endLayerDrag();
  for (const auto& layer : _layers) layer->remove();
  _layers.clear();
  userImage_sp->removeChildren();
  _activLayer = -1;
  canvasChanged();
}

void Tryon::endLogin() {
  clearScreen();
  _toolTable.forgetAll();
  // The tool bar left slid in goes out again, its button up.
  if (tools && _toolButton->activState) {
    onToolsButtonTap();
    deactivToolButton();
  }
  favorite_bool = false;
  _main.model->activItem.reset();
}

Layer* Tryon::getActivLayer() const {
  if (_activLayer < 0 || _activLayer >= static_cast<int>(_layers.size())) return nullptr;
  return _layers[static_cast<size_t>(_activLayer)].get();
}

platform::Container* Tryon::getActivImage() const {
  Layer* layer = getActivLayer();
  return layer ? layer->image().get() : nullptr;
}

void Tryon::resizeActivItem(double x, double y) {
  if (Layer* layer = getActivLayer()) ResizeItem::resizeLayer(*layer, x, y);
}

void Tryon::rotateActivItem(double angle) {
  if (Layer* layer = getActivLayer()) RotateItem::turnLayer(*layer, angle);
}

const platform::DisplayObject* Tryon::outlinedPicture() const {
  // Nothing is outlined while a press drags a layer, a brush or a control.
  if (_layerDrag.active() || _stage.pointerCaptured() || (_gestures && _gestures->active()))
    return nullptr;
  const Layer* layer = getActivLayer();
  if (!layer || layer->loading() || !layer->bitmap() || !layer->bitmap()->buffer()) return nullptr;
  return layer->bitmap().get();
}

void Tryon::canvasChanged() {
  if (_outline) _outline->refresh();
  if (_emptyCanvas) _emptyCanvas->setVisible(_layers.empty() && !userImage());
}

// --- the tools' canvas ------------------------------------------------------------------------

std::shared_ptr<Layer> Tryon::activeLayer() const {
  if (_activLayer < 0 || _activLayer >= static_cast<int>(_layers.size())) return nullptr;
  return _layers[static_cast<size_t>(_activLayer)];
}

void Tryon::holdLayers(TryonTool::Hold hold, Layer& layer) {
  if (hold == TryonTool::Hold::None) return;
  endLayerDrag();
  if (hold == TryonTool::Hold::All) {
    for (const auto& l : _layers) l->setChildrenTakeTouches(true);
    _layersSelectable = false;
  } else {
    layer.setChildrenTakeTouches(true);
  }
  enableDragging(false);
}

void Tryon::releaseLayers(TryonTool::Hold hold, Layer* layer) {
  if (hold == TryonTool::Hold::None) return;
  if (hold == TryonTool::Hold::All) {
    endLayerDrag();
    for (const auto& l : _layers) l->setChildrenTakeTouches(false);
    _layersSelectable = true;
  } else if (layer) {
    layer->setChildrenTakeTouches(false);
  }
  enableDragging(true);
}

// --- the composite ----------------------------------------------------------------------------

platform::PixelBufferPtr Tryon::getTryonBitmapdata() const {
  if (container_sp->localBounds().isEmpty()) return nullptr;
  const int w = Device::viewWidth();
  const int h = Device::viewHeight() - _headerHeight - _footerHeight;
  if (w <= 0 || h <= 0) return nullptr;
  auto composite = platform::PixelBuffer::create(w, h, false, 0xFFFFFFFF);
  platform::Matrix m = container_sp->transform();
  m.translate(0, -_headerHeight);
  // The canvas lands on the composite as on the screen, one header higher: the turned and
  // scaled pieces are drawn from the copies the screen's frames keep (and would make).
  const std::shared_ptr<platform::PictureCache> copies = _stage.pictureCopies().lock();
  composite->draw(*container_sp, m, nullptr, platform::Rect{0, 0, double(w), double(h)}, true,
                  copies.get());
  return composite;
}

void Tryon::saveComposition(const std::string& name, bool replace) {
  FavoriteRecord favorite;
  favorite.name = name;
  favorite.item = favorite_bool;
  const platform::PixelBufferPtr composite = getTryonBitmapdata();
  if (!composite) {
    platform::log::line("Nothing on the try-on canvas to save.");
    _main.model->tell(kNothingToSave);
    return;
  }
  _main.model->saveOutfit(favorite, composite, recipeDraft(), *this,
                          replace ? _opened : std::nullopt);
}

void Tryon::onSaveTap() {
  // An opened outfit deleted since is gone: the canvas is a new outfit.
  const std::optional<FavoriteRecords>& favorites = _main.model->favorites_arr;
  if (_opened &&
      (!favorites || std::none_of(favorites->begin(), favorites->end(),
                                  [this](const FavoriteRecord& f) { return f.id == _opened->id; })))
    _opened.reset();
  if (!_opened) {
    _main.saveFavPopup->showItem([this](const std::string& name) { saveComposition(name); });
    return;
  }
  _main.saveFavPopup->showOpened(
      _opened->name, _opened->id,
      [this](const std::string& name) { saveComposition(name, /*replace=*/true); },
      [this](const std::string& name) { saveComposition(name); });
}

RecipeDraft Tryon::recipeDraft() const {
  RecipeDraft draft;
  if (const auto photo = userImage()) {
    draft.photo = photo->buffer();
    draft.photoRotation = userImage_sp->rotation();
  }
  // Bottom up, as the canvas stacks them; a layer whose picture never came is not there.
  for (int i = 0; i < layers_sp->numChildren(); ++i) {
    const auto layer = std::dynamic_pointer_cast<Layer>(layers_sp->getChildAt(i));
    if (!layer || layer->loading() || !layer->bitmap() || !layer->bitmap()->buffer()) continue;
    RecipeDraft::Layer l;
    l.itemId = layer->itemId;
    l.place = {layer->x(),
               layer->y(),
               layer->bitmap()->scaleX(),
               layer->bitmap()->scaleY(),
               layer->image()->rotation(),
               layer->image()->alpha()};
    // The encoder copies the pixels when it starts; until then the canvas may change them.
    if (layer->edited()) l.edited = layer->bitmap()->buffer()->clone();
    draft.layers.push_back(std::move(l));
  }
  return draft;
}

std::string Tryon::leftOutText(int count) {
  if (count == 1) return "A deleted piece is left out of this outfit.";
  return std::to_string(count) + " deleted pieces are left out of this outfit.";
}

void Tryon::openOutfit(const FavoriteRecord& favorite, const OutfitRecipe& recipe, bool asNew) {
  endLogin();
  if (!asNew) _opened = favorite;
  if (!recipe.photo.empty()) {
    _photoLoading = true;
    const double rotation = recipe.photoRotation;
    _photoLoad = platform::loadPictureAsync(
        _stage.clock(), _main.model->recipeFile(recipe.folder, recipe.photo),
        [this, rotation](platform::DecodedImage image) { photoLoaded(std::move(image), rotation); },
        platform::PictureOrientation::Upright, 0, platform::OverLimit::Refuse);
  }
  int leftOut = 0;
  for (const RecipeLayer& l : recipe.layers) {
    std::shared_ptr<Layer> layer;
    if (!l.picture.empty())
      layer = makeLayer(_main.model->recipeFile(recipe.folder, l.picture), l.picture, l.itemId,
                        static_cast<int>(Layer::Source::Kept));
    else if (!l.pieceImage.empty())
      layer = makeLayer(_main.model->itemFile(l.pieceImage), l.pieceImage, l.itemId,
                        static_cast<int>(Layer::Source::Piece));
    if (!layer) {
      ++leftOut;
      continue;
    }
    layer->setPosition(l.place.x, l.place.y);
    layer->image()->setRotation(l.place.rotation);
    layer->image()->setAlpha(l.place.alpha);
    _placing.emplace_back(layer.get(), l.place);
  }
  if (leftOut > 0) _main.model->tell(leftOutText(leftOut));
  canvasChanged();
}

void Tryon::photoLoaded(platform::DecodedImage image, double rotation) {
  _photoLoading = false;
  _photoLoad = {};
  if (!image.ok()) {
    platform::log::line("The outfit's photo could not be loaded: " + image.error);
    _main.model->tell(Model::kPictureUnreadable);
    return;
  }
  placePhoto(std::move(image.pixels), rotation);
}

bool Tryon::loading() const {
  return _photoLoading ||
         std::any_of(_layers.begin(), _layers.end(), [](const auto& l) { return l->loading(); });
}

// --- keys -------------------------------------------------------------------------------------

void Tryon::onKey(platform::KeyboardEvent& e) {
  // An open popup has the keys to itself: the stage hands them here only while none is.
  if (e.isDefaultPrevented() || Navigator::activScreen() != ScreenIndex::Tryon) return;
  if (e.key == platform::Key::Z && e.mods.ctrl) {
    e.preventDefault();
    if (tools) tools->undoActions();
  } else if (e.key == platform::Key::Delete && getActivLayer()) {
    e.preventDefault();
    confirmRemoveItem();
  } else if (e.key == platform::Key::Escape) {
    if (tools && tools->closeActiveTool()) {
      e.preventDefault();
    } else if (_toolButton->activState) {
      e.preventDefault();
      onToolsButtonTap();
      deactivToolButton();
    }
  }
}

}  // namespace kelmora
