/*
 * Runs file writes on GLib worker threads and reports back on the caller's context. Each public
 * function moves its arguments into a heap job and starts a GTask; the worker stores the result in
 * the job, and the completion callback passes it to `done` and deletes the job. No lock is needed,
 * because the worker touches the job for the last time before it returns the task's result.
 */
#include "platform/social/BackgroundWrite.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "platform/io/FileWrite.h"

namespace platform {

namespace {

struct WriteJob {
  std::filesystem::path dest;
  std::vector<uint8_t> bytes;
  std::function<void(bool)> done;
  bool written = false;
};

// On success `written` is set and `error` stays empty; on failure it is the other way round.
struct NewFileJob {
  std::filesystem::path folder;
  std::string stem;
  std::string extension;
  std::vector<uint8_t> bytes;
  std::function<void(std::filesystem::path, std::string)> done;
  std::filesystem::path written;
  std::string error;
};

// The work of writeNewFileInBackground, on the worker.
void writeNewFile(NewFileJob& j) {
  if (const int e = makePrivateFolders(j.folder)) {
    j.error = std::strerror(e);
    return;
  }
  std::string name = (j.folder / (j.stem + "-XXXXXX" + j.extension)).string();
  // mkstemps replaces the six X's inside `name` itself and needs the length of what follows them:
  // 4 for ".jpg".
  const int fd = ::mkstemps(name.data(), static_cast<int>(j.extension.size()));
  if (fd < 0) {
    j.error = std::strerror(errno);
    return;
  }
  // mkstemps makes it 0600 already; said again whatever the C library's habits.
  int e = 0;
  if (::fchmod(fd, 0600) != 0) e = errno;
  if (e == 0 && !writeAll(fd, std::string_view(reinterpret_cast<const char*>(j.bytes.data()),
                                               j.bytes.size())))
    e = errno;
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  // The descriptor is closed whatever failed before. A failing close counts as a failed write, but
  // does not replace an earlier error.
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) {
    j.error = std::strerror(e);
    ::unlink(name.c_str());
    return;
  }
  j.written = name;
}

}  // namespace

void writeNewFileInBackground(
    std::filesystem::path folder, std::string stem, std::string extension,
    std::vector<uint8_t> bytes,
    std::function<void(std::filesystem::path written, std::string error)> done) {
  auto* job = new NewFileJob{std::move(folder),
                             std::move(stem),
                             std::move(extension),
                             std::move(bytes),
                             std::move(done),
                             {},
                             {}};
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        auto* j = static_cast<NewFileJob*>(data);
        if (j->done) j->done(j->written, j->error);
        delete j;
      },
      job);
  // No destroy function is given, because the completion callback deletes the job; a second owner
  // would free it twice.
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    writeNewFile(*static_cast<NewFileJob*>(data));
    // TRUE says only that the work has ended; success or failure is read from the job.
    g_task_return_boolean(t, TRUE);
  });
  // The running task holds its own reference, so dropping this one does not stop it.
  g_object_unref(task);
}

void writeFileInBackground(std::filesystem::path dest, std::vector<uint8_t> bytes,
                           std::function<void(bool written)> done) {
  auto* job = new WriteJob{std::move(dest), std::move(bytes), std::move(done), false};
  GTask* task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        auto* j = static_cast<WriteJob*>(data);
        if (j->done) j->done(j->written);
        delete j;
      },
      job);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* j = static_cast<WriteJob*>(data);
    // Stored before the task returns, as the callback may then run at once on the other thread and
    // delete the job.
    j->written =
        writeFileAtomically(j->dest, std::span<const uint8_t>(j->bytes), MissingFolders::Create);
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

}  // namespace platform
