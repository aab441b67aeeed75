/*
 * Builds and places one captioned input of a form. `build` creates caption, box picture and text
 * field, adds them to the form in that order so the text lies over its box, and leaves the
 * vertical placing to `moveTo`. That in turn goes through `placeBox`, the one place where the
 * three y positions are set. Listeners on the field pass edits to the caller and tint the box
 * while the field has focus.
 */
#include "app/screens/ShareField.h"

#include <cmath>
#include <utility>

#include "app/apputils/Assets.h"
#include "app/apputils/FieldName.h"
#include "app/apputils/Layout.h"
#include "app/art/Style.h"
#include "platform/access/Access.h"
#include "platform/events/Event.h"
#include "platform/events/InputEvents.h"

namespace kelmora {

namespace {

// The focused field's box, tinted by its colour multipliers.
platform::ColorTransform focusTint() {
  platform::ColorTransform tint;
  tint.redMultiplier = 0.5;
  tint.greenMultiplier = 0.8;
  tint.blueMultiplier = 1;
  return tint;
}

// Reference pixels, multiplied by the screen factor.
constexpr double kCaptionSize = 24;
constexpr double kInputSize = 30;
constexpr double kCaptionGap = 4;  // between a caption and its box
constexpr double kPadding = 16;    // the text inside its box

}  // namespace

ShareField ShareField::build(platform::Container& form, const std::string& captionText,
                             const std::string& fieldName, const std::string& backPicture,
                             bool multiline, double x, double y, double width, double height,
                             std::function<void(const std::string&)> onEdit) {
  ShareField f;
  const platform::TextFormat captionFormat =
      textFormat(scaledInt(kCaptionSize), art::colour::kGreyInk);
  f.caption = makeLabel(fieldName + "_caption", captionFormat);
  f.caption->setSize(width, std::ceil(lineBoxHeight(captionFormat)));
  f.caption->setText(captionText);
  f.caption->setPosition(x, y);
  form.addChild(f.caption);

  f.back = Assets::getTexture(backPicture);
  f.back->setName(fieldName + "_back");
  f.back->setSmoothing(true);
  f.back->setWidth(width);
  // A height of 0 or less keeps the height the picture has by itself.
  if (height > 0) f.back->setHeight(height);
  f.back->setX(x);
  form.addChild(f.back);

  f.field = std::make_shared<platform::TextField>();
  f.field->setName(fieldName);
  // The `kelmora::` is needed: the parameter `fieldName` hides the function of the same name.
  f.field->access().description = kelmora::fieldName(captionText);
  f.field->setType(platform::TextFieldType::Input);
  f.field->setMultiline(multiline);
  f.field->setWordWrap(multiline);
  f.field->setDefaultTextFormat(textFormat(scaledInt(kInputSize), art::colour::kBlack));
  const double padding = scaled(kPadding);
  const double lineH = lineBoxHeight(f.field->defaultTextFormat());
  // Padding is taken off both sides: at factor 1 a box 400 wide leaves 368 for text. A single-line
  // field is just one line high, so that `placeBox` can centre it.
  f.field->setSize(f.back->width() - 2 * padding,
                   multiline ? f.back->height() - 2 * padding : lineH);
  f.field->setX(x + padding);
  form.addChild(f.field);
  // Comes after all sizes are set, because the placing reads the heights of caption, box and
  // field.
  f.moveTo(y);

  // Plain pointers, as a shared pointer to the field inside its own listener would keep it alive
  // for ever. The box must therefore last as long as the field can gain or lose focus.
  platform::TextField* field = f.field.get();
  platform::Picture* back = f.back.get();
  f.field->addEventListener(platform::events::kChange,
                            [field, onEdit = std::move(onEdit)](platform::Event&) {
                              if (onEdit) onEdit(field->text());
                            });
  f.field->addEventListener(platform::FocusEvent::kFocusIn,
                            [back](platform::Event&) { back->setColorTransform(focusTint()); });
  f.field->addEventListener(platform::FocusEvent::kFocusOut, [back](platform::Event&) {
    back->setColorTransform(platform::ColorTransform{});
  });
  return f;
}

// With a caption 29 high, a gap of 4 and `y` 100, the box goes to 133 and `placeBox` counts back
// to 100 for the caption. Rounding the box can shift the caption by up to half a pixel.
void ShareField::moveTo(double y) {
  placeBox(std::round(y + caption->height() + scaled(kCaptionGap)));
}

void ShareField::placeBox(double y) {
  // The box moves first, since the field's position is taken from it.
  back->setY(y);
  caption->setY(y - caption->height() - scaled(kCaptionGap));
  if (field->multiline()) {
    field->setY(back->y() + scaled(kPadding));
  } else {
    // A field 35 high in a box 60 high at 133 starts at 145.5, rounded to 146.
    field->setY(std::round(back->y() + (back->height() - field->height()) / 2));
  }
}

double ShareField::bottom() const {
  return back->y() + back->height();
}

}  // namespace kelmora
