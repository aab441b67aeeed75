#pragma once

#include <memory>
#include <string>

#include "app/model/SaveOutcome.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace kelmora {

// The overlay over a whole screen while a picture is saved: the translucent backdrop over
// the view and, as one block in its middle, the percentage and "Saving image" in white.
// Hidden until a save begins; it takes the touches meant for the screen under it meanwhile.
// As a save's outcome it shows the progress and hides at the end, whichever end.
class ProgressOverlay : public platform::Container, public SaveOutcome {
 public:
  // `stem` names the parts: stem + "er" the overlay, stem + "erBack" its backdrop, stem +
  // "_tf" the percentage and stem + "Text_tf" the caption ("preload" gives "preloader",
  // "preloaderBack", "preload_tf" and "preloadText_tf").
  explicit ProgressOverlay(const std::string& stem);

  // Shown, with percent + "%".
  void showPercent(int percent);
  // Hidden, the percentage back at "0%".
  void hide();
  bool showing() const { return visible(); }
  std::string percentText() const { return _percent->text(); }
  const std::shared_ptr<platform::TextField>& percentField() const { return _percent; }
  const std::shared_ptr<platform::TextField>& captionField() const { return _caption; }

  void saveProgress(int percent) override { showPercent(percent); }
  void saveDone() override { hide(); }
  void saveFailed(const std::string&) override { hide(); }

 private:
  std::shared_ptr<platform::TextField> _percent;
  std::shared_ptr<platform::TextField> _caption;
};

}  // namespace kelmora
