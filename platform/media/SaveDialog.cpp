#include "platform/media/SaveDialog.h"

#include <utility>

namespace platform {

SaveDialog::SaveDialog(FrameClock& clock) : _clock(clock) {}

// An answer handed to the clock carries its callback and runs without the dialog.
SaveDialog::~SaveDialog() = default;

SaveDialog::RequestId SaveDialog::open(SaveRequest request, Done done) {
  const bool wasOpen = requestOpen();
  // The back end may answer inside launch() (a scripted answer waiting, no dialog at all):
  // the id is the caller's all the same.
  const RequestId id = ++_lastId;
  _openId = id;
  ++_requestCount;
  _request = std::move(request);
  _done = std::move(done);
  if (!wasOpen) launch(_request);
  return id;
}

void SaveDialog::cancel(RequestId id) {
  if (!isOpen(id)) return;
  _openId = 0;
  _done = nullptr;
  dismiss();
}

void SaveDialog::deliver(Result result) {
  if (!requestOpen()) return;
  _openId = 0;
  Done done = std::move(_done);
  _done = nullptr;
  _clock.delayedCall(0, [done = std::move(done), result = std::move(result)] {
    if (done) done(result);
  });
}

}  // namespace platform
