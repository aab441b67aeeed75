#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/mobile/ui/KineticScroller.h"
#include "app/mobile/ui/UIDivider.h"
#include "app/mobile/ui/UIListItem.h"
#include "platform/display/Container.h"
#include "platform/display/Shape.h"
#include "platform/display/Stage.h"
#include "platform/events/InputEvents.h"
#include "platform/tween/Tween.h"

namespace kelmora {

// The app's vertical kinetic list: a clipped window over a column, or a grid of `collumn`
// columns, of rows (UIListItem buttons and UIDivider section headers). The user drags it with
// one finger and throws it; past either end the content follows the finger at half distance
// and springs back. A tap on a row becomes the selection and is reported as "Change"
// (UIListChangeEvent); a mouse wheel over the list scrolls it within its limits.
//
// Touch handling, as a table:
//
//   touch-down on a row or the hit      stop any throw (no end step, so listMoving keeps its
//   background (anywhere on the content) value); remember the finger; follow moves and the
//                                       next release anywhere on the screen
//   touch-down on a stuck header        nothing: the overlay starts no drag
//   move, finger > 20 screen pixels     listMoving := true; the pressed row, unless "ACTIV",
//   from where it went down             is deactivated (its press ends without "Tap")
//   move                                content follows the finger (its target rounded to a
//                                       whole pixel), at half distance beyond either end
//   release                             a throw from the sampled velocity, coming to rest
//                                       inside the limits; listMoving := false when it ends
//
// Every release starts a throw, one without movement included (zero velocity, 0.3 s); a
// touch-down while listMoving is true presses no row, so a touch that stops a coasting list
// never selects. The drag and the throw run on a KineticScroller.
//
// Rows are the owner's objects; the list holds them while they are in it and drops its
// listeners when they leave. For long lists the list keeps rows outside the window out of
// the drawing (it owns their `visible` flag while they are in it; every row keeps its place,
// index and behaviour) and tells its owner through visibleRangeChanged which rows are near
// the window, so that heavy content can be loaded as rows come near and released far away.
//
// Lists of thousands of rows keep them as the owner's records instead: a tail of rows of one
// size after the rows held (setVirtualRows), whose display rows exist only while they are in
// or near the window. The list asks its owner for a row as it comes within half a window
// height of the window and lets go of it beyond one window height; the tail's rows take
// touches, selection events and their `index` (their list position) as held rows do, and the
// content is as tall as if every row were in it.
class UIList : public platform::Container {
 public:
  using RowPtr = std::shared_ptr<UIListItem>;
  using DividerPtr = std::shared_ptr<UIDivider>;

  // Finger travel, in screen pixels, up to which a touch is not yet a drag.
  static constexpr double kDragThreshold = 20;
  // Velocity samples are taken at most once per this many milliseconds of moves.
  static constexpr double kSampleMs = 50;

  // The window is (0, listY, listWidth, listHeight) in the list's coordinates; its top is
  // the scroll limit.
  UIList(double listWidth, double listHeight, double listY);
  ~UIList() override;

  // Appends a row: its `index` becomes its position, it is laid out at the cursor.
  void addItem(const RowPtr& row);
  // Appends a section header and keeps a snapshot of it for when it sticks to the top.
  void addDividerItem(const DividerPtr& divider);
  // Fills the list with rows whose `index` the owner has set, from the layout origin and
  // with the content back at the window top; the hit background then covers the content.
  // A list that still holds rows is cleared first.
  void populate(const std::vector<RowPtr>& rows);
  // Lets go of every row (and every header snapshot), puts the cursor back at its origin and
  // the content at the window top. Stops any drag or throw.
  void clearList();
  // The same as clearList().
  void destroyList();
  // Removes the given rows, last given first. The cursor goes to each removed row's place,
  // so the next row added takes the place of the first given one; the remaining rows keep
  // their places and `index` values. Rows not in the list are ignored.
  void removeItems(const std::vector<platform::DisplayObjectPtr>& rows);
  void removeItems(const std::vector<RowPtr>& rows);

  // The row at position i (dividers included; a tail row only while it exists), or null.
  platform::DisplayObjectPtr getItem(int i) const;
  // The rows held, without the tail.
  const std::vector<platform::DisplayObjectPtr>& listItems_arr() const { return _rowObjects; }
  // The rows held and the tail's rows.
  int count() const { return static_cast<int>(_rowObjects.size()) + _tail.count; }

  // --- the tail of rows made near the window ---
  // Builds the display row for tail position i; the list sets its `index`.
  using MakeRow = std::function<RowPtr(int i)>;
  // The list has taken (placed and measured) / let go of the row made for tail position i.
  using ReleaseRow = std::function<void(int i, const RowPtr& row)>;
  using TakenRow = ReleaseRow;
  // A tail of `rows` rows after the rows held, laid out from the cursor on as addItem lays
  // them out, each of the size of the first (made at once and measured before `taken` runs
  // for it: content that arrives late, such as a picture, belongs in `taken`). Replaces the
  // tail there was (its rows are released); 0 rows removes it. Rows held must not be added
  // or removed while a tail is there.
  void setVirtualRows(int rows, MakeRow make, ReleaseRow released, TakenRow taken = nullptr);
  // One row more at tail position i (0 to the tail's length) / the row at i gone: the rows
  // after it move one place on / back, with their `index`, and the content where it is.
  void insertVirtualRow(int i);
  void removeVirtualRow(int i);
  int virtualCount() const { return _tail.count; }
  // The list position of tail position 0.
  int firstVirtualIndex() const { return static_cast<int>(_rowObjects.size()); }
  // The display row of tail position i while it exists, else null.
  RowPtr virtualRow(int i) const;
  // The tail positions that have a display row, in order.
  std::vector<int> virtualRowsMade() const;
  // The content moves the least that puts tail position i wholly in the window (any throw
  // stops), so that its row is made and drawn.
  void revealVirtualRow(int i);
  // Scrolls the least that shows the whole of `obj`, a row or anything else inside a row of
  // this list, in the window; anything else is ignored.
  void revealObject(const platform::DisplayObject& obj);
  // Which way the content last moved: 1 towards later rows (content going up), -1 towards
  // earlier ones, 0 before any move.
  int scrollDirection() const { return _direction; }

  // Stops following the finger: the current drag ends without a throw. Content left beyond
  // an end eases back inside; otherwise the list is at rest at once.
  void stopScrolling();

  // `index` of the last tapped row.
  int activIndex = 0;
  // false: a tap deselects every other row.
  bool multiSelect = false;
  // Vertical and horizontal gaps between rows.
  int gap = 0;
  int gapX = 0;

  // True from the moment a drag passes the threshold until the throw that follows it ends.
  bool listMoving() const { return _listMoving; }
  const KineticScroller& scroller() const { return _scroller; }

  int collumn() const { return _collumn; }
  // Values below 1 become 1.
  void setCollumn(int columns);
  // The layout cursor; setting either also makes it the layout origin.
  double xDistance() const { return _cursorX; }
  double yDistance() const { return _cursorY; }
  void setXDistance(double x);
  void setYDistance(double y);

  // The window, in the list's coordinates.
  const platform::Rect& windowRect() const { return _bounds; }
  // Where the content is now: its y in the list's coordinates (the window top at rest at
  // the start).
  double contentY() const;

  // Rows near the window: those within one window height above or below it. Positions in
  // listItems_arr(), first and last (the smallest and largest near position when a layout
  // interleaves rows); -1 and -1 when none is.
  int firstNearRow() const { return _firstNear; }
  int lastNearRow() const { return _lastNear; }
  // Called whenever the near range changes, after the rows have been shown or hidden. The
  // callback may change what the rows show but must not add or remove rows. Tail rows
  // within one window height count, whether made or not.
  std::function<void(int first, int last)> visibleRangeChanged;

 private:
  struct Row {
    UIListItem* item = nullptr;    // a row that is a button
    UIDivider* divider = nullptr;  // or a section header
    platform::ListenerHandle tapListener;
    platform::ListenerHandle pressListener;
    int column = 0;      // the grid line counter before the row was placed
    double top = 0;      // extent in the content, measured when placed ...
    double bottom = 0;   // ... and again whenever the row is near the window
    bool drawn = false;  // overlaps the window
    bool stuck = false;  // a header hidden in the content while its snapshot shows
    uint64_t seen = 0;   // pass stamp of the last visibility pass that found it near
  };
  // A display row of the tail while it exists.
  struct Made {
    RowPtr row;
    platform::ListenerHandle tapListener;
    platform::ListenerHandle pressListener;
  };
  struct Tail {
    int count = 0;
    MakeRow make;
    ReleaseRow released;
    TakenRow taken;
    // Where tail position 0 lies: the cursor and the grid line counter when it was set.
    double x0 = 0, y0 = 0;
    int column0 = 0;
    // From one row to the next across and down, and a row's extent below its y.
    double stepX = 0, stepY = 0;
    double top = 0, bottom = 0;
    std::map<int, Made> made;
  };
  struct Snapshot {
    std::shared_ptr<platform::Picture> picture;
    int dividerIndex = 0;
    const UIDivider* divider = nullptr;
  };

  void take(const platform::DisplayObjectPtr& obj, UIListItem* item, UIDivider* divider);
  void positionItems(Row& row, platform::DisplayObject& obj);
  void releaseRow(size_t pos);
  void eraseRows(size_t pos);
  void afterRemoval();
  void resetLayout();

  // Stuck headers, then which rows are drawn; run after each layout, move and throw step.
  void refresh();
  void hideItems();
  void updateRows();
  void rebuildIndex();
  void applyVisibility(size_t pos);
  Snapshot* snapshotOf(const UIDivider* divider);
  void dropSnapshot(const UIDivider* divider);

  // The tail: a row's place, its extent in the content, making and letting go.
  platform::Point tailPlace(int i) const;
  double tailBottom() const;
  void makeTailRow(int i, RowPtr row);
  void releaseTailRow(std::map<int, Made>::iterator it);
  void releaseTail();
  void updateTail(double winTop, double winBottom, int& first, int& last);
  void shiftTail(int from, int by);

  void setBackHeight(double h);
  void fitBack();
  double overlap() const;

  void onContentDown(platform::TouchEvent& e);
  void onFingerMoved(const platform::TouchEvent& e);
  void onWheel(platform::WheelEvent& e);
  void onRowPress(UIListItem& row);
  void onRowTap(UIListItem& row);
  void cancelPress();
  void stopMotion();

  platform::Rect _bounds;
  std::shared_ptr<platform::Container> _listContaner = std::make_shared<platform::Container>();
  std::shared_ptr<platform::Container> _dividerCont = std::make_shared<platform::Container>();
  std::shared_ptr<platform::Shape> _back = platform::Shape::create();
  bool _backFitted = false;

  std::vector<platform::DisplayObjectPtr> _rowObjects;  // listItems_arr, in display order
  std::vector<Row> _rows;                               // one per entry of _rowObjects
  std::vector<size_t> _dividerRows;                     // positions of the headers
  std::vector<Snapshot> _dividers_arr;                  // in order of adding
  std::vector<std::shared_ptr<platform::Picture>> _dividersActiv_arr;  // stuck, last on top

  // Row positions by their top, for finding the rows near the window without a walk of all.
  std::vector<size_t> _byTop;
  bool _indexDirty = false;
  bool _fullPass = true;
  double _tallestRow = 0;
  std::vector<size_t> _nearRows;
  std::vector<size_t> _nearScratch;
  uint64_t _pass = 0;
  int _firstNear = -1, _lastNear = -1;

  Tail _tail;
  double _lastContentY = 0;
  int _direction = 0;

  int _collumn = 1;
  double _originX = 0, _originY = 0;
  double _cursorX = 0, _cursorY = 0;
  int _coll = 0;

  bool _listMoving = false;
  // The row whose press the current touch began, until the release; a drag past the
  // threshold cancels that press.
  UIListItem* _pressedRow = nullptr;

  // Where the finger of the drag in progress went down, in stage pixels.
  double _downStageY = 0;
  KineticScroller _scroller;
};

}  // namespace kelmora
