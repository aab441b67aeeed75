/*
 * Takes a new piece from a typed description through a photo to a saved cut-out, and reopens the
 * cut-out of a stored one. The form unlocks in steps: name, type, occasion, season, then the photo
 * button. showMedia() keeps the photo at the view's width in _photo and processPhoto() derives
 * _processed from it; the eraser and the smart cut then work on _processed until onDone() hands
 * both to the model. Whatever replaces or frees these bitmaps has to end a held stroke first,
 * since the brush reads _processed through a callback.
 */
#include "app/screens/AddNewItem.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/apputils/Assets.h"
#include "app/apputils/BMPFunctions.h"
#include "app/apputils/Device.h"
#include "app/apputils/Layout.h"
#include "app/apputils/Navigator.h"
#include "app/apputils/ScreenIndex.h"
#include "app/apputils/ScreenTransEvent.h"
#include "app/apputils/ToolHelp.h"
#include "app/art/Style.h"
#include "app/mobile/ui/Knob.h"
#include "app/mobile/ui/UIButton.h"
#include "app/mobile/ui/events/TapEvent.h"
#include "app/model/TextBounds.h"
#include "app/objects/ProgressOverlay.h"
#include "app/popup/FilterAdd.h"
#include "app/popup/NewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "app/screens/SmartCutEditor.h"
#include "platform/Log.h"
#include "platform/display/Stage.h"
#include "platform/text/Fonts.h"

namespace kelmora {

namespace {

// Put into the field as ordinary text, not as a separate hint; onNameFocus() clears it when the
// field gains focus.
constexpr const char* kNameHint = "Enter Item Name";
constexpr const char* kThresholdCaption = "Threshold: ";
// The small words beside a chosen value, saying what the value is.
constexpr const char* kTypeCaption = "Type";
constexpr const char* kOccasionCaption = "Occasion";
constexpr const char* kSeasonCaption = "Season";
constexpr double kChoiceCaptionSize = 22;
constexpr double kChoiceCaptionInset = 26;
// The sliders' names, in white on a dark band so that they read over any picture.
constexpr const char* kThresholdSlider = "Threshold";
constexpr const char* kBrushSlider = "Brush size";
constexpr const char* kSmartCut = "Smart cut";
constexpr double kSmartCutSize = 26;
constexpr double kSliderLabelSize = 20;
constexpr double kSliderLabelX = 38;
constexpr double kSliderLabelGap = 40;

// The focused name box, tinted blue by its colour multipliers.
const platform::ColorTransform kNameFocusTint{0.4, 0.6, 1, 1};
constexpr double kDisabledAlpha = 0.3;

// The eraser guide: a circle of toolsize with a 2 px outline and a 20 % fill, in the accent
// colour, drawn round its own origin so that its position is the disc's centre.
constexpr double kGuideLine = 2;
constexpr double kGuideFillAlpha = 0.2;
// The disc erased lies this far above the finger, so that the finger does not hide it.
constexpr double kLiftAboveFinger = 70;
// Keeps the brush at a tenth of toolsize or more, even with the knob at the very start of its
// track.
constexpr double kMinBrushRatio = 0.1;
constexpr double kRecalcDelayMs = 100;
// The knob's first place is threshold / 100 of its track; readings are on the 0..120 scale.
constexpr double kFirstPlacementScale = 100;

// Layout, in reference pixels (multiplied by the screen factor and rounded).
constexpr double kTitleSize = 38;
constexpr double kNameTop = 160;  // the name box, below the header
constexpr double kNameSize = 34;
constexpr double kNamePadding = 18;  // text inside its box
constexpr double kFirstSelectGap = 48;
constexpr double kSelectGap = 32;
constexpr double kSelectSize = 34;
constexpr double kPhotoFromBottom = 60;
constexpr double kRecalcX = 16;
constexpr double kReadoutRight = 24;
constexpr double kReadoutSize = 30;
constexpr double kFooterSide = 24;
constexpr double kFooterButtonSize = 34;
constexpr double kSizeKnobGap = 10;  // between the size knob and the footer
constexpr double kOverlaySize = 40;
constexpr double kOverlayPadX = 44, kOverlayPadY = 22;
constexpr double kPillAlpha = 0.8;

// One line of the field's text, in whole pixels, with the field's gutters.
double lineHeight(const platform::TextField& tf) {
  return lineBoxHeight(tf.defaultTextFormat());
}

}  // namespace

// --- construction -----------------------------------------------------------------------------

AddNewItem::AddNewItem(Main& main) : _main(main), _stage(main.appStage()) {
  // The order matters from here on. The three builders stack the form, the editor and the overlay
  // in that order, so the overlay covers both others, and resetScreen() touches widgets of all
  // three.
  _lift = scaled(kLiftAboveFinger);
  buildForm();
  buildEditor();
  buildOverlay();

  _arrival = _main.addEventListener<ScreenTransEvent>(
      ScreenTransEvent::TRANS_COMPLETE, [this](ScreenTransEvent& e) { onTransComplete(e.prop); });
  resetScreen();
  startItem();
}

// What this screen left on the clock goes with it; its listeners and captures go with their
// handles.
AddNewItem::~AddNewItem() {
  cancelPendingRecalc();
  // The smart cut was built with the editor, the picture and callbacks into this screen, so it
  // goes while those members still exist.
  _smart.reset();
}

std::shared_ptr<platform::TextField> AddNewItem::makeText(const std::string& name, double size,
                                                          uint32_t color,
                                                          platform::TextAlign align) {
  return makeLabel(name, textFormat(size, color, align));
}

// The font and its size have to be set before this call, because the box is made as high as one
// line of the field's format. With a face 90 high and a line of 44, the text starts at (90 - 44) /
// 2 = 23.
void AddNewItem::setLabel(UIButton& button, const std::string& text) {
  button.setLabel(text);
  // One line of its text high and centred again, so that the words sit in the middle of
  // the face whatever the face's line spacing.
  platform::TextField& tf = *button.textField();
  const double boxH = lineHeight(tf);
  tf.setHeight(boxH);
  tf.setY(std::round((button.upTexture()->height() - boxH) / 2));
}

// Fades the button and stops its touches together. The add methods below call
// setTakesTouches(false) alone, so that a choice already made is locked but stays at full
// strength.
void AddNewItem::setEnabled(UIButton& button, bool enabled) {
  button.setAlpha(enabled ? 1 : kDisabledAlpha);
  button.setTakesTouches(enabled);
}

// Makes the button without a label, which resetScreen() fills in with the list's heading. The
// caption is a child named after the button with "Caption" appended; showChoiceCaption() finds it
// by that name, so the two have to change together.
std::shared_ptr<UIButton> AddNewItem::makeSelectButton(const std::string& name, double y,
                                                       const char* caption) {
  auto b = std::make_shared<UIButton>(Assets::getTexture("NEWITEM_UP"),
                                      Assets::getTexture("NEWITEM_DOWN"));
  b->setName(name);
  b->setFont(platform::kFontRegular);
  b->setFontSize(scaledInt(kSelectSize));
  b->setFontColor(art::colour::kText);
  b->setFontColorDown(art::colour::kWhite);
  b->setPosition(std::round((Device::viewWidth() - b->width()) / 2), y);
  // Shown once a value is chosen, at the face's left: what the value is.
  const platform::TextFormat f = textFormat(scaled(kChoiceCaptionSize), art::colour::kGreyInk);
  auto words = makeLabel(name + "Caption", f);
  words->setText(caption);
  // The field's gutters are added on both sides and the sum is rounded up, so that the last letter
  // is not cut off.
  words->setSize(std::ceil(words->textWidth() + 2 * platform::TextField::kGutter),
                 std::ceil(lineBoxHeight(f)));
  words->setPosition(scaled(kChoiceCaptionInset),
                     std::round((b->upTexture()->height() - words->height()) / 2));
  words->setVisible(false);
  b->addChild(words);
  _form->addChild(b);
  return b;
}

void AddNewItem::showChoiceCaption(UIButton& button, bool shown) {
  if (const platform::DisplayObjectPtr words = button.getChildByName(button.name() + "Caption"))
    words->setVisible(shown);
}

// Sets the colour twice: in the default format for text that comes later, and on the characters
// already in the field.
void AddNewItem::setNameColour(uint32_t rgb) {
  platform::TextFormat f = name_tf->defaultTextFormat();
  f.color = rgb;
  name_tf->setDefaultTextFormat(f);
  name_tf->setTextFormat(f);
}

// The button is returned without a parent or a listener; the caller adds both. The font is set
// before setLabel(), which measures the line with it.
std::shared_ptr<UIButton> AddNewItem::makeTextButton(const std::string& name,
                                                     const std::string& label, double x, double y) {
  // One picture for both states: only the label colour tells a press.
  auto b = std::make_shared<UIButton>(Assets::getTexture("BUTTONSOC_BACK"),
                                      Assets::getTexture("BUTTONSOC_BACK"));
  b->setName(name);
  b->setFont(platform::kFontRegular);
  b->setFontSize(scaledInt(kFooterButtonSize));
  b->setFontColor(art::colour::kText);
  b->setFontColorDown(art::colour::kAccent);
  setLabel(*b, label);
  b->setPosition(x, y);
  return b;
}

void AddNewItem::buildForm() {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  _form = std::make_shared<platform::Container>();
  _form->setName("describeForm");
  addChild(_form);
  _form->addChild(fullViewPicture("BACK", "formBack"));

  std::shared_ptr<platform::Picture> header = Assets::getTexture("NEWITEM_HEADER");
  header->setName("formHeader");
  header->setSmoothing(true);
  _form->addChild(header);
  std::shared_ptr<platform::TextField> title =
      makeText("formTitle", scaled(kTitleSize), art::colour::kText, platform::TextAlign::Center);
  title->setText("Describe Item");
  const double titleH = lineHeight(*title);
  title->setSize(viewW, titleH);
  title->setY(std::round((header->height() - titleH) / 2));
  _form->addChild(title);

  _itemsButton = std::make_shared<UIButton>(Assets::getTexture("ITEM_BUTTON_UP"),
                                            Assets::getTexture("ITEM_BUTTON_DOWN"));
  _itemsButton->setName("itemsButton");
  _itemsButton->access().description = "Back";
  _form->addChild(_itemsButton);
  _itemsButton->addEventListener(TapEvent::TAP,
                                 [this](platform::Event&) { _main.navigator->goBackScreen(); });

  _nameBack = Assets::getTexture("NEWITEM_NAME");
  _nameBack->setName("nameBack");
  _nameBack->setSmoothing(true);
  // The layout of the form starts at this box: the first select button is placed below it, and
  // each further one below the button before.
  _nameBack->setPosition(std::round((viewW - _nameBack->width()) / 2), scaled(kNameTop));
  _form->addChild(_nameBack);

  name_tf = std::make_shared<platform::TextField>();
  name_tf->setName("name_tf");
  name_tf->setType(platform::TextFieldType::Input);
  name_tf->setMultiline(false);
  name_tf->setMaxChars(bounds::kName);
  name_tf->setDefaultTextFormat(
      textFormat(scaled(kNameSize), art::colour::kText, platform::TextAlign::Center));
  const double nameH = lineHeight(*name_tf);
  const double padding = scaled(kNamePadding);
  // The field is only as high as one line and is centred in its box, since a taller one would hold
  // the text at its top edge.
  name_tf->setSize(_nameBack->width() - 2 * padding, nameH);
  name_tf->setPosition(_nameBack->x() + padding,
                       std::round(_nameBack->y() + (_nameBack->height() - nameH) / 2));
  _form->addChild(name_tf);
  name_tf->addEventListener(platform::events::kChange, [this](platform::Event&) {
    // The item follows the typing, so it has the name before the field loses focus. _nameGiven
    // records that something was entered, as the hint in the field is text too.
    item.setName(name_tf->text());
    _nameGiven = true;
  });
  name_tf->addEventListener(platform::FocusEvent::kFocusIn,
                            [this](platform::Event&) { onNameFocus(true); });
  name_tf->addEventListener(platform::FocusEvent::kFocusOut,
                            [this](platform::Event&) { onNameFocus(false); });
  // The field is one line: Enter ends the editing as a touch outside it does.
  name_tf->on<platform::KeyboardEvent>(platform::KeyboardEvent::kKeyDown,
                                       [this](platform::KeyboardEvent& e) {
                                         if (e.key != platform::Key::Enter) return;
                                         e.preventDefault();
                                         if (_stage.focus() == name_tf.get())
                                           _stage.setFocus(nullptr);
                                       });

  // With factor 1, a name box 88 high at 160 and buttons 90 high, the first button lies at 160 +
  // 88 + 48 = 296 and the next ones at 418 and 540.
  double y = _nameBack->y() + _nameBack->height() + scaled(kFirstSelectGap);
  selectType = makeSelectButton("selectType", y, kTypeCaption);
  y += selectType->height() + scaled(kSelectGap);
  selectOccasion = makeSelectButton("selectOccasion", y, kOccasionCaption);
  y += selectOccasion->height() + scaled(kSelectGap);
  selectSeason = makeSelectButton("selectSeason", y, kSeasonCaption);
  // The three buttons share one picker and one set of answers; only the kind tells them apart.
  selectType->addEventListener(TapEvent::TAP,
                               [this](platform::Event&) { openList(PickKind::Type); });
  selectOccasion->addEventListener(TapEvent::TAP,
                                   [this](platform::Event&) { openList(PickKind::Occasion); });
  selectSeason->addEventListener(TapEvent::TAP,
                                 [this](platform::Event&) { openList(PickKind::Season); });

  // The picture carries its "Take a photo" caption under the camera.
  photoButton = std::make_shared<UIButton>(Assets::getTexture("TAKE_PHOTO"));
  photoButton->setName("photoButton");
  photoButton->access().description = "Add a photo";
  photoButton->setPosition(std::round((viewW - photoButton->width()) / 2),
                           viewH - photoButton->height() - scaled(kPhotoFromBottom));
  _form->addChild(photoButton);
  photoButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { onPhotoTap(); });
}

// Builds the editor from the back to the front: backdrop, photo, cut-out, then the header, footer
// and controls, with the eraser guide above the picture and the bars. Header and footer also give
// the upper and lower edges that the smart cut is told to keep to.
void AddNewItem::buildEditor() {
  const double viewW = Device::viewWidth(), viewH = Device::viewHeight();
  _editor = std::make_shared<platform::Container>();
  _editor->setName("pictureEditor");
  _editor->setVisible(false);
  addChild(_editor);
  // The form's texts would show through the cleared parts of the picture: the scrim lies
  // on a plain backdrop of its own, so that what is cleared reads as one even tone.
  _editor->addChild(fullViewPicture("BACK", "editorBase"));
  _editor->addChild(fullViewPicture("BACK_TRANS", "editorBack"));

  _photoPicture = std::make_shared<platform::Picture>(nullptr, true);
  _photoPicture->setName("unprocessedPhoto");
  _photoPicture->setVisible(false);
  _editor->addChild(_photoPicture);
  // Starts without a buffer; showProcessed() gives it one and places it.
  _picture = std::make_shared<platform::Picture>(nullptr, true);
  _picture->setName("editorPicture");
  _editor->addChild(_picture);
  _picture->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                     [this](platform::TouchEvent& e) { onPictureTouch(e); });

  std::shared_ptr<platform::Picture> header = Assets::getTexture("NEWITEM_HEADER");
  header->setName("editorHeader");
  header->setSmoothing(true);
  _editor->addChild(header);
  const double headerH = header->height();

  recalcButton = std::make_shared<UIButton>(Assets::getTexture("RECALC"));
  recalcButton->setName("recalcButton");
  recalcButton->access().description = "Cut out again";
  recalcButton->setPosition(scaled(kRecalcX), std::round((headerH - recalcButton->height()) / 2));
  _editor->addChild(recalcButton);
  recalcButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { recalculate(); });

  _threshold_tf = makeText("threshold_tf", scaled(kReadoutSize), art::colour::kText,
                           platform::TextAlign::Right);
  const double readoutH = lineHeight(*_threshold_tf);
  const double readoutX = recalcButton->x() + recalcButton->width();
  // Runs from the recalculate button's right edge to the margin at the right of the view, with the
  // text aligned to the right.
  _threshold_tf->setSize(viewW - scaled(kReadoutRight) - readoutX, readoutH);
  _threshold_tf->setPosition(readoutX, std::round((headerH - readoutH) / 2));
  _editor->addChild(_threshold_tf);
  showThreshold();

  _thresholdKnob = std::make_unique<Knob>("thresholdKnob", headerH, true, *_editor);
  _thresholdKnob->button()->access().description = "Cut-out threshold";
  _thresholdKnob->setLeft(_threshold / kFirstPlacementScale * _thresholdKnob->length());
  // A press on one control ends what the others were doing. _sizeKnob does not exist yet at this
  // point; the callback reads the member when the knob is pressed, after buildEditor() has
  // finished.
  _thresholdKnob->onPress = [this] {
    endStroke();
    _sizeKnob->stopDrag();
  };
  _thresholdKnob->onMove = [this] { onThresholdMove(); };
  auto thresholdName = makeSliderLabel("thresholdLabel", kThresholdSlider);
  thresholdName->setPosition(scaled(kSliderLabelX),
                             std::round(_thresholdKnob->trackY() + scaled(kSliderLabelGap)));
  _editor->addChild(thresholdName);

  // The eraser's strokes, undone one at a time, newest first.
  undoButton = std::make_shared<UIButton>(Assets::getTexture("UNDO_BUTTON_UP"),
                                          Assets::getTexture("UNDO_BUTTON_DOWN"));
  undoButton->setName("editorUndo");
  undoButton->access().description = "Undo";
  undoButton->setPosition(std::round((viewW - undoButton->width()) / 2),
                          std::round((headerH - undoButton->height()) / 2));
  _editor->addChild(undoButton);
  undoButton->addEventListener(TapEvent::TAP, [this](platform::Event&) { undoStroke(); });
  // No strokes have been made yet, so this starts the button faded and without touches.
  showUndo();

  std::shared_ptr<platform::Picture> footer = Assets::getTexture("FOOTER");
  footer->setName("editorFooter");
  footer->setSmoothing(true);
  footer->setY(viewH - footer->height());
  _editor->addChild(footer);
  const double footerY = footer->y(), footerH = footer->height();

  // Fetched only for its size, so that both buttons can be placed before they are made.
  std::shared_ptr<platform::Picture> probe = Assets::getTexture("BUTTONSOC_BACK");
  const double buttonY = std::round(footerY + (footerH - probe->height()) / 2);
  editorCancel = makeTextButton("editorCancel", "Cancel", scaled(kFooterSide), buttonY);
  editorDone =
      makeTextButton("editorDone", "Done", viewW - scaled(kFooterSide) - probe->width(), buttonY);
  _editor->addChild(editorCancel);
  _editor->addChild(editorDone);
  editorCancel->addEventListener(TapEvent::TAP, [this](platform::Event&) { onCancel(); });
  editorDone->addEventListener(TapEvent::TAP, [this](platform::Event&) { onDone(); });

  eraseButton = std::make_shared<UIButton>(Assets::getTexture("ERASENEW_UP"),
                                           Assets::getTexture("ERASENEW_DOWN"));
  eraseButton->setName("eraseButton");
  eraseButton->access().description = "Erase";
  eraseButton->toggle = true;
  eraseButton->setPosition(std::round((viewW - eraseButton->width()) / 2),
                           std::round(footerY + (footerH - eraseButton->height()) / 2));
  _editor->addChild(eraseButton);
  eraseButton->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    // The flag and the size track follow the toggle here; eraserOff() resets all three together.
    eraserActiv_bool = eraseButton->status == UIButton::ACTIV;
    _sizeHolder->setVisible(eraserActiv_bool);
  });

  // Holds the knob, its track and its label, so that one visibility switch shows or hides the
  // whole slider.
  _sizeHolder = std::make_shared<platform::Container>();
  _sizeHolder->setName("sizeTrack");
  _sizeHolder->setVisible(false);
  _editor->addChild(_sizeHolder);
  const double knobH = Assets::getTexture("DRAGERH_BUTTON_UP")->height();
  // Placed so that the knob's lower edge ends the gap's width above the footer.
  _sizeKnob = std::make_unique<Knob>("sizeKnob", footerY - scaled(kSizeKnobGap) - knobH, false,
                                     *_sizeHolder);
  _sizeKnob->button()->access().description = "Eraser size";
  _sizeKnob->setLeft(_sizeKnob->length() / 2);
  _sizeKnob->onPress = [this] { onSizePress(); };
  _sizeKnob->onMove = [this] { onSizeMove(); };
  _sizeKnob->onRelease = [this] { onSizeRelease(); };
  auto sizeName = makeSliderLabel("brushSizeLabel", kBrushSlider);
  sizeName->setPosition(
      scaled(kSliderLabelX),
      std::round(_sizeKnob->trackY() - scaled(kSliderLabelGap) - sizeName->height()));
  _sizeHolder->addChild(sizeName);

  // The circle is drawn at full toolsize, and onSizeMove() later resizes this same shape. It takes
  // no touches, so that it does not catch a finger meant for the picture below it.
  _guide = platform::Shape::create();
  _guide->setName("eraserGuide");
  platform::Graphics& g = _guide->graphics();
  g.lineStyle(kGuideLine, art::colour::kAccent);
  g.beginFill(art::colour::kAccent, kGuideFillAlpha);
  g.drawCircle(0, 0, toolsize / 2.0);
  g.endFill();
  _guide->setTakesTouches(false);
  _guide->setVisible(false);
  _editor->addChild(_guide);
  // Until the size knob is first dragged the brush is the guide circle with its outline.
  _brush.setDiameter(std::max(1, static_cast<int>(std::lround(_guide->width()))));

  // The smart cut, beside the threshold: a toggle under the threshold's track, at the right.
  smartCutButton = std::make_shared<UIButton>(Assets::getTexture("BUTTONSOC_BACK"),
                                              Assets::getTexture("BUTTONSOC_BACK"));
  smartCutButton->setName("smartCut");
  smartCutButton->toggle = true;
  smartCutButton->setFont(platform::kFontRegular);
  smartCutButton->setFontSize(scaledInt(kSmartCutSize));
  smartCutButton->setFontColor(art::colour::kText);
  smartCutButton->setFontColorDown(art::colour::kAccent);
  setLabel(*smartCutButton, kSmartCut);
  smartCutButton->setPosition(
      viewW - scaled(kFooterSide) - smartCutButton->width(),
      std::round(_thresholdKnob->trackY() + scaled(kSliderLabelGap) - scaled(kSizeKnobGap)));
  _editor->addChild(smartCutButton);
  smartCutButton->addEventListener(TapEvent::TAP, [this](platform::Event&) {
    setSmartCut(smartCutButton->status == UIButton::ACTIV);
  });
  _smart = std::make_unique<SmartCutEditor>(
      _stage, *_editor, *_picture, headerH, footerY,
      SmartCutEditor::Host{.show =
                               [this](const platform::PixelBufferPtr& cutOut) {
                                 // The smart cut's result becomes the screen's own, so Done saves
                                 // it like any other. Only the buffer changes: the picture keeps
                                 // the place showProcessed() gave it.
                                 _processed = cutOut;
                                 _picture->setBuffer(_processed);
                               },
                           .busy = [this](bool on) { _overlay->setVisible(on); }});
}

// Switches between the two ways of cutting. Turning on keeps the present cut as a start; turning
// off makes a new one from the photo at the current threshold, so the smart cut's result is
// dropped. The eraser and undo buttons are hidden while it is on.
void AddNewItem::setSmartCut(bool on) {
  // Nothing to do if the state already fits, or if there is no photo to cut. The tap may have lit
  // the toggle already, so it is put back when the smart cut is not running.
  if (on == _smart->active() || (on && !_photo)) {
    if (!_smart->active()) smartCutButton->deactivate();
    return;
  }
  if (on) {
    cancelPendingRecalc();
    // Ends a held stroke and hides the guide and size track before the smart cut takes over the
    // touches on the picture.
    eraserOff();
    smartCutButton->activate();
    // The flood fill's cut as it stands (with what the eraser took) seeds the smart cut.
    _smart->start(_photo, _processed);
  } else {
    // Stopped before processPhoto() replaces the buffers it was started with.
    _smart->stop();
    smartCutButton->deactivate();
    if (_photo) processPhoto();
  }
  eraseButton->setVisible(!on);
  undoButton->setVisible(!on);
}

// Builds the layer shown while a background is being removed. The words fill the view's width and
// are centred by their alignment, while the pill is sized from the measured text, so it fits
// whatever the words are.
void AddNewItem::buildOverlay() {
  _overlay = std::make_shared<platform::Container>();
  _overlay->setName("removingOverlay");
  _overlay->setVisible(false);
  addChild(_overlay);
  _overlay->addChild(fullViewPicture("BACK_TRANS", "removingBack"));
  std::shared_ptr<platform::TextField> text = makeText(
      "removing_tf", scaled(kOverlaySize), art::colour::kWhite, platform::TextAlign::Center);
  text->setText("Removing Background");
  const double h = lineHeight(*text);
  text->setSize(Device::viewWidth(), h);
  text->setY(std::round((Device::viewHeight() - h) / 2));
  // A darker pill keeps the words clear of whatever the scrim lets through.
  auto pill = platform::Shape::create();
  pill->setName("removingPill");
  pill->setTakesTouches(false);
  const double padX = scaled(kOverlayPadX), padY = scaled(kOverlayPadY);
  // Not wider than the view, however long the words are.
  const double pillW = std::min<double>(Device::viewWidth(), text->textWidth() + 2 * padX);
  // The height is also passed as the corner size, which rounds the ends fully. At factor 1, a line
  // of 52 gives 52 + 2 x 22 = 96.
  const double pillH = h + 2 * padY;
  pill->graphics().beginFill(art::colour::kScrim, kPillAlpha);
  pill->graphics().drawRoundRect(std::round((Device::viewWidth() - pillW) / 2), text->y() - padY,
                                 pillW, pillH, pillH);
  pill->graphics().endFill();
  _overlay->addChild(pill);
  _overlay->addChild(text);
}

// --- the description --------------------------------------------------------------------------

void AddNewItem::resetScreen() {
  // Done first, so that onNameFocus(), which recolours the text and may enable the type button,
  // does not run over a form already reset.
  if (_stage.focus() == name_tf.get()) _stage.setFocus(nullptr);
  // A kept form's type belongs to its category: in another one the form starts afresh.
  if (_keepForm && item.catId() != _main.model->activCatId) _keepForm = false;
  // After a failed save the labels, name and buttons are left alone here; onTransComplete() then
  // keeps the item that goes with them.
  if (!_keepForm) {
    setLabel(*selectType, FilterAdd::heading(PickKind::Type));
    setLabel(*selectOccasion, FilterAdd::heading(PickKind::Occasion));
    setLabel(*selectSeason, FilterAdd::heading(PickKind::Season));
    // The hint in the light grey of hints, so that it is not taken for a name.
    setNameColour(art::colour::kGreyLight);
    name_tf->setText(kNameHint);
    for (UIButton* b : {selectType.get(), selectOccasion.get(), selectSeason.get()})
      showChoiceCaption(*b, false);
    // With all four off, the name is the only way into the form; each later step is switched on by
    // the one before.
    for (UIButton* b :
         {selectType.get(), selectOccasion.get(), selectSeason.get(), photoButton.get()})
      setEnabled(*b, false);
  }
  // A visit starts on the form, whatever an earlier one left behind.
  _recut.reset();
  _recutLoad.cancel();
  cancelPendingRecalc();
  _overlay->setVisible(false);
  // Before releaseBitmaps(), because hiding the editor ends a held stroke, and the stroke's end
  // compares pixels that have to be there still.
  hideEditor();
  releaseBitmaps();
  eraserOff();
}

// Runs at the arrival of each screen and acts on this one alone. A form kept after a failed save
// is tested again as it stands; otherwise a fresh item begins. That happens on a visit for a new
// cut of a stored piece too, where onDone() goes by _recut and does not use the item.
void AddNewItem::onTransComplete(int screen) {
  if (screen != ScreenIndex::AddNewItem) return;
  if (_keepForm && item.catId() == _main.model->activCatId) {
    // The form as typed before the failed save; the next arrival starts afresh.
    _keepForm = false;
    testItem();
    return;
  }
  _keepForm = false;
  // Switched off again together with the new item, whose four flags are all clear.
  setEnabled(*photoButton, false);
  startItem();
}

void AddNewItem::keepForm() {
  _keepForm = true;
}

void AddNewItem::saveProgress(int percent) {
  // Progress is shown on the items screen, since onDone() leaves this screen while the model may
  // still be saving.
  _main.mainMenu->itemsScreen->preloader->showPercent(percent);
}

void AddNewItem::saveDone() {
  // Cleared after each result, so that the next save of a new item is not taken for a new cut.
  _savingRecut = false;
  _main.mainMenu->itemsScreen->preloader->hide();
}

void AddNewItem::saveFailed(const std::string& /*text*/) {
  // A new cut of a stored piece typed nothing on the form.
  if (!_savingRecut) keepForm();
  _savingRecut = false;
  _main.mainMenu->itemsScreen->preloader->hide();
}

// Begins a blank item in the category now active. The flags are cleared with it, because
// itemComplete() reads them and not the item's own fields.
void AddNewItem::startItem() {
  item = Item{};
  item.setCatId(_main.model->activCatId);
  _nameGiven = _typeGiven = _occasionGiven = _seasonGiven = false;
}

// Gaining focus empties the box, whether it held the hint or an earlier name. Leaving it with text
// enables the type button, and an empty box enables nothing new.
void AddNewItem::onNameFocus(bool focused) {
  setNameColour(focused ? art::colour::kWhite : art::colour::kText);
  _nameBack->setColorTransform(focused ? kNameFocusTint : platform::ColorTransform{});
  if (focused) {
    name_tf->setText("");
    return;
  }
  if (!name_tf->text().empty()) setEnabled(*selectType, true);
  testItem();
}

// Each list answers through pickAnswer(), so the picker needs to know nothing of this form.
void AddNewItem::openList(PickKind kind) {
  switch (kind) {
    case PickKind::Type:
      _main.filterAdd->createList(kind, _main.model->getType(), pickAnswer());
      break;
    case PickKind::Occasion:
      _main.filterAdd->createList(kind, _main.model->occasion_arr, pickAnswer());
      break;
    case PickKind::Season:
      _main.filterAdd->createList(kind, _main.model->season_arr, pickAnswer());
      break;
  }
}

// Packs two callbacks: picked sends the entry to the add method for its kind, and check tests
// whether the form is complete. The add methods do not enable the photo button themselves; that is
// left to check.
FilterAdd::Answer AddNewItem::pickAnswer() {
  FilterAdd::Answer answer;
  answer.picked = [this](PickKind kind, const ChoiceRecord& entry) {
    switch (kind) {
      case PickKind::Type:
        addType(entry.id, entry.name);
        break;
      case PickKind::Occasion:
        addOccasion(entry.id, entry.name);
        break;
      case PickKind::Season:
        addSeason(entry.id, entry.name);
        break;
    }
  };
  answer.check = [this] { testItem(); };
  return answer;
}

// What the photo popup may call back: that work has begun, that a picture is ready, or that it
// failed. Each goes to the method of the same name.
NewItem::Receivers AddNewItem::photoReceivers() {
  NewItem::Receivers r;
  r.showBackRemoving = [this] { showBackRemoving(); };
  r.showMedia = [this](const platform::PixelBufferPtr& b) { showMedia(b); };
  r.backRemovingFailed = [this] { backRemovingFailed(); };
  return r;
}

// Stores the choice and opens the next step, the occasion. addOccasion() does the same for the
// season, and addSeason() ends the chain.
void AddNewItem::addType(const std::string& id, const std::string& name) {
  setLabel(*selectType, name);
  showChoiceCaption(*selectType, true);
  // Only the touches go: the chosen name stays at full strength, unlike a step not yet reached.
  selectType->setTakesTouches(false);
  item.setTypeId(id);
  _typeGiven = true;
  setEnabled(*selectOccasion, true);
}

void AddNewItem::addOccasion(const std::string& id, const std::string& name) {
  setLabel(*selectOccasion, name);
  showChoiceCaption(*selectOccasion, true);
  selectOccasion->setTakesTouches(false);
  item.setOccasionId(id);
  _occasionGiven = true;
  setEnabled(*selectSeason, true);
}

void AddNewItem::addSeason(const std::string& id, const std::string& name) {
  setLabel(*selectSeason, name);
  showChoiceCaption(*selectSeason, true);
  selectSeason->setTakesTouches(false);
  item.setSeasonId(id);
  _seasonGiven = true;
}

bool AddNewItem::itemComplete() const {
  return _nameGiven && _typeGiven && _occasionGiven && _seasonGiven;
}

// Only switches the button on. Switching it off is left to resetScreen() and onTransComplete().
void AddNewItem::testItem() {
  if (itemComplete()) setEnabled(*photoButton, true);
}

void AddNewItem::onPhotoTap() {
  // Tested again at the tap itself, so the popup opens only for a complete description.
  if (itemComplete()) _main.newItemImage->showPopup(photoReceivers());
}

// --- the photo --------------------------------------------------------------------------------

void AddNewItem::showBackRemoving() {
  _overlay->setVisible(true);
}

void AddNewItem::backRemovingFailed() {
  // Removes the overlay, which would otherwise stay over the form, and leaves the description as
  // it was, ready for another photo.
  _overlay->setVisible(false);
  testItem();
}

// Takes the chosen photo, checks it, scales it and opens the editor on its first cut. Each failure
// goes through backRemovingFailed(), so the overlay does not stay up. The checks on the incoming
// size come before the bitmaps of an earlier photo are released.
void AddNewItem::showMedia(const platform::PixelBufferPtr& bitmap) {
  _main.newItemImage->hidePopup();
  if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) {
    platform::log::line("The photo of the new item has no pixels.");
    backRemovingFailed();
    return;
  }
  // A strip that would scale to less than a row, or past a picture's side, is refused before
  // anything of the form changes.
  if (!BMPFunctions::scalesToWidth(bitmap->width(), bitmap->height(), Device::viewWidth())) {
    platform::log::line("The photo of the new item is too thin to show.");
    _main.model->tell(Model::kPictureTooThin);
    backRemovingFailed();
    return;
  }
  // A recut still waiting from the photo before would otherwise run on the new one and take the
  // overlay away.
  cancelPendingRecalc();
  // A stroke still held on the picture before must not go on over the new one.
  endStroke();
  releaseBitmaps();
  // The kept photo is this scaled copy, not the original: 1200 x 1600 in a view 640 wide becomes
  // about 640 x 853. Every later cut starts from it.
  _photo = BMPFunctions::scaleToWidth(*bitmap, Device::viewWidth());
  if (!_photo || _photo->height() <= 0) {
    platform::log::line("The photo of the new item is too thin to show.");
    _photo.reset();
    backRemovingFailed();
    return;
  }
  // Comes before the photo's picture is placed, because that takes its position from the cut-out,
  // which this call centres.
  processPhoto();
  _photoPicture->setBuffer(_photo);
  _photoPicture->setPosition(_picture->x(), _picture->y());
  _editor->setVisible(true);
  _overlay->setVisible(false);
}

// Cuts from the kept photo and not from the present cut-out, so erased strokes and a smart cut are
// gone afterwards. _photo has to be set; the callers see to that.
void AddNewItem::processPhoto() {
  // The previous processed picture goes first, so that two full-view bitmaps never wait
  // side by side with the kept photo.
  _picture->setBuffer(nullptr);
  _processed.reset();
  // The kept photo is already the view's width: removeBackground draws it 1:1 into the new
  // bitmap and fills from (1, 1) at the current threshold.
  _processed =
      BMPFunctions::removeBackground(*_photo, _photo->width(), static_cast<uint32_t>(_threshold));
  showProcessed();
}

// Shows a new _processed, which must not be null, centred in the view. A cut of 640 x 853 in a
// view of 640 x 1136 goes to x 0 and y 142, rounded from 141.5 so that it lies on whole pixels.
void AddNewItem::showProcessed() {
  // Strokes on another picture cannot be undone on this one.
  _strokes.clear();
  showUndo();
  _picture->setBuffer(_processed);
  _picture->setPosition(std::round((Device::viewWidth() - _processed->width()) / 2.0),
                        std::round((Device::viewHeight() - _processed->height()) / 2.0));
}

// Makes the cut again at the current threshold. The stroke is ended and the smart cut left first,
// as both work on the cut that is about to be replaced.
void AddNewItem::recalculate() {
  if (!_photo) return;
  endStroke();
  leaveSmartCut();
  showBackRemoving();
  // A second tap within the delay replaces the first, so that one fill runs and not two.
  cancelPendingRecalc();
  // The overlay is drawn before the fill blocks the thread.
  _pendingRecalc = _stage.clock().delayedCall(kRecalcDelayMs, [this] {
    // Cleared first, because the call has now fired and its id must not be cancelled later.
    _pendingRecalc = 0;
    // Tested again, as the photo may have been released during the wait.
    if (_photo) processPhoto();
    _overlay->setVisible(false);
  });
}

// Zero stands for nothing pending, so this can be called at any time and more than once.
void AddNewItem::cancelPendingRecalc() {
  if (_pendingRecalc) _stage.clock().cancel(_pendingRecalc);
  _pendingRecalc = 0;
}

// Turns the smart cut off without cutting again, unlike setSmartCut(false). Its callers either
// replace the picture right after or release it, so a new cut here would be wasted.
void AddNewItem::leaveSmartCut() {
  if (!_smart || !_smart->active()) return;
  _smart->stop();
  smartCutButton->deactivate();
  eraseButton->setVisible(true);
  undoButton->setVisible(true);
}

// Lets go of the photo, the cut and the undo pictures. The smart cut is left first because it was
// started on these buffers, and the two pictures are detached before the pointers are dropped.
// Each caller ends a held stroke beforehand.
void AddNewItem::releaseBitmaps() {
  leaveSmartCut();
  _strokes.clear();
  showUndo();
  _picture->setBuffer(nullptr);
  _photoPicture->setBuffer(nullptr);
  _processed.reset();
  _photo.reset();
}

// Brings everything that shows the eraser as on back to off: the flag, the toggle, the size track
// and the guide. Ending the stroke comes first, so that its last callback cannot leave the guide
// visible.
void AddNewItem::eraserOff() {
  endStroke();
  stopKnobDrag();
  eraserActiv_bool = false;
  eraseButton->deactivate();
  _sizeHolder->setVisible(false);
  _guide->setVisible(false);
}

// Hides the editor only; the bitmaps stay, which lets onDone() hide it first and save afterwards.
void AddNewItem::hideEditor() {
  endStroke();
  stopKnobDrag();
  _editor->setVisible(false);
}

void AddNewItem::onCancel() {
  cancelPendingRecalc();
  hideEditor();
  releaseBitmaps();
  eraserOff();
  // For a new item, hiding the editor uncovers the form, and the user can choose another photo. A
  // stored piece has no form to return to, so the whole screen is left.
  if (_recut) {
    _recut.reset();
    _main.navigator->goBackScreen();
  }
}

void AddNewItem::onDone() {
  // Without a cut there is nothing to save, and the editor stays as it is.
  if (!_processed) return;
  cancelPendingRecalc();
  // Ends a held stroke, so that the pixels handed to the model are final.
  hideEditor();
  // saveItem takes its own copy of the pixels before it returns; the photo as scaled to the
  // view is kept beside the piece, so that its cut can be made again.
  if (_recut) {
    // Set before the call, so that saveFailed() knows which kind of save it was even if it comes
    // before the call returns.
    _savingRecut = true;
    const ItemRecord piece = *_recut;
    _recut.reset();
    _main.model->replaceItemCut(piece, _processed, _photo, *this);
  } else {
    _main.model->saveItem(item, _processed, *this, _photo);
  }
  _main.navigator->goBackScreen();
  // Only now, after the model has been given both bitmaps.
  releaseBitmaps();
  eraserOff();
}

// --- a stored piece's cut, made again -------------------------------------------------------

void AddNewItem::editCutOut(const ItemRecord& piece) {
  // A new request replaces one still loading, so that two pieces cannot open the editor one after
  // the other.
  _recutLoad.cancel();
  platform::FrameClock& clock = _stage.clock();
  // Two loads run in sequence, the original photo and then the stored cut, and the editor opens
  // only when both are there. The piece is captured by value, because the caller's record may be
  // gone when the files are decoded.
  _recutLoad = platform::loadPictureAsync(
      clock, _main.model->originalFile(piece.image),
      [this, piece, &clock](platform::DecodedImage original) {
        if (!original.ok()) {
          platform::log::line("Edit cut-out: no original photo: " + original.error);
          _main.model->tell(kNoOriginal);
          return;
        }
        // Takes over the same handle, so that one cancel() covers whichever load is running. The
        // photo's pixels travel in the callback until the cut has arrived.
        _recutLoad = platform::loadPictureAsync(
            clock, _main.model->itemFile(piece.image),
            [this, piece, photo = original.pixels](platform::DecodedImage picture) {
              // The two are laid over each other pixel by pixel, so they must be of equal size: a
              // photo of 640 x 853 with a cut of 640 x 850 is refused.
              if (!picture.ok() || picture.pixels->width() != photo->width() ||
                  picture.pixels->height() != photo->height()) {
                platform::log::line("Edit cut-out: the piece's picture cannot be used");
                _main.model->tell(Model::kPieceMissing);
                return;
              }
              openRecut(piece, photo, picture.pixels);
            });
      });
}

// Opens the editor on a stored piece with its own cut. Unlike showMedia(), it does not call
// processPhoto(), which would replace that cut by a threshold fill.
void AddNewItem::openRecut(const ItemRecord& piece, const platform::PixelBufferPtr& photo,
                           const platform::PixelBufferPtr& cutOut) {
  // Comes first, because it clears _recut and releases the bitmaps; what is set below would be
  // lost if it ran later.
  resetScreen();
  _recut = piece;
  _main.navigator->goForvardScreen(ScreenIndex::AddNewItem);
  _photo = photo;
  _processed = cutOut;
  showProcessed();
  _photoPicture->setBuffer(_photo);
  _photoPicture->setPosition(_picture->x(), _picture->y());
  _editor->setVisible(true);
  // The cut as it was stays shown; the smart cut seeds from it and refines with the strokes.
  smartCutButton->activate();
  eraseButton->setVisible(false);
  undoButton->setVisible(false);
  _smart->start(_photo, _processed, {}, false);
}

// --- threshold knob ---------------------------------------------------------------------------

void AddNewItem::showThreshold() {
  _threshold_tf->setText(kThresholdCaption + std::to_string(_threshold));
}

void AddNewItem::stopKnobDrag() {
  _thresholdKnob->stopDrag();
  _sizeKnob->stopDrag();
}

void AddNewItem::onThresholdMove() {
  _threshold = std::clamp(static_cast<int>(std::floor(_thresholdKnob->ratio() * kMaxThreshold)), 0,
                          kMaxThreshold);
  showThreshold();
}

// --- eraser -----------------------------------------------------------------------------------

void AddNewItem::onSizePress() {
  // Only one thing follows the finger at a time, so a stroke and the other knob are stopped first.
  // The guide then appears in the middle of the view as a preview of the size.
  endStroke();
  _thresholdKnob->stopDrag();
  _guide->setPosition(std::round(Device::viewWidth() / 2.0),
                      std::round(Device::viewHeight() / 2.0));
  _guide->setVisible(true);
}

void AddNewItem::onSizeMove() {
  // A ratio of 0.5 gives half of toolsize; one of 0.05 is raised to 0.1.
  const double side = toolsize * std::max(kMinBrushRatio, _sizeKnob->ratio());
  _guide->setWidth(side);
  _guide->setHeight(side);
}

void AddNewItem::onSizeRelease() {
  _guide->setVisible(false);
  // The brush takes its size from the guide as shown, so that the disc erased matches the circle
  // seen. It is a whole number of at least 1, and it changes on release and not during the drag.
  _brush.setDiameter(std::max(1, static_cast<int>(std::lround(_guide->width()))));
}

// Used for the guide and for the brush alike, so that both stay on the same spot. At factor 1, a
// finger at (300, 500) erases round (300, 430).
platform::Point AddNewItem::discCentre(platform::Point stagePoint) const {
  return {stagePoint.x, stagePoint.y - _lift};
}

void AddNewItem::showGuideAt(platform::Point stagePoint) {
  // The guide is a child of the editor, so it needs editor coordinates; the brush converts the
  // same centre into the picture's own.
  const platform::Point c = _editor->globalToLocal(discCentre(stagePoint));
  _guide->setPosition(c.x, c.y);
  _guide->setVisible(true);
}

// Begins an eraser stroke, or passes the touch to the smart cut while that is on. A stroke already
// held, by another finger for instance, is ended first, so that one stroke runs at a time.
void AddNewItem::onPictureTouch(const platform::TouchEvent& e) {
  endStroke();
  if (_smart->active()) {
    _smart->pictureTouched(e);
    return;
  }
  // Without the eraser a touch on the picture does nothing, not even the guide.
  if (!eraserActiv_bool || !_processed) return;
  stopKnobDrag();
  showGuideAt(e.stage);
  // The pixels before the stroke, kept if the stroke erases anything.
  PixelRecord before;
  // Taken before the brush begins, since the brush changes the very buffer shown in the picture.
  before.take(_picture);
  _strokes.push_back(std::move(before));
  // Each record holds a whole picture, so their number is limited; the oldest goes, and with it
  // the chance to undo that far.
  if (_strokes.size() > kMaxStrokes) _strokes.pop_front();
  // The brush asks for the pixels through a callback and not by a fixed pointer, because
  // _processed can be replaced. The other callbacks place the disc, move the guide and close the
  // stroke.
  _brush.begin(
      _stage, *_picture,
      {.pixels = [this] { return _processed.get(); },
       .centre = [this](platform::Point p) { return _picture->globalToLocal(discCentre(p)); },
       .moved = [this](platform::Point p) { showGuideAt(p); },
       .ended = [this] { strokeEnded(); }});
}

void AddNewItem::strokeEnded() {
  _guide->setVisible(false);
  // A press that erased nothing leaves nothing to undo.
  if (!_strokes.empty() && _processed) {
    // Compares the whole picture with the record taken at the touch. The sizes are compared first,
    // so the pixels are read only when they can match.
    const platform::PixelBufferPtr& was = _strokes.back().bitmap();
    if (!was || (was->width() == _processed->width() && was->height() == _processed->height() &&
                 was->getPixels(was->rect()) == _processed->getPixels(_processed->rect())))
      _strokes.pop_back();
  }
  showUndo();
}

// Ends a stroke still held, so that it is the one undone, then puts back the newest record and
// drops it. After three strokes, two calls leave one to undo.
void AddNewItem::undoStroke() {
  endStroke();
  if (_strokes.empty()) return;
  _strokes.back().restore();
  _strokes.pop_back();
  showUndo();
}

void AddNewItem::showUndo() {
  if (undoButton) setEnabled(*undoButton, !_strokes.empty());
}

// The banded text is made with the whole view as its width and then narrowed to the measured words
// and their gutters, so that the band covers no more than it has to.
std::shared_ptr<platform::TextField> AddNewItem::makeSliderLabel(const std::string& name,
                                                                 const char* text) {
  auto label = makeBandedText(name, text, Device::viewWidth(), scaled(kSliderLabelSize));
  label->setSize(std::ceil(label->textWidth() + 2 * platform::TextField::kGutter), label->height());
  return label;
}

// Also called when no stroke is held, as by resetScreen() in the constructor, so the brush's end()
// has to allow for that.
void AddNewItem::endStroke() {
  _brush.end();
}

}  // namespace kelmora
