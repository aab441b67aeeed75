// The wardrobe's backup archive of 1,000 pieces and 200 outfits with real pictures (each
// piece a test photo as its picture and its thumbnail, each outfit a photo and a two-layer
// recipe): the archive written (the rows read, every picture read, hashed and stored, the
// file synced and renamed; goal < 3 s) and restored into a new documents folder (every entry
// checked and every picture decoded, then the files and the rows; goal < 5 s), on the calling
// thread, as the background task runs them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/model/BackupReader.h"
#include "app/model/BackupRestore.h"
#include "app/model/BackupWriter.h"
#include "app/model/Migrations.h"
#include "app/model/OutfitStore.h"
#include "app/model/Statements.h"
#include "platform/Log.h"
#include "platform/io/Database.h"
#include "platform/io/FileWrite.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Reads the file in binary mode so the picture bytes arrive unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A documents folder of its own with the newest database and one account, removed at the end.
struct Docs {
  // The order matters: the folder must exist before the copy, and the copied database is migrated
  // before the statements open it. The account is inserted through a short-lived connection of its
  // own.
  Docs() {
    platform::log::setEcho(false);
    // The random number keeps apart two instances that live at once, as the source and the target
    // do in the restore benchmark.
    dir = fs::temp_directory_path() /
          ("kelmora-backup-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir / ".kelmora");
    fs::copy_file(fs::path(KELMORA_ASSETS_DIR) / "assets.db", db());
    kelmora::Migrations::run(db(), 0);
    statements.open(db());
    user = std::to_string(platform::db::Database(db())
                              .run("INSERT INTO Profile (UserName, UserPass) VALUES ('bench', '')")
                              .lastInsertId);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~Docs() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Built from `dir` on each call, so `dir` must be set first.
  fs::path db() const { return dir / ".kelmora" / "kelmora.db"; }
  fs::path dir;
  kelmora::Statements statements;
  // The new account's row id as text, because it serves both as a folder name and as a bound SQL
  // value.
  std::string user;
};

// 1,000 pieces and 200 outfits; every picture's bytes differ (a test photo with a number after
// its end, which the decoders ignore), as a real wardrobe's do.
bool fill(Docs& d) {
  const fs::path photos = fs::path(KELMORA_FIXTURES_DIR) / "photos";
  const std::vector<std::string> pictures = {
      readAll(photos / "clothes-dress.jpg"), readAll(photos / "clothes-shirt.jpg"),
      readAll(photos / "clothes-skirt.jpg"), readAll(photos / "clothes-jacket.jpg")};
  const std::string photo = readAll(photos / "kitten-on-white.jpg");
  const fs::path app = d.dir / ".kelmora";
  std::vector<kelmora::Statements::Write> rows;
  for (int i = 0; i < 1000; ++i) {
    const std::string file = "Piece_" + std::to_string(i) + ".png";
    // The four photos repeat in turn and the index makes each copy unique: piece 5 takes picture 5
    // % 4 = 1, the shirt, followed by "5", and its thumbnail ends in "5t".
    const std::string bytes = pictures[i % pictures.size()] + std::to_string(i);
    if (!platform::writeFileAtomically(app / "items" / d.user / file, bytes,
                                       platform::MissingFolders::Create) ||
        !platform::writeFileAtomically(app / "thumbs" / d.user / file, bytes + "t",
                                       platform::MissingFolders::Create))
      return false;
    // The row stores only the file name; the account's folder is not part of it. The category runs
    // from 1 to 6, so piece 7 gets 7 % 6 + 1 = 2.
    rows.push_back(
        {"INSERT INTO Items (ItemName, CatId, OccId, SeasonId, Image, UserId, Price, "
         "Currency, Brand) VALUES (:n, :c, 1, 1, :i, :u, 2500, 'EUR', 'Brand')",
         {{":n", "Piece " + std::to_string(i)},
          {":c", std::to_string(i % 6 + 1)},
          {":i", file},
          {":u", d.user}}});
  }
  if (!d.statements.writeAll("bench", rows)) return false;
  kelmora::OutfitStore outfits(d.statements);
  for (int i = 0; i < 200; ++i) {
    const std::string file = "Look_" + std::to_string(i) + ".jpg";
    const std::string folder = "Look_" + std::to_string(i);
    // Each outfit names two pieces that no other outfit uses: outfit 0 has "1" and "2", outfit 199
    // has "399" and "400". Only the second layer gets explicit placement values.
    kelmora::OutfitRecipe recipe{folder,
                                 "photo.jpg",
                                 0,
                                 {{std::to_string(2 * i + 1), "", {}, ""},
                                  {std::to_string(2 * i + 2), "", {10, 20, 0.5, 0.5, 30, 1}, ""}}};
    if (!platform::writeFileAtomically(app / "favorites" / d.user / file, photo + std::to_string(i),
                                       platform::MissingFolders::Create) ||
        !platform::writeFileAtomically(app / "recipes" / d.user / folder / "photo.jpg",
                                       photo + "p" + std::to_string(i),
                                       platform::MissingFolders::Create) ||
        !outfits.insert({"", "Look " + std::to_string(i), false, file, folder}, recipe, d.user))
      return false;
  }
  return true;
}

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The wardrobe is filled once, outside the timing. Each pass writes to the same path, so the
// second and third passes find the previous archive there.
void BM_BackupWrite(benchmark::State& state) {
  Docs docs;
  if (!fill(docs)) return state.SkipWithError("the wardrobe could not be made");
  const fs::path out = docs.dir / "backup.zip";
  for (auto _ : state) {
    const auto t = Clock::now();
    const auto wardrobe = kelmora::backup::readWardrobe(docs.statements, docs.user);
    if (!wardrobe) return state.SkipWithError("the rows could not be read");
    const auto written =
        kelmora::backup::writeArchive(*wardrobe, docs.dir, out, "2025-01-01T00:00:00Z");
    if (written.kind != kelmora::backup::WriteOutcome::Kind::Written)
      return state.SkipWithError(written.message.c_str());
    // The library expects seconds, so 2,500 ms is passed as 2.5.
    state.SetIterationTime(msSince(t) / 1000);
  }
  state.SetLabel("archive " + std::to_string(fs::file_size(out) / 1024) + " kB");
}
BENCHMARK(BM_BackupWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One archive is written up front and restored in every pass, each time into a new folder,
// database and account, so that no pass meets the pieces of an earlier one.
void BM_BackupRestore(benchmark::State& state) {
  Docs from;
  if (!fill(from)) return state.SkipWithError("the wardrobe could not be made");
  const fs::path out = from.dir / "backup.zip";
  const auto wardrobe = kelmora::backup::readWardrobe(from.statements, from.user);
  if (!wardrobe ||
      kelmora::backup::writeArchive(*wardrobe, from.dir, out, "2025-01-01T00:00:00Z").kind !=
          kelmora::backup::WriteOutcome::Kind::Written)
    return state.SkipWithError("the archive could not be written");
  for (auto _ : state) {
    // The reported time is the manual one, taken from `t`; pausing also keeps the setup out of the
    // library's own CPU timing.
    state.PauseTiming();
    // Held by pointer so that the folder can be deleted at a chosen point, inside the pause below;
    // an early return deletes it too.
    auto to = std::make_unique<Docs>();
    state.ResumeTiming();
    const auto t = Clock::now();
    kelmora::backup::ReadOutcome read;
    const auto archive = kelmora::backup::Archive::open(out, read);
    if (!archive) return state.SkipWithError(read.message.c_str());
    const auto restored =
        kelmora::backup::restoreArchive(*archive, to->statements, to->dir, to->user);
    // The counts must match what `fill` made, so a restore that left something out is not reported
    // as a fast one.
    if (restored.kind != kelmora::backup::RestoreOutcome::Kind::Restored ||
        restored.piecesAdded != 1000 || restored.outfitsAdded != 200)
      return state.SkipWithError("the restore did not add the wardrobe");
    // Taken before the target folder is deleted, so the deletion does not count.
    state.SetIterationTime(msSince(t) / 1000);
    state.PauseTiming();
    to.reset();
    state.ResumeTiming();
  }
  state.SetLabel("1,000 pieces, 200 outfits");
}
BENCHMARK(BM_BackupRestore)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
