#include "app/screens/Tools.h"

#include <cmath>
#include <string_view>

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/objects/Layer.h"
#include "app/popup/DeleteLayerPopup.h"
#include "app/screens/DistortItem.h"
#include "app/screens/EraseItem.h"
#include "app/screens/MagicWand.h"
#include "app/screens/ResizeItem.h"
#include "app/screens/RotateItem.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {

constexpr std::string_view kUndo = "UNDO_BUTTON";
constexpr std::string_view kResize = "RESIZE_BUTTON";
constexpr std::string_view kDistort = "DISTORT_BUTTON";
constexpr std::string_view kRotate = "ROTATE_BUTTON";
constexpr std::string_view kUp = "UP_BUTTON";
constexpr std::string_view kDown = "DOWN_BUTTON";
constexpr std::string_view kErase = "ERASE_BUTTON";
constexpr std::string_view kMagic = "MAGIC_BUTTON";
constexpr std::string_view kTrans = "TRANS_BUTTON";
constexpr std::string_view kTrash = "TRASH_BUTTON";

constexpr double kSlideSeconds = 0.3;
// Reference pixels from the bar's top to its first button.
constexpr double kFirstButtonY = 90;
// Whole pixels between two buttons (not scaled).
constexpr double kButtonGap = 2;
constexpr double kHalfOpaque = 0.5;

}  // namespace

Tools::Tools(Main& main) : _main(main) {
  _back = Assets::getTexture("TOOLS_BACK");
  _back->setName("toolsBack");
  addChild(_back);
  setX(Device::viewWidth());

  double y = scaled(kFirstButtonY);
  for (int i = 0; i < kButtons; ++i) {
    const std::string id = textures[static_cast<size_t>(i)];
    auto button = std::make_shared<UIButton>(Assets::getTexture(id + "_UP"),
                                             Assets::getTexture(id + "_DOWN"));
    button->setName(id);
    button->buttonId = id;
    button->toggle = isToggle(id);
    button->setY(y);
    y = button->y() + button->height() + kButtonGap;
    UIButton* raw = button.get();
    button->on<TapEvent>(TapEvent::TAP, [this, raw](TapEvent&) { onToolTap(*raw); });
    addChild(button);
    _buttons[static_cast<size_t>(i)] = std::move(button);
  }
}

Tools::~Tools() {
  if (_slide) _slide->kill();
}

bool Tools::isToggle(const std::string& id) {
  return id == kResize || id == kDistort || id == kRotate || id == kErase || id == kMagic;
}

UIButton* Tools::button(const std::string& id) const {
  for (const auto& b : _buttons)
    if (b->buttonId == id) return b.get();
  return nullptr;
}

bool Tools::sliding() const {
  return _slide && _slide->active();
}

void Tools::showTools(bool showIt) {
  if (_slide) _slide->kill();
  const double target = showIt ? Device::viewWidth() - width() : Device::viewWidth();
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::X, target}};
  vars.ease = platform::Ease::QuadOut;
  vars.roundPixels = true;
  platform::Stage* s = stage();
  if (!s) {
    setX(target);
    return;
  }
  _slide = s->tweens().to(std::static_pointer_cast<platform::DisplayObject>(shared_from_this()),
                          kSlideSeconds, std::move(vars));
}

void Tools::dactivButtons() {
  for (const auto& b : _buttons) b->deactivate();
}

void Tools::closeTool(const std::string& id) {
  Tryon& tryon = *_main.tryon;
  if (id == kResize) {
    tryon._resizeItem->hideResize();
  } else if (id == kRotate) {
    tryon._rotateItem->hideRotate();
  } else if (id == kErase) {
    tryon.hideErase();
  } else if (id == kDistort) {
    tryon.startDraging();
    tryon.hideDistort();
  } else if (id == kMagic) {
    tryon.startDraging();
    tryon.hideMagicWand();
  }
}

bool Tools::closeOpenToolExcept(const UIButton* except) {
  for (const auto& other : _buttons) {
    if (other.get() == except || !other->activState) continue;
    other->deactivateToggle();
    other->activState = false;
    closeTool(other->buttonId);
    return true;
  }
  return false;
}

bool Tools::closeActiveTool() {
  return closeOpenToolExcept(nullptr);
}

void Tools::onToolTap(UIButton& b) {
  Tryon& tryon = *_main.tryon;
  const std::string id = b.buttonId;
  if (b.toggle) closeOpenToolExcept(&b);

  if (id == kUndo) {
    undoActions();
  } else if (id == kUp) {
    tryon.levelUp();
  } else if (id == kDown) {
    tryon.levelDown();
  } else if (id == kTrash) {
    tryon.confirmRemoveItem();
  } else if (id == kTrans) {
    slideOut();
    platform::Container* image = tryon.getActivImage();
    if (image && !tryon.distortShown())
      image->setAlpha(image->alpha() == kHalfOpaque ? 1 : kHalfOpaque);
  } else if (b.toggle) {
    slideOut();
    bool open = false;
    if (id == kResize) open = tryon._resizeItem->visible();
    if (id == kRotate) open = tryon._rotateItem->visible();
    if (id == kErase) open = tryon.eraseShown();
    if (id == kDistort) open = tryon.distortShown();
    if (id == kMagic) open = tryon.magicWandShown();
    if (open) {
      if (id == kResize) tryon._resizeItem->hideResize();
      if (id == kRotate) tryon._rotateItem->hideRotate();
      if (id == kErase) tryon.hideErase();
      if (id == kDistort) tryon.hideDistort();
      if (id == kMagic) {
        tryon.hideMagicWand();
        activTool.clear();
      }
    } else {
      b.activState = true;
      if (id == kResize) tryon._resizeItem->showResize();
      if (id == kRotate) tryon._rotateItem->showRotate();
      if (id == kErase) tryon.showErase();
      if (id == kDistort) tryon.showDistort();
      if (id == kMagic) tryon.showMagicWand();
      activTool = id;
    }
  }
}

void Tools::slideOut() {
  Tryon& tryon = *_main.tryon;
  // The footer's button tells whether the bar is in; its tap slides it out again.
  if (tryon.toolButton().activState) tryon.onToolsButtonTap();
  tryon.deactivToolButton();
}

void Tools::undoActions() {
  Tryon& tryon = *_main.tryon;
  if (activTool == kResize) {
    tryon._resizeItem->undoAction();
  } else if (activTool == kRotate) {
    tryon._rotateItem->undoAction();
  } else if (activTool == kErase) {
    tryon._eraseItems->undoAction();
  } else if (activTool == kMagic) {
    tryon._magicWand->undoAction();
  } else if (activTool == kDistort) {
    tryon._distortItem->undoAction();
  }
}

}  // namespace kelmora
