#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace platform {

// What writeFileAtomically() does when the folder of the destination does not exist.
enum class MissingFolders {
  Fail,    // the write fails
  Create,  // every missing folder on the path is made first (the app's picture files)
};

// Writes `bytes` to a temporary file in the folder of `dest` and renames it into place once
// it is complete and flushed to the disk, then flushes the folder, so that once the call
// returns true the new file survives a power cut, and `dest` is at every moment either the
// old file or the whole new one, never a part: a crash in between leaves at most a stray
// temporary file beside it, named `dest` + ".tmp-" + process id + "-" + 16 random hex digits.
// The temporary is made anew (never a name that exists, never through a symbolic link) and
// is private, 0600; the folders made for MissingFolders::Create are 0700, whatever the umask.
// False when any step fails; the temporary file is removed then, an older `dest` stays as it
// was, one line saying what failed goes to the debug log, and `error` (when given) receives
// the failing step's errno (ENOSPC for a full disk, EACCES or EROFS for a folder that cannot
// be written, EIO when nothing more is known).
bool writeFileAtomically(const std::filesystem::path& dest, std::string_view bytes,
                         MissingFolders folders = MissingFolders::Fail, int* error = nullptr);
bool writeFileAtomically(const std::filesystem::path& dest, std::span<const uint8_t> bytes,
                         MissingFolders folders = MissingFolders::Fail, int* error = nullptr);

// Whether `name` is the name writeFileAtomically gives its temporary files; `finalName`, when
// given, receives the name of the file it was being written for.
bool isTemporaryWriteName(std::string_view name, std::string* finalName = nullptr);

// Makes a new, private (0600) temporary file beside `dest` for writing, under the name
// writeFileAtomically gives its temporaries; the file is created, never opened through a
// symbolic link or over anything that already has its name. Answers the open descriptor and
// sets `path`, or -1 with errno set.
int createTemporaryBeside(const std::filesystem::path& dest, std::filesystem::path& path);

// Writes all of `bytes` to `fd`, through short writes and interruptions; false with errno
// set when the system refuses.
bool writeAll(int fd, std::string_view bytes);

// Makes every missing folder of `folder`, each 0700 whatever the umask; folders that exist
// are left as they are. 0, or the errno of the step that failed (ENOTDIR for a file in the
// way).
int makePrivateFolders(const std::filesystem::path& folder);

// Flushes a folder's entries (a rename, a new or removed file) to the disk; false on failure.
bool syncFolder(const std::filesystem::path& folder);

// The steps of a write, for the test seam below.
enum class WriteStep { Open, Write, Sync, Rename };
// A test seam: while set, it is asked before each step of every write and a non-zero answer
// fails that step with that errno, as the system would (ENOSPC at Write is a full disk).
using WriteFault = std::function<int(WriteStep step, const std::filesystem::path& dest)>;
void setWriteFault(WriteFault fault);

}  // namespace platform
