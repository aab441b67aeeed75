#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/display/Geometry.h"

namespace platform {

class DisplayObject;

// What one frame of a stage will draw, compared with the frame before: the rectangles whose
// pixels may have changed (damage) and the objects that lie wholly under an opaque cover
// (occlusion).
//
// build() walks the tree the way the renderer does (visibility, opacity, transforms, clips,
// colour transforms) and records for every object it would draw the target pixels it can
// touch, with everything its look depends on: its transform to the target, its accumulated
// colour transform, its clip, its own version and lookStamp(), its parent and, for a
// container, the order of its children. An object whose record differs from the last frame's
// damages its old and its new rectangle; one that appeared or went damages its one
// rectangle; a container whose remaining children changed order damages all of them.
//
// A cover is an opaque picture or a shape that is one opaque solid rectangle, drawn with
// full opacity, unturned and unmirrored, under axis-aligned clips only. An object drawn
// below a cover whose whole rectangle lies inside the cover's whole pixels is occluded.
class FramePlan {
 public:
  // Records the tree under `root` for a target of `width` x `height` pixels and compares it
  // with the tree the previous build() recorded.
  void build(const DisplayObject& root, int width, int height);
  // Forgets the previous frame, so that the next build() finds no damage (the caller then
  // draws the whole frame) but still computes occlusion.
  void forget();

  // Rectangles (target pixels, possibly overlapping) whose pixels may differ from the last
  // frame's.
  const std::vector<IntRect>& damage() const { return _damage; }

  // Whether the renderer is to draw `obj` in a frame clipped to the rectangles in `clip`:
  // false for an occluded object and for one whose rectangle meets none of them. An object
  // that build() did not record is drawn. Leaves that are drawn are counted.
  bool draws(const DisplayObject& obj, const std::vector<IntRect>& clip);
  // Whether `obj` was drawn by the last frame (a leaf), as draws() counted it.
  bool drewLastFrame(const DisplayObject& obj) const;
  // Whether the last build() found `obj` occluded.
  bool occluded(const DisplayObject& obj) const;
  // The leaves draws() let through since the last build().
  int leavesDrawn() const { return _leavesDrawn; }
  // The pixel surfaces of the pictures the last build() found on the target and not
  // occluded, each once: the pictures whose copies are worth keeping.
  const std::vector<const void*>& shownPictures() const { return _shownPictures; }

 private:
  struct Record {
    uint64_t serial = 0;
    uint64_t parent = 0;
    IntRect rect;  // target pixels it can touch; containers: their children's
    bool leaf = false;
    bool occluded = false;
    bool drawn = false;
    // Leaves: everything the pixels depend on.
    Matrix matrix;
    ColorTransform color;
    IntRect clip;
    bool clipExact = true;  // containers: the children kept their order
    uint64_t version = 0;
    std::pair<uint64_t, uint64_t> stamp;
    IntRect cover;                  // the pixels it replaces whatever lies below; empty: none
    const void* surface = nullptr;  // pictures: their pixels' surface
    // Containers: their leaves' range in _leaves.
    uint32_t firstLeaf = 0, endLeaf = 0;
  };
  struct Frame {
    std::vector<Record> records;  // in drawing order, containers before their children
    std::unordered_map<uint64_t, uint32_t> index;
    std::vector<uint32_t> leaves;  // records of leaves, in drawing order
    void clear() {
      records.clear();
      index.clear();
      leaves.clear();
    }
  };

  // Records `obj` drawn under `parent` (0 for the root); answers its rectangle.
  IntRect visit(const DisplayObject& obj, uint64_t parent, const Matrix& outer,
                const ColorTransform& outerColor, const IntRect& clip, bool clipExact);
  void findOcclusion();
  void findDamage();
  void addDamage(const IntRect& r);
  const Record* lookup(const Frame& f, const DisplayObject& obj) const;

  Frame _frames[2];
  int _current = 0;
  bool _havePrevious = false;
  IntRect _target;
  std::vector<IntRect> _damage;
  std::vector<IntRect> _covers;
  std::vector<uint32_t> _openCounts;  // leaves not occluded before each position
  std::vector<const void*> _shownPictures;
  int _leavesDrawn = 0;
};

}  // namespace platform
