/*
 * Builds the column of tool buttons, slides it in and out at the view's right edge, and routes
 * taps. A tap on a button whose id is in the tool table toggles that tool; the other ids run a
 * one-shot action on the workspace. The table reports each close back, which is how a button comes
 * up when its tool was shut from elsewhere. useTable() must come before taps can reach the tools.
 */
#include "app/screens/Tools.h"

#include <cmath>

#include "app/Main.h"
#include "app/apputils/Assets.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/objects/Layer.h"
#include "app/screens/ToolTable.h"
#include "app/screens/Tryon.h"
#include "platform/display/Stage.h"
#include "platform/tween/TweenEngine.h"

namespace kelmora {

namespace {

constexpr const char* kUndo = "UNDO_BUTTON";
constexpr const char* kUp = "UP_BUTTON";
constexpr const char* kDown = "DOWN_BUTTON";
constexpr const char* kTrans = "TRANS_BUTTON";
constexpr const char* kTrash = "TRASH_BUTTON";

constexpr double kSlideSeconds = 0.3;
// Reference pixels from the bar's top to its first button.
constexpr double kFirstButtonY = 90;
// Whole pixels between two buttons (not scaled).
constexpr double kButtonGap = 2;
constexpr double kHalfOpaque = 0.5;

// What the screen reader says for each tool's icon.
std::string toolDescription(const std::string& id) {
  static const std::pair<const char*, const char*> names[] = {
      {"UNDO_BUTTON", "Undo"},          {"RESIZE_BUTTON", "Resize"},
      {"DISTORT_BUTTON", "Distort"},    {"ROTATE_BUTTON", "Rotate"},
      {"UP_BUTTON", "Bring forward"},   {"DOWN_BUTTON", "Send backward"},
      {"ERASE_BUTTON", "Erase"},        {"MAGIC_BUTTON", "Magic eraser"},
      {"TRANS_BUTTON", "Transparency"}, {"TRASH_BUTTON", "Remove the piece"}};
  // An id without an entry gets an empty description.
  for (const auto& [key, words] : names)
    if (id == key) return words;
  return {};
}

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
    button->access().description = toolDescription(id);
    button->setY(y);
    // At factor 1, a first button 60 high at 90 puts the next at 90 + 60 + 2 = 152.
    y = button->y() + button->height() + kButtonGap;
    // A raw pointer, because a shared one inside the button's own listener would keep the button
    // alive for good.
    UIButton* raw = button.get();
    button->on<TapEvent>(TapEvent::TAP, [this, raw](TapEvent&) { onToolTap(*raw); });
    addChild(button);
    _buttons[static_cast<size_t>(i)] = std::move(button);
  }
  // The one-shot buttons; the toggles are the tool table's.
  _actions = {
      {kUndo, [this] { undoActions(); }},
      {kUp, [this] { _main.tryon->levelUp(); }},
      {kDown, [this] { _main.tryon->levelDown(); }},
      {kTrash, [this] { _main.tryon->confirmRemoveItem(); }},
      {kTrans, [this] { toggleTransparency(); }},
  };
}

Tools::~Tools() {
  if (_slide) _slide->kill();
}

void Tools::useTable(ToolTable& table) {
  _table = &table;
  // Decided once, here: a tool added to the table later would not make its button a toggle.
  for (const auto& b : _buttons) b->toggle = table.find(b->buttonId) != nullptr;
  // With one tool open, a tap on another makes the table close the first, and this raises the
  // first one's button.
  table.onClosed = [this](const std::string& id) {
    if (UIButton* b = button(id)) b->deactivateToggle();
  };
}

const std::string& Tools::getActivTool() const {
  static const std::string none;
  return _table ? _table->undoTarget() : none;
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
  // An unfinished slide is stopped first, or two tweens would pull x to different ends.
  if (_slide) _slide->kill();
  // In a view 1000 wide, a bar of 80 rests at 920 when in and at 1000 when out.
  const double target = showIt ? Device::viewWidth() - width() : Device::viewWidth();
  platform::TweenSpec vars;
  vars.to = {{platform::TweenProp::X, target}};
  vars.ease = platform::Ease::QuadOut;
  vars.roundPixels = true;
  platform::Stage* s = stage();
  // Off the stage there is no tween engine to ask, so the bar jumps to its place.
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

bool Tools::closeActiveTool() {
  // closeOpen() does the closing; its answer, the closed tool's id, only tells whether there was
  // one.
  return _table && !_table->closeOpen().empty();
}

void Tools::onToolTap(UIButton& b) {
  const std::string id = b.buttonId;
  // The table is asked first, so an id found in it never reaches the one-shot actions.
  if (_table && _table->find(id)) {
    slideOut();
    // A tool that refused leaves its button up, as nothing opened.
    if (!_table->toggle(id)) b.deactivateToggle();
    return;
  }
  for (const Action& action : _actions)
    if (id == action.id) action.run();
}

void Tools::toggleTransparency() {
  Tryon& tryon = *_main.tryon;
  slideOut();
  platform::Container* image = tryon.getActivImage();
  // An alpha of exactly 0.5 goes back to 1 and anything else goes to 0.5, so 1 gives 0.5, then 1
  // again. 0.5 has an exact binary form, which lets the comparison hold.
  if (image && (!_table || _table->allowsTransparency()))
    image->setAlpha(image->alpha() == kHalfOpaque ? 1 : kHalfOpaque);
}

void Tools::slideOut() {
  Tryon& tryon = *_main.tryon;
  // The footer's button tells whether the bar is in; its tap slides it out again.
  if (tryon.toolButton().activState) tryon.onToolsButtonTap();
  tryon.deactivToolButton();
}

void Tools::undoActions() {
  if (_table) _table->undo();
}

}  // namespace kelmora
