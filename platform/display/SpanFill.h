#pragma once

#include <algorithm>
#include <vector>

namespace platform {

// The 4-connected scanline fill shared by the pixel buffer's uniform-colour fill and the
// app's tolerance fill; they differ only in what counts as fillable and what filling a run
// writes. Each popped seed grows into the whole run of fillable places on its row. The row
// further on is scanned under that run, one seed per run found; the row it came from only
// where the run reaches past its parent's, since under the parent all is filled. Every place
// is filled once and tested a bounded number of times.
//
// `rows` answers, for row y of a `height`-row area:
//   bool fillable(int y, int x);
//   int find(int y, int from, int end);     the first fillable index in [from, end), or end
//   int skip(int y, int from, int end);     the first unfillable index in [from, end), or end
//   int skipBackward(int y, int x);         the smallest index from which all up to x fill
//   void fill(int y, int left, int count);  fills the run, which is then no longer fillable
// and `width` bounds every row. The seed (x, y) must lie inside the area.
template <class Rows>
void spanFill(Rows& rows, int width, int height, int x, int y) {
  struct Seed {
    int x, y;
    int parentLeft, parentRight;  // the run in row y - dy that found this seed
    int dy;
  };
  std::vector<Seed> seeds;
  auto scan = [&](int ny, int from, int to, int left, int right, int dy) {
    if (ny < 0 || ny >= height) return;
    for (int i = from; i <= to;) {
      i = rows.find(ny, i, to + 1);
      if (i > to) break;
      seeds.push_back({i, ny, left, right, dy});
      i = rows.skip(ny, i, to + 1);
    }
  };
  seeds.push_back({x, y, x + 1, x, 1});  // an empty parent run: both rows are scanned whole
  while (!seeds.empty()) {
    const Seed seed = seeds.back();
    seeds.pop_back();
    if (!rows.fillable(seed.y, seed.x)) continue;
    const int left = rows.skipBackward(seed.y, seed.x);
    const int right = rows.skip(seed.y, seed.x, width) - 1;
    rows.fill(seed.y, left, right - left + 1);
    scan(seed.y + seed.dy, left, right, left, right, seed.dy);
    const int back = seed.y - seed.dy;
    if (seed.parentLeft > seed.parentRight) {
      scan(back, left, right, left, right, -seed.dy);
      continue;
    }
    scan(back, left, std::min(right, seed.parentLeft - 1), left, right, -seed.dy);
    scan(back, std::max(left, seed.parentRight + 1), right, left, right, -seed.dy);
  }
}

}  // namespace platform
