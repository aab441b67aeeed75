#pragma once

#include <array>
#include <functional>
#include <optional>

#include "platform/display/DisplayObject.h"
#include "platform/display/Geometry.h"

namespace kelmora {

// A thin outline of another object's rectangle, as that object is turned and scaled: the
// try-on workspace draws it round the active piece so that the user sees which piece the
// tools change. It is read at each frame from `target`, which names the object to outline
// (null for none), so it follows the piece through every move, turn and scale without being
// told; whoever changes what `target` answers calls refresh(). It takes no touches.
//
// It is a sibling of the canvas, never inside it: what is drawn from the canvas (the
// composite, saved pictures) does not hold it.
class SelectionOutline : public platform::DisplayObject {
 public:
  using Target = std::function<const platform::DisplayObject*()>;

  // `width` is the line's in stage pixels; a lighter halo twice as wide lies under it, so
  // that the line shows on a dark photo as on a light one.
  SelectionOutline(Target target, uint32_t rgb, double width);

  // The outlined rectangle's corners in this object's space (top-left, top-right,
  // bottom-right, bottom-left of the target's own rectangle); none while nothing is outlined.
  std::optional<std::array<platform::Point, 4>> corners() const;
  // The target may have changed: draws again at the next frame.
  void refresh() { changed(); }

  std::string_view typeName() const override { return "SelectionOutline"; }
  platform::Rect localBounds() const override;
  bool coversPoint(platform::Point) const override { return false; }
  void paint(platform::RenderContext& rc) const override;
  std::pair<uint64_t, uint64_t> lookStamp() const override;

 private:
  Target _target;
  uint32_t _rgb;
  double _width;
  // The corners last drawn and a count of their changes, for the renderer's damage check.
  mutable std::optional<std::array<platform::Point, 4>> _seen;
  mutable uint64_t _changes = 0;
};

}  // namespace kelmora
