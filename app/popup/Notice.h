#pragma once

#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/tween/TweenEngine.h"

namespace platform {
class Shape;
class Stage;
class TextField;
}  // namespace platform

namespace kelmora {

// One short line over whatever screen or popup is showing, in a dark pill near the bottom of
// the view, that fades out after a few seconds: how the app tells the user that something
// they asked for did not happen (a save that failed, a picture that cannot be read). It takes
// no touches, so the screen below stays usable while it shows; a new line replaces the one
// showing and starts its time again. Named "notice", its text field "notice_tf".
class Notice : public platform::Container {
 public:
  static constexpr double kShowSeconds = 3.0;
  static constexpr double kFadeSeconds = 0.5;

  explicit Notice(platform::Stage& stage);
  ~Notice() override;

  void show(const std::string& text);
  // The line last shown, also while it fades; empty before the first.
  const std::string& text() const { return _text; }
  bool showing() const { return visible() && alpha() > 0; }

 private:
  void layout();

  platform::Stage& _stage;
  std::shared_ptr<platform::Shape> _pill;
  std::shared_ptr<platform::TextField> _text_tf;
  std::string _text;
  platform::TweenPtr _fade;
};

}  // namespace kelmora
