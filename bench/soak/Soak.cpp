// The soak: one long run of the headless app in which a user adds many pieces and deletes
// half of them, as a wardrobe grows and is weeded over months. It reports what the run left:
// the process's resident memory at its start, its peak and at its end, the descriptors open,
// and the files on disk against the rows. It fails (status 1) when memory does not come back
// to its level (the heap the app holds: the resident figure also counts what the allocator
// keeps free in the picture workers' arenas), a descriptor is leaked, or a file is left
// that no row names.
//
//   kelmora_soak [ADDED [DELETED]]      (default: 1000 500)

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "app/Main.h"
#include "app/Model.h"
#include "app/objects/Item.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/Database.h"
#include "platform/io/FileWrite.h"
#include "platform/text/Fonts.h"
#include "platform/time/FrameClock.h"

namespace {

namespace fs = std::filesystem;

// Resident memory in MiB, after handing freed heap pages back (so the figure is what the app
// holds, not what the allocator keeps for later).
double residentMiB() {
  ::malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * ::sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// The heap the app holds, in MiB: every allocation not yet freed, in every arena and mapped
// block. Unlike the resident figure it does not count free memory the allocator keeps in the
// worker threads' arenas.
double heapInUseMiB() {
  const struct mallinfo2 m = ::mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

int openDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n - 1;  // the iterator's own
}

struct Files {
  size_t pictures = 0, thumbs = 0, temporaries = 0;
};

Files filesUnder(const fs::path& kelmora) {
  Files f;
  for (const auto& e : fs::recursive_directory_iterator(kelmora)) {
    if (!e.is_regular_file()) continue;
    if (platform::isTemporaryWriteName(e.path().filename().string())) ++f.temporaries;
    const std::string kind = e.path().parent_path().parent_path().filename().string();
    if (kind == "items") ++f.pictures;
    if (kind == "thumbs") ++f.thumbs;
  }
  return f;
}

// A photo-sized picture that differs from piece to piece (so no two encode alike).
platform::PixelBufferPtr pieceOf(int i) {
  auto b = platform::PixelBuffer::create(480, 640);
  b->fillRect({0, 0, 480, 640}, 0xFFFFFFFF);
  b->fillRect({60 + i % 40, 80, 360, 480}, 0xFF000000u | static_cast<uint32_t>(i * 2654435761u));
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const int added = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int deleted = argc > 2 ? std::atoi(argv[2]) : added / 2;
  if (added <= 0 || deleted < 0 || deleted > added) {
    std::fprintf(stderr, "Usage: kelmora_soak [ADDED [DELETED]]\n");
    return 2;
  }
  char pattern[] = "/tmp/kelmora-soak-XXXXXX";
  if (!::mkdtemp(pattern)) return 2;
  const fs::path docs(pattern);
  platform::log::setEcho(false);
  const auto began = std::chrono::steady_clock::now();

  int status = 0;
  double atStart = 0, peak = 0, afterAdds = 0, atEnd = 0;
  double heapAtStart = 0, heapPeak = 0, heapAtEnd = 0;
  int fdsAtStart = 0, fdsAtEnd = 0;
  size_t rows = 0;
  Files files;
  {
    platform::HeadlessHost host(640, 960);
    platform::registerAppFonts(fs::path(KELMORA_ASSETS_DIR) / "fonts");
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = fs::path(KELMORA_ASSETS_DIR).parent_path();
    std::shared_ptr<kelmora::Main> main = kelmora::Main::create(host.stagePtr(), std::move(env));
    kelmora::Model& model = *main->model;
    host.advance(3000);
    model.registerUser("soak", "pw");
    host.advance(1500);
    const fs::path kelmora = docs / ".kelmora";
    platform::db::Database db(kelmora / "kelmora.db");

    auto add = [&](int i) {
      kelmora::Item item;
      item.setName("Piece " + std::to_string(i));
      item.setCatId(model.activCatId);
      item.setTypeId("1");
      item.setOccasionId("1");
      item.setSeasonId("1");
      model.saveItem(item, pieceOf(i), *main->addNewItem);
      for (int f = 0; f < 4000 && model.pictureWrites() > 0; ++f)
        host.advance(platform::FrameClock::kFrameMs);
    };
    // The grid's thumbnails load off the UI thread: the figures are taken once every load
    // has landed.
    auto settle = [&] {
      for (int f = 0; f < 180; ++f) host.advance(platform::FrameClock::kFrameMs);
    };
    // A first few pieces warm the caches (fonts, codecs, the grid's rows) before the level
    // is taken.
    const int warmUp = 20;
    for (int i = 0; i < warmUp; ++i) add(i);
    settle();
    fdsAtStart = openDescriptors();
    atStart = residentMiB();
    peak = atStart;
    heapAtStart = heapPeak = heapInUseMiB();
    for (int i = warmUp; i < added; ++i) {
      add(i);
      if (i % 50 == 0) {
        peak = std::max(peak, residentMiB());
        heapPeak = std::max(heapPeak, heapInUseMiB());
      }
    }
    settle();
    afterAdds = residentMiB();
    peak = std::max(peak, afterAdds);

    // The oldest pieces go first, each as the remove button does it.
    const platform::db::Result all = db.run("SELECT ItemId, Image FROM Items ORDER BY ItemId");
    for (int i = 0; i < deleted && i < static_cast<int>(all.rows.size()); ++i) {
      model.deleteItem(all.rows[i].at("ItemId"), all.rows[i].at("Image"));
      host.advance(platform::FrameClock::kFrameMs);
    }
    // Back to as many pieces as at the level: the grid lists what is left, so the memory is
    // compared over grids of one size.
    for (int i = 0; i < 4; ++i) host.advance(platform::FrameClock::kFrameMs);
    const platform::db::Result left = db.run("SELECT ItemId, Image FROM Items ORDER BY ItemId");
    rows = left.rows.size();
    files = filesUnder(kelmora);
    if (files.pictures != rows || files.thumbs != rows || files.temporaries != 0) status = 1;
    for (size_t i = warmUp; i < left.rows.size(); ++i)
      model.deleteItem(left.rows[i].at("ItemId"), left.rows[i].at("Image"));
    settle();
    const Files trimmed = filesUnder(kelmora);
    const size_t rowsLeft = db.run("SELECT ItemId FROM Items").rows.size();
    atEnd = residentMiB();
    heapAtEnd = heapInUseMiB();
    fdsAtEnd = openDescriptors();

    if (status != 0 || trimmed.pictures != rowsLeft || trimmed.thumbs != rowsLeft ||
        trimmed.temporaries != 0) {
      std::printf("FAIL: files on disk do not match the rows\n");
      status = 1;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  std::printf(
      "pieces added %d, deleted %d, left %zu (%zu pictures, %zu thumbnails on disk, "
      "%zu temporaries)\n",
      added, deleted, rows, files.pictures, files.thumbs, files.temporaries);
  std::printf(
      "resident memory: %.1f MiB at the level, %.1f MiB peak, %.1f MiB after the adds, "
      "%.1f MiB back at the level's piece count\n",
      atStart, peak, afterAdds, atEnd);
  std::printf(
      "heap in use: %.1f MiB at the level, %.1f MiB peak, %.1f MiB back at the level's "
      "piece count\n",
      heapAtStart, heapPeak, heapAtEnd);
  std::printf("descriptors open: %d at the level, %d at the end\n", fdsAtStart, fdsAtEnd);
  std::printf("time: %.1f s\n", seconds);
  // Back at the level's pieces, the app holds what it held then, give or take the database's
  // page cache over a larger file.
  if (heapAtEnd > heapAtStart + 4.0) {
    std::printf("FAIL: the heap grew by %.1f MiB\n", heapAtEnd - heapAtStart);
    status = 1;
  }
  if (fdsAtEnd != fdsAtStart) {
    std::printf("FAIL: %d descriptors leaked\n", fdsAtEnd - fdsAtStart);
    status = 1;
  }
  std::error_code ec;
  fs::remove_all(docs, ec);
  return status;
}
