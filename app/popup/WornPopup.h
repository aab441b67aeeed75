#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/model/CalendarDate.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/text/TextField.h"

namespace platform {
class Stage;
}

namespace kelmora {

class UIButton;

// Asks on which day something was worn: a small panel with the date (wornDate; "Today" at
// first), an arrow to the day before (wornPrev) and one to the day after (wornNext; inert on
// today, since nothing is worn in the future), and Cancel / Done (wornCancel / wornDone).
// Yesterday and the day before are one and two taps away. Done hands the date shown to the
// opener's answer and closes; Cancel and Escape close without an answer; Enter is Done, Left
// and Right move a day. The backdrop blocks touches to what lies below.
class WornPopup : public platform::Container {
 public:
  using Answer = std::function<void(const CalendarDate&)>;

  static constexpr const char* kTitle = "Worn on";
  static constexpr const char* kToday = "Today";
  static constexpr const char* kYesterday = "Yesterday";

  explicit WornPopup(platform::Stage& stage);
  ~WornPopup() override;

  // Opens with `today` shown; Done answers `answer`.
  void open(const CalendarDate& today, Answer answer);
  void close();
  bool isOpen() const { return _layer.open(); }

  // The date shown, and its words ("Today", "Yesterday", "Friday 1 January 2027").
  const CalendarDate& date() const { return _date; }
  std::string dateText() const { return _dateText->text(); }
  // How a date reads beside `today`.
  static std::string words(const CalendarDate& date, const CalendarDate& today);

 private:
  void step(int days);
  void show();
  void onDone();
  void onKey(platform::KeyboardEvent& e);

  PopupLayer _layer;
  Answer _answer;
  CalendarDate _today;
  CalendarDate _date;
  std::shared_ptr<platform::Container> _panel;
  std::shared_ptr<platform::TextField> _dateText;
  std::shared_ptr<UIButton> _prev;
  std::shared_ptr<UIButton> _next;
  std::shared_ptr<UIButton> _cancel;
  std::shared_ptr<UIButton> _done;
};

}  // namespace kelmora
