#include "app/mobile/ui/UIList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/mobile/ui/events/TapEvent.h"
#include "app/mobile/ui/events/UIListChangeEvent.h"
#include "platform/access/Access.h"
#include "platform/display/Stage.h"

namespace kelmora {

namespace {
// The hit background's height in an empty list, and the margin it gets below the content.
constexpr double kBackHeight = 10;
// The throw: velocity lost per second, duration bounds and the time the content may spend
// past an end before it is back.
constexpr double kResistance = 500;
constexpr double kMinThrowSeconds = 0.3;
constexpr double kMaxThrowSeconds = 10;
constexpr double kOvershootSeconds = 1;
// One wheel notch scrolls this fraction of the window.
constexpr double kWheelStepFraction = 0.125;

KineticScroller::Settings listScroll() {
  KineticScroller::Settings s;
  s.elastic = true;
  s.roundPixels = true;
  s.resistance = kResistance;
  s.minThrowSeconds = kMinThrowSeconds;
  s.maxThrowSeconds = kMaxThrowSeconds;
  s.overshootSeconds = kOvershootSeconds;
  s.sampleMs = UIList::kSampleMs;
  return s;
}
}  // namespace

UIList::UIList(double listWidth, double listHeight, double listY)
    : _bounds{0, listY, listWidth, listHeight},
      _scroller(_listContaner, *this,
                [this] {
                  return KineticScroller::Range{_bounds.y - overlap(), _bounds.y};
                },
                listScroll(),
                {.fingerMoved = [this](const platform::TouchEvent& e) { onFingerMoved(e); },
                 .followed =
                     [this] {
                       if (platform::Stage* s = stage()) s->requestImmediateRedraw();
                       refresh();
                     },
                 // The press ends with this release; a later drag must not cancel that row.
                 .released = [this] { _pressedRow = nullptr; },
                 .stepped = [this] { refresh(); },
                 .settled = [this] { _listMoving = false; }}) {
  _listContaner->setY(listY);
  _dividerCont->setY(listY);
  setBackHeight(kBackHeight);
  _listContaner->addChild(_back);
  addChild(_listContaner);
  addChild(_dividerCont);
  // A plain clip: the content is drawn live, never cached as a bitmap.
  setClipRect(_bounds);
  _listContaner->on<platform::TouchEvent>(platform::TouchEvent::kBegin,
                                          [this](platform::TouchEvent& e) { onContentDown(e); });
  // The keyboard moves along the rows and brings the next one into the window.
  access().role = platform::AccessRole::List;
  access().reveal = [this](platform::DisplayObject& obj) { revealObject(obj); };
  on<platform::WheelEvent>(platform::WheelEvent::kWheel,
                           [this](platform::WheelEvent& e) { onWheel(e); });
}

UIList::~UIList() {
  stopMotion();
  _listContaner->removeAllEventListeners();
  // The owner may be going too: its rows are handed back without a call.
  for (auto& [i, m] : _tail.made) {
    m.tapListener.reset();
    m.pressListener.reset();
    m.row->_list = nullptr;
    m.row->setVisible(true);
  }
  for (size_t pos = 0; pos < _rows.size(); ++pos) {
    Row& r = _rows[pos];
    if (r.item) {
      r.tapListener.reset();
      r.pressListener.reset();
      r.item->_list = nullptr;
    }
    _rowObjects[pos]->setVisible(true);
  }
}

// --- filling and emptying ---------------------------------------------------------------------

void UIList::addItem(const RowPtr& row) {
  if (!row || row->_list == this) return;
  if (row->_list) row->_list->removeItems(std::vector<RowPtr>{row});
  row->index = count();
  take(row, row.get(), nullptr);
  fitBack();
  refresh();
}

void UIList::addDividerItem(const DividerPtr& divider) {
  if (!divider || divider->parent() == _listContaner.get()) return;
  // A divider belongs to one list at a time.
  if (platform::Container* content = divider->parent()) {
    if (auto* other = dynamic_cast<UIList*>(content->parent());
        other && other->_listContaner.get() == content)
      other->removeItems(std::vector<platform::DisplayObjectPtr>{divider});
  }
  take(divider, nullptr, divider.get());
  auto snapshot = divider->getDivider();
  snapshot->setVisible(false);
  snapshot->setX(divider->x());
  _dividerCont->addChild(snapshot);
  _dividers_arr.push_back({snapshot, divider->index, divider.get()});
  fitBack();
  refresh();
}

void UIList::populate(const std::vector<RowPtr>& rows) {
  if (!_rowObjects.empty()) {
    clearList();
  } else {
    stopMotion();
    _listMoving = false;
  }
  resetLayout();
  for (const RowPtr& row : rows) {
    if (!row || row->_list == this) continue;
    if (row->_list) row->_list->removeItems(std::vector<RowPtr>{row});
    take(row, row.get(), nullptr);
  }
  _backFitted = true;
  fitBack();
  _fullPass = true;
  refresh();
}

void UIList::clearList() {
  stopMotion();
  _listMoving = false;
  releaseTail();
  _tail = {};
  for (size_t pos = _rows.size(); pos-- > 0;) releaseRow(pos);
  _rows.clear();
  _rowObjects.clear();
  _dividerRows.clear();
  // Header snapshots go with their dividers: a stuck one must not stay over an empty list.
  _dividers_arr.clear();
  _dividersActiv_arr.clear();
  _dividerCont->removeChildren();
  _pressedRow = nullptr;
  resetLayout();
  setBackHeight(kBackHeight);
  _backFitted = false;
  _byTop.clear();
  _indexDirty = false;
  _tallestRow = 0;
  _nearRows.clear();
  _fullPass = true;
  refresh();
}

void UIList::destroyList() {
  clearList();
}

void UIList::removeItems(const std::vector<RowPtr>& rows) {
  removeItems(std::vector<platform::DisplayObjectPtr>(rows.begin(), rows.end()));
}

void UIList::removeItems(const std::vector<platform::DisplayObjectPtr>& rows) {
  bool removed = false;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const platform::DisplayObject* wanted = it->get();
    if (!wanted) continue;
    // Owners drop trailing sections, so the search starts at the end.
    size_t pos = _rowObjects.size();
    while (pos-- > 0 && _rowObjects[pos].get() != wanted) {
    }
    if (pos >= _rowObjects.size()) continue;
    _cursorX = _rowObjects[pos]->x();
    _cursorY = _rowObjects[pos]->y();
    _coll = _rows[pos].column;
    releaseRow(pos);
    _rows.erase(_rows.begin() + static_cast<std::ptrdiff_t>(pos));
    _rowObjects.erase(_rowObjects.begin() + static_cast<std::ptrdiff_t>(pos));
    removed = true;
  }
  if (!removed) return;
  _dividerRows.clear();
  for (size_t pos = 0; pos < _rows.size(); ++pos)
    if (_rows[pos].divider) _dividerRows.push_back(pos);
  _indexDirty = true;
  _fullPass = true;
  _nearRows.clear();
  fitBack();
  refresh();
}

platform::DisplayObjectPtr UIList::getItem(int i) const {
  if (i < 0 || i >= count()) return nullptr;
  if (i >= firstVirtualIndex()) return virtualRow(i - firstVirtualIndex());
  return _rowObjects[static_cast<size_t>(i)];
}

// --- the tail ---------------------------------------------------------------------------------

void UIList::setVirtualRows(int rows, MakeRow make, ReleaseRow released, TakenRow taken) {
  releaseTail();
  _tail = {};
  if (rows > 0 && make) {
    _tail.count = rows;
    _tail.make = std::move(make);
    _tail.released = std::move(released);
    _tail.taken = std::move(taken);
    _tail.x0 = _cursorX;
    _tail.y0 = _cursorY;
    _tail.column0 = _coll;
    // Every row of the tail has the size of the first, laid out as positionItems would.
    // Measured where rows lie, since a row's bounds at a fractional place may span a pixel
    // more: across at the first place, down at the place that ends the first grid line.
    if (RowPtr first = _tail.make(0)) {
      first->setPosition(_tail.x0, _tail.y0);
      const platform::Rect across = first->boundsThrough(first->transform());
      _tail.stepX = std::trunc(across.width + gapX);
      first->setPosition(_tail.x0 + (_collumn - 1 - _tail.column0) * _tail.stepX, _tail.y0);
      const platform::Rect b = first->boundsThrough(first->transform());
      _tail.stepY = std::trunc(b.height + gap);
      _tail.top = b.isEmpty() ? 0 : b.top() - _tail.y0;
      _tail.bottom = b.isEmpty() ? 0 : b.bottom() - _tail.y0;
      makeTailRow(0, std::move(first));
    }
  }
  fitBack();
  refresh();
}

void UIList::insertVirtualRow(int i) {
  if (!_tail.make || i < 0 || i > _tail.count) return;
  ++_tail.count;
  shiftTail(i, 1);
  fitBack();
  refresh();
}

void UIList::removeVirtualRow(int i) {
  if (i < 0 || i >= _tail.count) return;
  if (auto it = _tail.made.find(i); it != _tail.made.end()) releaseTailRow(it);
  --_tail.count;
  shiftTail(i + 1, -1);
  fitBack();
  // Content left past the end that is now nearer comes back inside at once.
  const double y = std::clamp(contentY(), _bounds.y - overlap(), _bounds.y);
  if (y != contentY() && !_scroller.dragging()) {
    _scroller.stopThrow();
    _listContaner->setY(y);
  }
  refresh();
}

UIList::RowPtr UIList::virtualRow(int i) const {
  const auto it = _tail.made.find(i);
  return it == _tail.made.end() ? nullptr : it->second.row;
}

std::vector<int> UIList::virtualRowsMade() const {
  std::vector<int> out;
  out.reserve(_tail.made.size());
  for (const auto& [i, m] : _tail.made) out.push_back(i);
  return out;
}

void UIList::revealVirtualRow(int i) {
  if (i < 0 || i >= _tail.count) return;
  const double y = tailPlace(i).y;
  const double top = y + _tail.top, bottom = y + _tail.bottom;
  const double winTop = _bounds.y - contentY();
  double to = contentY();
  if (top < winTop)
    to = _bounds.y - top;
  else if (bottom > winTop + _bounds.height)
    to = _bounds.y - (bottom - _bounds.height);
  to = std::clamp(std::round(to), _bounds.y - overlap(), _bounds.y);
  if (to == contentY()) return;
  stopMotion();
  _listMoving = false;
  _listContaner->setY(to);
  refresh();
  if (platform::Stage* s = stage()) s->requestImmediateRedraw();
}

void UIList::revealObject(const platform::DisplayObject& obj) {
  if (!_listContaner->contains(&obj)) return;
  const platform::Rect r = obj.getBounds(this);
  double to = contentY();
  if (r.y < _bounds.y)
    to += _bounds.y - r.y;
  else if (r.y + r.height > _bounds.y + _bounds.height)
    to -= r.y + r.height - (_bounds.y + _bounds.height);
  to = std::clamp(std::round(to), _bounds.y - overlap(), _bounds.y);
  if (to == contentY()) return;
  stopMotion();
  _listMoving = false;
  _listContaner->setY(to);
  refresh();
  if (platform::Stage* s = stage()) s->requestImmediateRedraw();
}

platform::Point UIList::tailPlace(int i) const {
  const int k = _tail.column0 + i;
  const int line = k / _collumn, col = k % _collumn;
  const double x =
      line == 0 ? _tail.x0 + (col - _tail.column0) * _tail.stepX : _originX + col * _tail.stepX;
  return {x, _tail.y0 + line * _tail.stepY};
}

double UIList::tailBottom() const {
  if (_tail.count <= 0) return -std::numeric_limits<double>::infinity();
  return tailPlace(_tail.count - 1).y + _tail.bottom;
}

void UIList::makeTailRow(int i, RowPtr row) {
  if (!row || row->_list) return;
  UIListItem* item = row.get();
  item->_list = this;
  item->index = firstVirtualIndex() + i;
  Made m;
  m.row = row;
  m.pressListener = item->addEventListener<TapEvent>(
      TapEvent::PRESS, [this, item](TapEvent&) { onRowPress(*item); });
  m.tapListener =
      item->addEventListener<TapEvent>(TapEvent::TAP, [this, item](TapEvent&) { onRowTap(*item); });
  const platform::Point p = tailPlace(i);
  row->setPosition(p.x, p.y);
  row->setVisible(false);
  _listContaner->addChild(row);
  _tail.made[i] = std::move(m);
  if (_tail.taken) _tail.taken(i, row);
}

void UIList::releaseTailRow(std::map<int, Made>::iterator it) {
  const int i = it->first;
  const RowPtr row = std::move(it->second.row);
  _tail.made.erase(it);
  row->_list = nullptr;
  if (_pressedRow == row.get()) _pressedRow = nullptr;
  _listContaner->removeChild(row.get());
  // Back to the owner as it came: shown.
  row->setVisible(true);
  if (_tail.released) _tail.released(i, row);
}

void UIList::releaseTail() {
  while (!_tail.made.empty()) releaseTailRow(_tail.made.begin());
}

void UIList::shiftTail(int from, int by) {
  std::map<int, Made> moved;
  for (auto it = _tail.made.begin(); it != _tail.made.end();) {
    if (it->first < from) {
      ++it;
      continue;
    }
    auto node = _tail.made.extract(it++);
    node.key() += by;
    moved.insert(std::move(node));
  }
  for (auto& [i, m] : moved) {
    m.row->index = firstVirtualIndex() + i;
    const platform::Point p = tailPlace(i);
    m.row->setPosition(p.x, p.y);
  }
  _tail.made.merge(moved);
}

void UIList::updateTail(double winTop, double winBottom, int& first, int& last) {
  if (_tail.count <= 0 || !_tail.make) return;
  const double h = _bounds.height;
  const int columns = _collumn;
  // The tail positions whose rows overlap [a, b) of the content, or an empty range.
  auto within = [&](double a, double b) -> std::pair<int, int> {
    if (_tail.stepY <= 0) return {0, _tail.count - 1};
    const double y0 = _tail.y0;
    int lineFirst =
        std::max(0, static_cast<int>(std::floor((a - y0 - _tail.bottom) / _tail.stepY)));
    while (y0 + lineFirst * _tail.stepY + _tail.bottom <= a) ++lineFirst;
    const int lineLast = static_cast<int>(std::ceil((b - y0 - _tail.top) / _tail.stepY)) - 1;
    const int i0 = std::max(0, lineFirst * columns - _tail.column0);
    const int i1 = std::min(_tail.count - 1, (lineLast + 1) * columns - 1 - _tail.column0);
    return {i0, i1};
  };

  // Let go far from the window, made a little before the window reaches them.
  const auto [keep0, keep1] = within(winTop - h, winBottom + h);
  for (auto it = _tail.made.begin(); it != _tail.made.end();) {
    auto next = std::next(it);
    if (it->first < keep0 || it->first > keep1) releaseTailRow(it);
    it = next;
  }
  const auto [make0, make1] = within(winTop - h / 2, winBottom + h / 2);
  for (int i = make0; i <= make1; ++i) {
    if (_tail.made.contains(i)) continue;
    makeTailRow(i, _tail.make(i));
  }
  const auto [draw0, draw1] = within(winTop, winBottom);
  for (auto& [i, m] : _tail.made) m.row->setVisible(i >= draw0 && i <= draw1);

  const auto [near0, near1] = within(winTop - h, winBottom + h);
  if (near0 > near1) return;
  const int base = firstVirtualIndex();
  if (first < 0 || base + near0 < first) first = base + near0;
  last = std::max(last, base + near1);
}

void UIList::take(const platform::DisplayObjectPtr& obj, UIListItem* item, UIDivider* divider) {
  Row row;
  row.item = item;
  row.divider = divider;
  if (item) {
    item->_list = this;
    row.pressListener = item->addEventListener<TapEvent>(
        TapEvent::PRESS, [this, item](TapEvent&) { onRowPress(*item); });
    row.tapListener = item->addEventListener<TapEvent>(
        TapEvent::TAP, [this, item](TapEvent&) { onRowTap(*item); });
  }
  // Hidden until a visibility pass finds it near enough to the window to be drawn.
  obj->setVisible(false);
  _listContaner->addChild(obj);
  positionItems(row, *obj);
  const size_t pos = _rows.size();
  if (!_indexDirty && !_byTop.empty() && row.top < _rows[_byTop.back()].top) _indexDirty = true;
  if (!_indexDirty) _byTop.push_back(pos);
  _tallestRow = std::max(_tallestRow, row.bottom - row.top);
  if (divider) _dividerRows.push_back(pos);
  _rows.push_back(std::move(row));
  _rowObjects.push_back(obj);
}

void UIList::positionItems(Row& row, platform::DisplayObject& obj) {
  row.column = _coll;
  obj.setPosition(_cursorX, _cursorY);
  const platform::Rect b = obj.boundsThrough(obj.transform());
  _cursorX += std::trunc(b.width + gapX);
  if (++_coll >= _collumn) {
    _coll = 0;
    _cursorX = _originX;
    _cursorY += std::trunc(b.height + gap);
  }
  row.top = b.isEmpty() ? obj.y() : b.top();
  row.bottom = b.isEmpty() ? row.top : b.bottom();
}

void UIList::releaseRow(size_t pos) {
  Row& r = _rows[pos];
  const platform::DisplayObjectPtr obj = _rowObjects[pos];
  if (r.item) {
    r.tapListener.reset();
    r.pressListener.reset();
    r.item->_list = nullptr;
    if (_pressedRow == r.item) _pressedRow = nullptr;
  }
  if (r.divider) dropSnapshot(r.divider);
  _listContaner->removeChild(obj.get());
  // Back to the owner as it came: shown.
  obj->setVisible(true);
}

void UIList::resetLayout() {
  _cursorX = _originX;
  _cursorY = _originY;
  _coll = 0;
  _listContaner->setY(_bounds.y);
}

// --- layout properties ------------------------------------------------------------------------

void UIList::setCollumn(int columns) {
  _collumn = std::max(1, columns);
}

void UIList::setXDistance(double x) {
  _cursorX = _originX = x;
}

void UIList::setYDistance(double y) {
  _cursorY = _originY = y;
}

double UIList::contentY() const {
  return _listContaner->y();
}

void UIList::setBackHeight(double h) {
  auto& g = _back->graphics();
  g.clear();
  g.beginFill(0, 0);
  g.drawRect(0, 0, _bounds.width, h);
  g.endFill();
}

void UIList::fitBack() {
  if (!_backFitted) {
    // The tail's rows that are not made still count for the content's height: the back
    // reaches down to the tail's last row.
    setBackHeight(_tail.count > 0 ? std::max(kBackHeight, tailBottom()) : kBackHeight);
    return;
  }
  // The content's height as it would be with the back at its empty size, from the extents
  // kept per row rather than a walk through every row's children.
  double top = 0, bottom = kBackHeight;
  for (const Row& r : _rows) {
    top = std::min(top, r.top);
    bottom = std::max(bottom, r.bottom);
  }
  if (_tail.count > 0) {
    top = std::min(top, _tail.y0 + _tail.top);
    bottom = std::max(bottom, tailBottom());
  }
  setBackHeight(bottom - top + kBackHeight);
}

double UIList::overlap() const {
  return std::max(0.0, _listContaner->height() - _bounds.height);
}

// --- what is shown --------------------------------------------------------------------------

void UIList::refresh() {
  const double y = contentY();
  if (y < _lastContentY) _direction = 1;
  if (y > _lastContentY) _direction = -1;
  _lastContentY = y;
  hideItems();
  updateRows();
}

UIList::Snapshot* UIList::snapshotOf(const UIDivider* divider) {
  for (Snapshot& s : _dividers_arr)
    if (s.divider == divider) return &s;
  return nullptr;
}

void UIList::dropSnapshot(const UIDivider* divider) {
  auto it = std::find_if(_dividers_arr.begin(), _dividers_arr.end(),
                         [divider](const Snapshot& s) { return s.divider == divider; });
  if (it == _dividers_arr.end()) return;
  const auto picture = it->picture;
  _dividers_arr.erase(it);
  _dividerCont->removeChild(picture.get());
  if (std::erase(_dividersActiv_arr, picture) > 0 && !_dividersActiv_arr.empty())
    _dividersActiv_arr.back()->setVisible(true);
}

void UIList::hideItems() {
  const double top = _bounds.y;
  for (size_t pos : _dividerRows) {
    Row& r = _rows[pos];
    const double yPos = r.divider->yPos();
    if (yPos <= top && !r.stuck) {
      for (Snapshot& s : _dividers_arr) s.picture->setVisible(false);
      if (Snapshot* s = snapshotOf(r.divider)) {
        _dividersActiv_arr.push_back(s->picture);
        s->picture->setVisible(true);
      }
      r.stuck = true;
      applyVisibility(pos);
    } else if (yPos > top && r.stuck) {
      // Its own snapshot leaves the stack, wherever it lies in it, so that one move passing
      // several headers at once leaves the right one on top.
      if (Snapshot* s = snapshotOf(r.divider)) {
        s->picture->setVisible(false);
        std::erase(_dividersActiv_arr, s->picture);
      }
      if (!_dividersActiv_arr.empty()) _dividersActiv_arr.back()->setVisible(true);
      r.stuck = false;
      applyVisibility(pos);
    }
  }
}

void UIList::applyVisibility(size_t pos) {
  const Row& r = _rows[pos];
  _rowObjects[pos]->setVisible(r.drawn && !r.stuck);
}

void UIList::rebuildIndex() {
  _byTop.resize(_rows.size());
  for (size_t pos = 0; pos < _rows.size(); ++pos) _byTop[pos] = pos;
  std::stable_sort(_byTop.begin(), _byTop.end(),
                   [this](size_t a, size_t b) { return _rows[a].top < _rows[b].top; });
  _tallestRow = 0;
  for (const Row& r : _rows) _tallestRow = std::max(_tallestRow, r.bottom - r.top);
  _indexDirty = false;
}

void UIList::updateRows() {
  if (_indexDirty) rebuildIndex();
  const double winTop = _bounds.y - contentY();
  const double winBottom = winTop + _bounds.height;
  const double nearTop = winTop - _bounds.height;
  const double nearBottom = winBottom + _bounds.height;
  const uint64_t pass = ++_pass;

  // Only rows whose top lies within the tallest row's height above the near band can reach
  // it; the walk covers those and stops below the band.
  std::vector<size_t>& nowNear = _nearScratch;
  nowNear.clear();
  auto it = std::lower_bound(_byTop.begin(), _byTop.end(), nearTop - _tallestRow,
                             [this](size_t pos, double v) { return _rows[pos].top < v; });
  for (; it != _byTop.end() && _rows[*it].top < nearBottom; ++it) {
    const size_t pos = *it;
    Row& r = _rows[pos];
    // Rows may grow after they were placed (a picture arriving late); near ones are measured
    // again so that they are drawn whole.
    const platform::DisplayObject& obj = *_rowObjects[pos];
    const platform::Rect b = obj.boundsThrough(obj.transform());
    r.bottom = b.isEmpty() ? r.top : std::max(r.top, b.bottom());
    _tallestRow = std::max(_tallestRow, r.bottom - r.top);
    if (!(r.bottom > nearTop || r.top >= nearTop)) continue;
    r.drawn = r.top < winBottom && r.bottom > winTop;
    r.seen = pass;
    applyVisibility(pos);
    nowNear.push_back(pos);
  }

  auto leave = [this, pass](size_t pos) {
    Row& r = _rows[pos];
    if (r.seen == pass) return;
    r.drawn = false;
    applyVisibility(pos);
  };
  if (_fullPass) {
    for (size_t pos = 0; pos < _rows.size(); ++pos) leave(pos);
  } else {
    for (size_t pos : _nearRows) leave(pos);
  }
  _fullPass = false;
  std::swap(_nearRows, nowNear);

  int first = -1, last = -1;
  for (size_t pos : _nearRows) {
    const int p = static_cast<int>(pos);
    if (first < 0 || p < first) first = p;
    if (p > last) last = p;
  }
  updateTail(winTop, winBottom, first, last);
  if (first == _firstNear && last == _lastNear) return;
  _firstNear = first;
  _lastNear = last;
  if (visibleRangeChanged) visibleRangeChanged(first, last);
}

// --- touches --------------------------------------------------------------------------------

void UIList::onRowPress(UIListItem& row) {
  _pressedRow = &row;
}

void UIList::onRowTap(UIListItem& row) {
  activIndex = row.index;
  if (!multiSelect) {
    // Held here, so that an owner's deactivate() may change the list safely.
    std::vector<RowPtr> others;
    for (size_t pos = 0; pos < _rows.size(); ++pos) {
      if (_rows[pos].item && _rows[pos].item != &row)
        others.push_back(std::static_pointer_cast<UIListItem>(_rowObjects[pos]));
    }
    for (const auto& [i, m] : _tail.made)
      if (m.row.get() != &row) others.push_back(m.row);
    for (const RowPtr& other : others) other->deactivate();
  }
  UIListChangeEvent e(UIListChangeEvent::CHANGE, activIndex, row.itemType,
                      std::static_pointer_cast<UIListItem>(row.self()));
  dispatchEvent(e);
}

void UIList::cancelPress() {
  if (_pressedRow && _pressedRow->status != UIButton::ACTIV) _pressedRow->deactivate();
  _pressedRow = nullptr;
}

void UIList::onContentDown(platform::TouchEvent& e) {
  if (!stage()) return;
  // A throw is stopped where it is: its end step does not run, so listMoving keeps its value
  // and the row under the finger stays unpressed until this touch's own throw has ended.
  _downStageY = e.stage.y;
  _scroller.startDrag(e);
}

void UIList::onFingerMoved(const platform::TouchEvent& e) {
  if (std::fabs(e.stage.y - _downStageY) > kDragThreshold) {
    _listMoving = true;
    cancelPress();
  }
}

void UIList::stopScrolling() {
  if (!_scroller.dragging()) return;
  _pressedRow = nullptr;
  // Content left beyond an end eases back inside; listMoving ends with it.
  _scroller.letGo();
}

void UIList::onWheel(platform::WheelEvent& e) {
  // A finger on the list has the say; a wheel step never presses or selects a row.
  if (_scroller.dragging() || e.deltaY == 0) return;
  const double o = overlap();
  if (o <= 0 && contentY() == _bounds.y) return;
  e.stopPropagation();
  _scroller.stopThrow();
  _listMoving = false;
  const double step = std::max(1.0, std::round(_bounds.height * kWheelStepFraction));
  const double y = std::clamp(std::round(contentY() + e.deltaY * step), _bounds.y - o, _bounds.y);
  if (y == contentY()) return;
  _listContaner->setY(y);
  refresh();
  if (platform::Stage* s = stage()) s->requestImmediateRedraw();
}

void UIList::stopMotion() {
  _scroller.stopThrow();
  _scroller.stopDrag();
}

}  // namespace kelmora
