/*
 * Bends the active piece over a mesh shaped by four corner controls, then writes the result back
 * into the layer. openOn takes hold of the layer's picture and frame, hides the frame and builds
 * the mesh and controls. From then on each change event from a control runs update, which
 * recomputes and redraws the mesh, and a control calls setUndo through the callback it was built
 * with. close bakes the last drawing into new pixels and lets go of the layer. visible() doubles
 * as the open flag.
 */
#include "app/screens/DistortItem.h"

#include <utility>

#include "app/apputils/Device.h"
#include "app/apputils/ToolHelp.h"
#include "app/objects/ControlePoint.h"
#include "app/objects/Layer.h"

namespace kelmora {

namespace {
constexpr const char* kHelp = "Move handles with finger to distort the item.";
constexpr double kHelpDelaySeconds = 5;
// The mesh's rectangle lies this many whole pixels left of and above the piece's.
constexpr double kPlacementShift = 1;
}  // namespace

DistortItem::DistortItem(double appWidth, double /*appHeight*/) {
  setVisible(false);
  help_tf = makeToolHelp("distortHelp", kHelp, appWidth);
  addChild(help_tf);
}

DistortItem::~DistortItem() {
  if (_helpFade) _helpFade->kill();
  removeControls();
}

// Every refusal comes before the first change, so a false return leaves both the tool and the
// layer as they were.
bool DistortItem::openOn(const std::shared_ptr<Layer>& imageHolder) {
  if (!imageHolder || visible()) return false;
  const std::shared_ptr<platform::Picture>& picture = imageHolder->bitmap();
  const std::shared_ptr<platform::Container>& activImage = imageHolder->image();
  if (!picture || !picture->buffer() || !activImage) return false;
  if (platform::Stage* s = stage())
    _helpFade = fadeToolHelpOnce(*s, help_tf, kHelpDelaySeconds, _helpFade);
  setVisible(true);
  _undoValue.clear();
  contHolder = imageHolder;
  activImage_sp = activImage;
  bitmap0 = picture;
  bitmap = platform::Picture::create(picture->buffer(), true);
  bitmap->setScaleX(picture->scaleX());
  bitmap->setScaleY(picture->scaleY());
  activImage_sp->setVisible(false);
  const double w = bitmap->width(), h = bitmap->height();
  // A layer's position counts from the middle of the view, the mesh's from its top-left corner. In
  // a view 600 wide, a piece at x 0 shown 200 wide starts at 0 + 300 - 100 - 1 = 199.
  bitmap->setPosition(imageHolder->x() + Device::viewWidth() / 2.0 - w / 2 - kPlacementShift,
                      imageHolder->y() + Device::viewHeight() / 2.0 - h / 2 - kPlacementShift);
  envelopeDistord();
  // Must follow envelopeDistord, because setUndo records nothing until cpTL exists. This first
  // record holds the undistorted rectangle.
  setUndo();
  return true;
}

void DistortItem::envelopeDistord() {
  holder = platform::Shape::create();
  holder->setName("distortMesh");
  controlesHolder = platform::Shape::create();
  controlesHolder->setName("controlesHolder");
  controlesHolder->setTakesTouches(false);
  addChildAt(holder, 0);
  addChildAt(controlesHolder, 1);
  indices = EnvelopeMesh::triangles();
  _uv = EnvelopeMesh::uv();

  const platform::Rect r{bitmap->x(), bitmap->y(), bitmap->width(), bitmap->height()};
  const Record start = EnvelopeMesh::rectangle(r);
  const char* names[4] = {"cpTL", "cpTR", "cpBL", "cpBR"};
  std::shared_ptr<ControlePoint>* slots[4] = {&cpTL, &cpTR, &cpBL, &cpBR};
  // The index ties name, slot, start corner and listener together; control(i) must return the same
  // corner, since controls() and undo() go through it.
  for (int i = 0; i < 4; ++i) {
    auto cp = std::make_shared<ControlePoint>([this] { setUndo(); });
    cp->setName(names[i]);
    cp->setCorner(start[static_cast<size_t>(i)]);
    cp->draw();
    addChild(cp);
    _changes[i] = cp->addEventListener<platform::Event>(ControlePoint::kChange,
                                                        [this](platform::Event&) { update(); });
    *slots[i] = std::move(cp);
  }
  update();
}

ControlePoint* DistortItem::control(int corner) const {
  switch (corner) {
    case EnvelopeMesh::TL:
      return cpTL.get();
    case EnvelopeMesh::TR:
      return cpTR.get();
    case EnvelopeMesh::BL:
      return cpBL.get();
    case EnvelopeMesh::BR:
      return cpBR.get();
    default:
      return nullptr;
  }
}

DistortItem::Record DistortItem::controls() const {
  Record r{};
  for (int i = 0; i < 4; ++i)
    if (const ControlePoint* cp = control(i)) r[static_cast<size_t>(i)] = cp->corner();
  return r;
}

void DistortItem::update() {
  // cpTL stands for all four controls, which are made and removed together.
  if (!holder || !bitmap0 || !cpTL) return;
  _mesh.update(controls());
  platform::Graphics& g = holder->graphics();
  g.clear();
  g.beginBitmapFill(bitmap0->buffer(), std::nullopt, false, true);
  // Without culling, triangles that turn over when corners are dragged across each other are still
  // drawn.
  g.drawTriangles(_mesh.vertices, indices, _uv, platform::TriangleCulling::None);
  g.endFill();
}

void DistortItem::setUndo() {
  if (!cpTL) return;
  // With five records held, a sixth push drops the oldest from the front.
  _undoValue.push_back(controls());
  while (_undoValue.size() > kMaxUndo) _undoValue.pop_front();
}

void DistortItem::forgetUndo() {
  _undoValue.clear();
}

// The corners being left are not recorded, so an undo cannot itself be undone. Once the stack is
// empty, calls do nothing until setUndo adds a record.
void DistortItem::undo() {
  if (!visible() || _undoValue.empty() || !cpTL) return;
  const Record r = _undoValue.back();
  for (int i = 0; i < 4; ++i) control(i)->setCorner(r[static_cast<size_t>(i)]);
  update();
  for (int i = 0; i < 4; ++i) control(i)->draw();
  _undoValue.pop_back();
}

void DistortItem::removeControls() {
  for (auto& change : _changes) change.reset();
  for (auto* cp : {&cpTL, &cpTR, &cpBL, &cpBR}) {
    if (*cp) (*cp)->remove();
    cp->reset();
  }
}

void DistortItem::close() {
  if (!visible()) return;
  setVisible(false);
  if (activImage_sp) activImage_sp->setVisible(true);
  removeControls();
  indices.clear();
  _uv.clear();
  _mesh = EnvelopeMesh{};

  // The mesh as drawn on the view, cut down to what is not black: the layer's new pixels.
  if (holder && bitmap0) {
    // The mesh is in view coordinates, so drawing it untransformed into a view-sized buffer keeps
    // each pixel where it was shown; whatever lies beyond the view's edges is not kept.
    auto view = platform::PixelBuffer::create(Device::viewWidth(), Device::viewHeight(), true, 0);
    view->draw(*holder, platform::Matrix{}, nullptr, std::nullopt, true);
    bitmap0->setBuffer(Layer::getBitmapCroppedOutWhitespace(view));
    // The baked pixels already have the shown size. Keeping a scale of 0.5 here would halve the
    // piece a second time.
    bitmap0->setScaleX(1);
    bitmap0->setScaleY(1);
    if (const auto layer = contHolder.lock()) layer->centreBitmap();
  }
  _undoValue.clear();
  for (auto* drawing : {&holder, &controlesHolder}) {
    if (!*drawing) continue;
    (*drawing)->graphics().clear();
    removeChild(drawing->get());
    drawing->reset();
  }
  bitmap.reset();
  bitmap0.reset();
  activImage_sp.reset();
  contHolder.reset();
}

}  // namespace kelmora
