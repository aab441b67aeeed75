#pragma once

#include <memory>
#include <string>

#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace kelmora {

class UIButton;

// The header bar of the profile, settings and about screens: the picture "NEWITEM_HEADER",
// a centred one-line title (41 x factor, the text colour, no touches) and the back button
// ("ITEM_BUTTON_UP"/"ITEM_BUTTON_DOWN") at its left edge. The owner listens to the button.
struct TitledHeader {
  std::shared_ptr<platform::Container> bar;
  std::shared_ptr<platform::TextField> title;
  std::shared_ptr<UIButton> back;
  // The bar picture's height: where the content below the header starts.
  double height = 0;
};

// `name` names the bar, `backName` the back button.
TitledHeader makeTitledHeader(const std::string& name, const std::string& title,
                              const std::string& backName);

}  // namespace kelmora
