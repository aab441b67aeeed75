#include "app/model/PictureSave.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "app/model/PictureStore.h"
#include "app/model/SaveOutcome.h"
#include "platform/events/Event.h"
#include "platform/io/KillPoint.h"

namespace kelmora {

using platform::AsyncImageEncoder;
using platform::EncodeProgressEvent;

const char* PictureSave::writeFailureText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return kFolderReadOnly;
    default:
      return kNotWritten;
  }
}

PictureSave::PictureSave(platform::FrameClock& clock, platform::ImageFormat format,
                         std::function<void()> beginWrite, std::function<void()> endWrite)
    : _clock(clock),
      _format(format),
      _encoder(std::make_unique<AsyncImageEncoder>(clock, format)),
      _beginWrite(std::move(beginWrite)),
      _endWrite(std::move(endWrite)) {
  listen(*_encoder);
}

void PictureSave::listen(AsyncImageEncoder& encoder) {
  encoder.on<EncodeProgressEvent>(EncodeProgressEvent::kType, [this](EncodeProgressEvent& e) {
    // Whole percentages, rounded down: never 100 while pixels remain.
    if (_outcome && _next == 0 && e.total() > 0)
      _outcome->saveProgress(static_cast<int>(e.done() * 100 / e.total()));
  });
  encoder.addEventListener(platform::events::kComplete, [this](platform::Event&) { onEncoded(); });
  // The encoder has logged its own line.
  encoder.addEventListener(platform::EncodeErrorEvent::kType,
                           [this](platform::Event&) { fail(kNotWritten); });
}

AsyncImageEncoder& PictureSave::encoderFor(const File& file) {
  if (!file.format || *file.format == _format) return *_encoder;
  if (!_otherEncoder) {
    // In the slices of the save's own format: an outfit's edited layers (PNG) keep its frames
    // as short as its JPEG's.
    const double sliceMs = _format == platform::ImageFormat::Jpeg ? AsyncImageEncoder::kJpegSliceMs
                                                                  : AsyncImageEncoder::kPngSliceMs;
    _otherEncoder = std::make_unique<AsyncImageEncoder>(_clock, *file.format, sliceMs);
    listen(*_otherEncoder);
  }
  return *_otherEncoder;
}

PictureSave::~PictureSave() = default;

std::size_t PictureSave::picturesHeld() const {
  return static_cast<std::size_t>(std::count_if(_job.files.begin(), _job.files.end(),
                                                [](const File& f) { return f.pixels != nullptr; }));
}

bool PictureSave::start(Job job, SaveOutcome& outcome) {
  if (running()) return false;
  _job = std::move(job);
  _outcome = &outcome;
  _next = 0;
  _keepRecord = false;
  _outcome->saveProgress(0);
  _beginWrite();
  // The record is on the disk before any file of the save is touched.
  int error = 0;
  if (_job.journal && !_job.journal->write(_job.intent, &error)) {
    fail(writeFailureText(error));
    return false;
  }
  if (!encodeNext()) {
    fail(kNotWritten);
    return false;
  }
  return true;
}

bool PictureSave::encodeNext() {
  File& file = _job.files.at(_next);
  _active = &encoderFor(file);
  if (!_active->start(file.pixels)) return false;
  // The encoder keeps its own copy.
  file.pixels.reset();
  return true;
}

void PictureSave::onEncoded() {
  if (!running() || !_active) return;
  int error = 0;
  if (!PictureStore::write(_job.files[_next].path, _active->takeBytes(), &error))
    return fail(writeFailureText(error));
  ++_next;
  if (_next < _job.files.size()) {
    if (!encodeNext()) fail(kNotWritten);
    return;
  }
  if (_job.commit) {
    // Every file is whole and on the disk; now the row that names them.
    platform::killPoint("before-commit");
    const std::string failure = _job.commit();
    if (!failure.empty()) return fail(failure);
    platform::killPoint("after-commit");
  }
  end(true, {});
}

void PictureSave::fail(const std::string& text) {
  if (!running()) return;
  // No row names the files written so far (the one that failed left none): they go.
  for (std::size_t i = 0; i < _next && i < _job.files.size(); ++i)
    PictureStore::removeFile(_job.files[i].path);
  end(false, text);
}

void PictureSave::end(bool saved, const std::string& text) {
  // Taken out first: the outcome may start the next save.
  Job job = std::exchange(_job, Job{});
  SaveOutcome* outcome = std::exchange(_outcome, nullptr);
  _next = 0;
  // The row is committed, or the files are gone: nothing is left for a start to settle.
  if (job.journal && !std::exchange(_keepRecord, false)) job.journal->remove(job.intent);
  if (!saved && job.failing) job.failing(text);
  if (saved)
    outcome->saveDone();
  else
    outcome->saveFailed(text);
  if (job.ended) job.ended(saved);
  _endWrite();
}

}  // namespace kelmora
