#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/model/IntentJournal.h"
#include "app/model/Statements.h"
#include "platform/io/PictureLoader.h"
#include "platform/time/FrameClock.h"

namespace kelmora {

// The look at every row's files after a start whose recovery had no reason for the full check
// (StartupRecovery::FullCheck::None), spread over frames: each tick looks at rows for at most
// kSliceMs of the clock's work time, then leaves the rest to the next frame. What it finds is
// what the full check finds of the rows' files: a file that cannot be read is said
// (onUnreadable, once), a missing thumbnail of a whole picture is made again (the picture
// decoded on a worker; the write journaled as a save of the piece, so that a process killed
// in the middle leaves a record and the next start's full check sweeps its temporary), and a
// missing picture stays missing, its row too. Temporaries are left alone: while the app runs
// one may be a save's write in flight.
class BackgroundCheck {
 public:
  static constexpr double kSliceMs = 2;

  BackgroundCheck(platform::FrameClock& clock, Statements& statements,
                  std::filesystem::path kelmoraDir, double thumbLongSide,
                  std::function<void()> onUnreadable);
  ~BackgroundCheck();
  BackgroundCheck(const BackgroundCheck&) = delete;
  BackgroundCheck& operator=(const BackgroundCheck&) = delete;

  // Begins with the next frame.
  void start();
  bool running() const { return _running; }

  // How many files named by rows were looked at, and in how many slices.
  int filesLooked() const { return _filesLooked; }
  int slices() const { return _slices; }

 private:
  enum class Table { Items, Favorites, Profile, Done };
  struct Row {
    std::int64_t id = 0;
    std::string user, file;
  };

  void schedule();
  void slice();
  // Fills _rows with the next rows of the table; false at its end (or when it cannot be read).
  bool fetch();
  // Looks at one row's files; true when it asked for a thumbnail to be made again.
  bool look(const Row& row);
  void remakeThumbnail(const Row& row, platform::DecodedImage decoded);
  void cannotRead(const std::filesystem::path& path, int error);

  platform::FrameClock& _clock;
  Statements& _statements;
  std::filesystem::path _dir;
  IntentJournal _journal;
  double _thumbLongSide;
  std::function<void()> _onUnreadable;

  Table _table = Table::Items;
  std::int64_t _after = 0;
  std::vector<Row> _rows;
  size_t _next = 0;
  bool _running = false;
  bool _told = false;
  int _missing = 0;
  int _filesLooked = 0;
  int _slices = 0;
  platform::CallId _call = 0;
  platform::PictureLoad _load;
};

}  // namespace kelmora
