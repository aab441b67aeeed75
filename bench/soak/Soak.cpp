// The soak: one long run of the headless app in which a user adds many pieces and deletes
// half of them, as a wardrobe grows and is weeded over months. It reports what the run left:
// the process's resident memory at its start, its peak and at its end, the descriptors open,
// and the files on disk against the rows. It fails (status 1) when memory does not come back
// to its level (the heap the app holds: the resident figure also counts what the allocator
// keeps free in the picture workers' arenas), a descriptor is leaked, or a file is left
// that no row names.
//
// The heavy soak (--heavy) starts from a wardrobe of PIECES pieces and OUTFITS outfits (their
// rows and files put in place beside the app, as a wardrobe years old), scrolls the items
// sheet from its top to its bottom and back five times, adds and deletes 100 pieces through
// the model, and starts the app again over what is left. It fails when the resident memory
// at the top after a round trip is more than 10 MiB above its figure after the first, when
// the heap back at PIECES pieces is more than 8 MiB above its figure then, or when a row or
// a file is missing or left over: at the end the rows and the files are exactly the seeded
// ones plus the added minus the deleted, and after the next start too.
//
//   kelmora_soak [ADDED [DELETED]]      (default: 1000 500)
//   kelmora_soak --heavy [PIECES [OUTFITS]]      (default: 10000 1000)

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/Main.h"
#include "app/Model.h"
#include "app/mobile/ui/UIList.h"
#include "app/objects/Item.h"
#include "app/screens/AddNewItem.h"
#include "app/screens/Items.h"
#include "app/screens/MainMenu.h"
#include "platform/Log.h"
#include "platform/display/PixelBuffer.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/io/AsyncImageEncoder.h"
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

// The bytes of `pixels` encoded in one go.
std::vector<uint8_t> encoded(const platform::PixelBufferPtr& pixels, platform::ImageFormat format) {
  platform::FrameClock clock;
  platform::AsyncImageEncoder encoder(clock, format);
  if (!encoder.start(pixels)) return {};
  for (double t = 0; encoder.running(); t += platform::FrameClock::kFrameMs) clock.tick(t);
  return encoder.takeBytes();
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The file names in a folder.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename());
  return out;
}

std::set<std::string> column(platform::db::Database& db, const std::string& sql) {
  std::set<std::string> out;
  for (const auto& row : db.run(sql).rows) out.insert(row.at("v"));
  return out;
}

struct App {
  explicit App(const fs::path& docs) : host(640, 960) {
    kelmora::AppEnvironment env;
    env.documentsDir = docs;
    env.installDir = fs::path(KELMORA_ASSETS_DIR).parent_path();
    main = kelmora::Main::create(host.stagePtr(), std::move(env));
    host.advance(3000);
  }
  platform::HeadlessHost host;
  std::shared_ptr<kelmora::Main> main;
};

int heavySoak(int pieces, int outfits) {
  constexpr int kChanged = 100;
  constexpr int kRoundTrips = 5;
  char pattern[] = "/tmp/kelmora-soak-XXXXXX";
  if (!::mkdtemp(pattern)) return 2;
  const fs::path docs(pattern);
  const fs::path kelmora = docs / ".kelmora";
  const auto began = std::chrono::steady_clock::now();
  int status = 0;
  auto fail = [&](const std::string& why) {
    std::printf("FAIL: %s\n", why.c_str());
    status = 1;
  };
  std::vector<double> tripResident;
  double heapAfterTrip = 0, heapAtEnd = 0, residentAtEnd = 0;
  std::set<std::string> expected;  // the pieces' file names there must be at the end
  size_t outfitsAtEnd = 0;
  {
    App app(docs);
    kelmora::Model& model = *app.main->model;
    model.registerUser("soak", "pw");
    app.host.advance(1500);
    const std::string user = app.main->userID;
    const std::string cat = model.activCatId;
    platform::db::Database db(kelmora / "kelmora.db");

    // The wardrobe of years: rows in two statements, a small picture, thumbnail and outfit
    // picture for each.
    const std::string n = std::to_string(pieces), m = std::to_string(outfits);
    const bool seeded =
        db.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
               ") INSERT INTO Items (ItemName, Image, CatId, TypeId, OccId, SeasonId, UserId) "
               "SELECT 'Piece ' || i, 'seeded_' || i || '.png', " +
               cat + ", 1, 1, 1, " + user + " FROM n")
            .ok() &&
        db.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + m +
               ") INSERT INTO Favorites (FavName, FavImage, UserId) SELECT 'Look ' || i, "
               "'look_' || i || '.jpg', " +
               user + " FROM n")
            .ok();
    if (!seeded) {
      std::printf("FAIL: the wardrobe could not be seeded\n");
      return 1;
    }
    const auto picture = encoded(pieceOf(1), platform::ImageFormat::Png);
    auto small = platform::PixelBuffer::create(96, 128);
    small->fillRect({0, 0, 96, 128}, 0xFF3050A0);
    const auto thumb = encoded(small, platform::ImageFormat::Png);
    const auto look = encoded(small, platform::ImageFormat::Jpeg);
    for (const char* kind : {"items", "thumbs", "favorites"})
      fs::create_directories(kelmora / kind / user);
    for (int i = 1; i <= pieces; ++i) {
      const std::string name = "seeded_" + std::to_string(i) + ".png";
      writeBytes(kelmora / "items" / user / name, picture);
      writeBytes(kelmora / "thumbs" / user / name, thumb);
      expected.insert(name);
    }
    for (int i = 1; i <= outfits; ++i)
      writeBytes(kelmora / "favorites" / user / ("look_" + std::to_string(i) + ".jpg"), look);
    model.loadFavorites();
    model.loadItems(cat);
    app.main->mainMenu->showItems();
    app.host.advance(1000);

    // Scrolling: eight wheel notches make one window; every window's thumbnails arrive
    // before the next.
    kelmora::UIList& grid = *app.main->mainMenu->itemsScreen->itemsList;
    const platform::Rect window = grid.windowRect();
    const double cx = 320, cy = window.y + window.height / 2;
    auto frames = [&](int count) {
      for (int f = 0; f < count; ++f) app.host.advance(platform::FrameClock::kFrameMs);
    };
    int windows = 0;
    auto roundTrip = [&] {
      while (grid.lastNearRow() < pieces - 1) {
        for (int i = 0; i < 8; ++i) app.host.stage().wheel(cx, cy, 0, -1);
        frames(2);
        ++windows;
      }
      while (grid.contentY() < window.y) {
        for (int i = 0; i < 8; ++i) app.host.stage().wheel(cx, cy, 0, 1);
        frames(2);
        ++windows;
      }
      frames(60);
    };
    for (int trip = 0; trip < kRoundTrips; ++trip) {
      roundTrip();
      tripResident.push_back(residentMiB());
      if (trip == 0) heapAfterTrip = heapInUseMiB();
    }
    std::printf("scrolled %d windows in %d round trips\n", windows, kRoundTrips);

    // 100 pieces added through the model, then 100 deleted as the remove button does it:
    // every other added one and 50 seeded ones spread over the list.
    std::vector<std::pair<std::string, std::string>> added;
    for (int i = 0; i < kChanged; ++i) {
      kelmora::Item item;
      item.setName("Added " + std::to_string(i));
      item.setCatId(cat);
      item.setTypeId("1");
      item.setOccasionId("1");
      item.setSeasonId("1");
      model.saveItem(item, pieceOf(i), *app.main->addNewItem);
      for (int f = 0; f < 4000 && model.pictureWrites() > 0; ++f) frames(1);
      const platform::db::Result id =
          db.run("SELECT ItemId FROM Items WHERE Image = :f", {{":f", item.image()}});
      if (id.rows.size() != 1) fail("an added piece has no row");
      added.push_back({id.rows.empty() ? "" : id.rows[0].at("ItemId"), item.image()});
      expected.insert(item.image());
    }
    const platform::db::Result rows = db.run("SELECT ItemId, Image FROM Items ORDER BY ItemId");
    std::vector<std::pair<std::string, std::string>> gone;
    for (int i = 0; i < kChanged / 2; ++i) {
      const auto& r = rows.rows[static_cast<size_t>(i) * (pieces / (kChanged / 2))];
      gone.push_back({r.at("ItemId"), r.at("Image")});
    }
    for (int i = 0; i < kChanged; i += 2) gone.push_back(added[static_cast<size_t>(i)]);
    for (const auto& [id, image] : gone) {
      model.deleteItem(id, image);
      frames(1);
      expected.erase(image);
    }
    frames(60);
    if (expected.size() != static_cast<size_t>(pieces)) fail("the pieces were not counted right");
    heapAtEnd = heapInUseMiB();
    residentAtEnd = residentMiB();

    const std::set<std::string> named =
        column(db, "SELECT Image AS v FROM Items WHERE UserId = " + user);
    if (named != expected) fail("the rows are not the seeded, added and not deleted pieces");
    if (namesIn(kelmora / "items" / user) != expected) fail("the pictures do not match the rows");
    if (namesIn(kelmora / "thumbs" / user) != expected)
      fail("the thumbnails do not match the rows");
    outfitsAtEnd = column(db, "SELECT FavImage AS v FROM Favorites").size();
    if (outfitsAtEnd != static_cast<size_t>(outfits) ||
        namesIn(kelmora / "favorites" / user).size() != static_cast<size_t>(outfits))
      fail("an outfit or its picture went");
  }
  // And after the next start, whatever its recovery did.
  double nextStartMs = 0;
  {
    const auto t0 = std::chrono::steady_clock::now();
    App app(docs);
    nextStartMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const std::string user = "1";
    platform::db::Database db(kelmora / "kelmora.db");
    if (column(db, "SELECT Image AS v FROM Items").size() != expected.size() ||
        namesIn(kelmora / "items" / user) != expected ||
        namesIn(kelmora / "thumbs" / user) != expected ||
        column(db, "SELECT FavImage AS v FROM Favorites").size() != outfitsAtEnd)
      fail("the next start lost or left something");
    for (const auto& e : fs::recursive_directory_iterator(kelmora))
      if (e.is_regular_file() && platform::isTemporaryWriteName(e.path().filename().string()))
        fail("a temporary is left: " + e.path().string());
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("pieces %d (at the end %zu), outfits %d (at the end %zu)\n", pieces, expected.size(),
              outfits, outfitsAtEnd);
  std::printf("resident memory at the top after each round trip:");
  for (double r : tripResident) std::printf(" %.1f", r);
  std::printf(" MiB; after the adds and deletes %.1f MiB\n", residentAtEnd);
  std::printf(
      "heap in use after the first round trip %.1f MiB, after the adds and deletes %.1f MiB\n",
      heapAfterTrip, heapAtEnd);
  std::printf("the next start, to its start screen (3 s of frames): %.0f ms\n", nextStartMs);
  std::printf("time: %.1f s\n", seconds);
  const double highest = *std::max_element(tripResident.begin(), tripResident.end());
  if (highest > tripResident.front() + 10.0)
    fail("the resident memory grew by " + std::to_string(highest - tripResident.front()) +
         " MiB over the round trips");
  if (heapAtEnd > heapAfterTrip + 8.0)
    fail("the heap grew by " + std::to_string(heapAtEnd - heapAfterTrip) + " MiB");
  std::error_code ec;
  fs::remove_all(docs, ec);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--heavy") {
    const int pieces = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int outfits = argc > 3 ? std::atoi(argv[3]) : 1000;
    if (pieces < 200 || outfits < 0) {
      std::fprintf(stderr, "Usage: kelmora_soak --heavy [PIECES [OUTFITS]] (PIECES >= 200)\n");
      return 2;
    }
    platform::log::setEcho(false);
    platform::registerAppFonts(fs::path(KELMORA_ASSETS_DIR) / "fonts");
    return heavySoak(pieces, outfits);
  }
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
