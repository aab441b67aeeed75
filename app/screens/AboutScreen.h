#pragma once

#include <memory>
#include <string>

#include "app/mobile/ui/KineticScroller.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"

namespace kelmora {

class Main;
class UIButton;

// Screen 7: a text about the app and its makers under the header ("About" and the back
// button). The text lies in a holder directly below the header (the header is drawn above
// it) and is moved by the finger:
//
//   touch-down on the text   any throw stops; the holder follows the finger one to one,
//                            vertically only and with practically no limit
//   release (anywhere)       the holder is thrown downwards at a fixed 100 px/s and comes
//                            to rest inside [bounds.top - overlap, bounds.top], where
//                            overlap is how much taller the holder is than the bounds
//
// So a text pulled anywhere settles back inside its range, and one shorter than the bounds
// always settles at the top. Drag and throw run on a KineticScroller. The text's link shows but is
// not followed (it takes no touches). Escape on a keyboard goes back as the header's button does.
class AboutScreen : public platform::Container {
 public:
  // Build settings named in the text.
  static const std::string COMPANY_NAME;
  static const std::string FACEBOOK_PAGE;

  explicit AboutScreen(Main& main);
  ~AboutScreen() override;

  // The text's markup: three sections ("What?", "Why?", "Who?"), each a heading in the bold
  // face followed by a smaller paragraph; the last one names the company, the contact
  // address and the Facebook page (a link whose text is its address).
  static std::string aboutMarkup(int bodySize);

  struct Bounds {
    double top = 0;     // the header's height
    double height = 0;  // the view's height - (header height + 100 x factor)
  };

  std::shared_ptr<platform::Container> aboutText_sp;
  std::shared_ptr<platform::TextField> aboutText_tf;
  std::shared_ptr<UIButton> backButton;
  Bounds bounds;

  // Whether the holder is being thrown (after a release) now.
  bool throwing() const { return _scroller->throwing(); }
  const KineticScroller& scroller() const { return *_scroller; }

 private:
  Main& _main;
  platform::Stage& _stage;
  std::shared_ptr<platform::Picture> _background;
  std::unique_ptr<KineticScroller> _scroller;
  platform::ListenerHandle _escape;
};

}  // namespace kelmora
