#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/CalendarDate.h"
#include "app/model/MonthGrid.h"
#include "app/model/Records.h"
#include "app/popup/PopupLayer.h"
#include "platform/display/Container.h"
#include "platform/display/Picture.h"
#include "platform/io/PictureLoader.h"
#include "platform/text/TextField.h"

namespace platform {
class Stage;
}

namespace kelmora {

class Model;
class UIButton;

// The wear diary's calendar, over the whole view from the home screen's footer: a month in
// weeks from the locale's first weekday, each day a cell (day_YYYY-MM-DD) with the thumbnail
// of the outfit worn or small thumbnails of the pieces, today ringed. The arrows (calPrev,
// calNext) and a swipe to either side change the month. Tapping a day lists what was worn on
// it below the grid, each record with its removal (removeWorn); tapping an outfit there opens
// it in the favourite viewer. Escape and the back button close the calendar.
class CalendarScreen : public platform::Container {
 public:
  // What the calendar asks of the app around it.
  struct Links {
    // The thumbnail file of a piece's picture, and the file of an outfit.
    std::function<std::filesystem::path(const std::string& image)> pieceThumbnail;
    std::function<std::filesystem::path(const std::string& image)> outfitPicture;
    // The favourite viewer on the outfit of this id.
    std::function<void(const std::string& favId)> openOutfit;
    // Extra buttons of the footer, in order from the right edge; may be empty.
    std::vector<std::shared_ptr<UIButton>> footerButtons;
  };

  static constexpr const char* kTitle = "What I Wore";
  static constexpr const char* kNothingWorn = "Nothing recorded on this day.";
  static constexpr int kThumbsADay = 2;

  CalendarScreen(platform::Stage& stage, Model& model, Links links);
  ~CalendarScreen() override;

  // Opens on the month of today, today's records listed.
  void open();
  void close();
  bool isOpen() const { return _layer.open(); }
  // Shows the month that holds `day`; its records are read anew.
  void showMonth(const CalendarDate& day);
  // Lists the records of a day of the month shown.
  void selectDay(const CalendarDate& day);

  const MonthGrid& grid() const { return _grid; }
  const WearRecords& monthRecords() const { return _records; }
  const std::optional<CalendarDate>& selectedDay() const { return _selected; }
  // The lines of the selected day's list, as shown.
  std::vector<std::string> dayLines() const;
  std::string monthTitle() const { return _monthTitle->text(); }
  // Cell pictures still being loaded.
  size_t pendingLoads() const { return _loads.size(); }
  // The thumbnails of a day's cell, as placed.
  size_t thumbnailsOf(const CalendarDate& day) const;

 private:
  struct DayRow {
    std::shared_ptr<platform::Container> holder;
    std::shared_ptr<platform::TextField> name;
    std::shared_ptr<UIButton> remove;
    std::string wearId;
    std::string favId;
  };
  void build();
  void buildDayList();
  void drawMonth();
  void placeThumbnails();
  void loadInto(const std::filesystem::path& file, const std::shared_ptr<platform::Picture>& at,
                double side);
  void listDay();
  void removeRecord(const std::string& wearId);
  void onKey(platform::KeyboardEvent& e);
  std::string nameOf(const WearRecord& record) const;

  platform::Stage& _stage;
  Model& _model;
  Links _links;
  PopupLayer _layer;
  MonthGrid _grid;
  CalendarDate _today;
  WearRecords _records;
  ItemRecords _pieces;
  std::optional<CalendarDate> _selected;

  double _cellW = 0, _cellH = 0, _gridY = 0;
  std::shared_ptr<platform::TextField> _monthTitle;
  std::shared_ptr<UIButton> _prev;
  std::shared_ptr<UIButton> _next;
  std::vector<std::shared_ptr<platform::TextField>> _weekdays;
  std::shared_ptr<platform::Container> _month;
  std::shared_ptr<platform::Picture> _cells;
  std::shared_ptr<platform::Container> _thumbs;
  std::shared_ptr<platform::Container> _hits;
  std::shared_ptr<platform::Container> _dayList;
  std::shared_ptr<platform::TextField> _dayTitle;
  std::shared_ptr<platform::TextField> _dayEmpty;
  std::vector<DayRow> _rows;
  // The rows of the list before, kept until the next: a removal's own button is among them
  // while its tap is still being dispatched.
  std::vector<DayRow> _retired;
  std::vector<std::unique_ptr<platform::PictureLoad>> _loads;
};

}  // namespace kelmora
