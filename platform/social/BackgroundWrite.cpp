/*
 * Passes one heap-allocated WriteJob to a GTask worker and back to the calling context, where done
 * runs and the job is deleted.
 */
#include "platform/social/BackgroundWrite.h"

#include <gio/gio.h>

#include <span>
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

}  // namespace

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
  // No destroy function here: the completion callback deletes the job, and a second owner would
  // free it twice.
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* j = static_cast<WriteJob*>(data);
    j->written =
        writeFileAtomically(j->dest, std::span<const uint8_t>(j->bytes), MissingFolders::Create);
    // Only marks the end of the work; the result travels in j->written.
    g_task_return_boolean(t, TRUE);
  });
  // The running task holds its own reference.
  g_object_unref(task);
}

}  // namespace platform
