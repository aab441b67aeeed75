/*
 * Turns a picture picked in the native dialog, or dropped on the window, into the answer of the
 * open media request. launch() shows the chooser, whose result reaches chosen() and becomes a
 * select, a cancel or an error. takeDroppedFile() is the second way in: it closes the dialog
 * first, so the request is not answered twice.
 */
#include "platform/media/DesktopPhotoLibrary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <utility>

#include "platform/Log.h"

namespace platform {

bool looksLikePicture(const std::filesystem::path& file) {
  // With an error code, a missing or unreachable path gives false instead of an exception.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  std::array<uint8_t, 8> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  // A short file is judged by the bytes really read: one of 5 bytes can still match the 3-byte
  // JPEG start, but not the 8-byte PNG signature.
  const auto got = static_cast<size_t>(in.gcount());
  constexpr std::array<uint8_t, 8> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr std::array<uint8_t, 3> kJpeg = {0xFF, 0xD8, 0xFF};
  if (got >= kPng.size() && std::equal(kPng.begin(), kPng.end(), head.begin())) return true;
  return got >= kJpeg.size() && std::equal(kJpeg.begin(), kJpeg.end(), head.begin());
}

DesktopPhotoLibrary::DesktopPhotoLibrary(FrameClock& clock,
                                         std::unique_ptr<NativeFileChooser> chooser)
    : MediaSource(clock), _chooser(std::move(chooser)) {}

DesktopPhotoLibrary::~DesktopPhotoLibrary() {
  if (_chooser && _chooser->showing()) _chooser->close();
}

bool DesktopPhotoLibrary::isSupported() const {
  return _chooser && _chooser->available();
}

void DesktopPhotoLibrary::launch() {
  if (!isSupported()) {
    deliverError("no file chooser is available on this desktop");
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  // Set before show(), which reads it when it builds the dialog.
  _chooser->setSeveral(wantsSeveral());
  _chooser->show([this, alive](NativeFileChooser::Result result) {
    // The token is tested before this is used; once the library is gone, the result is dropped.
    if (alive.lock()) chosen(std::move(result));
  });
}

void DesktopPhotoLibrary::dismiss() {
  if (_chooser && _chooser->showing()) _chooser->close();
}

void DesktopPhotoLibrary::chosen(NativeFileChooser::Result result) {
  switch (result.kind) {
    case NativeFileChooser::Result::Kind::Picked: {
      // The first file stays in front, so the handle lists the files in the chooser's order.
      std::vector<std::filesystem::path> files{std::move(result.file)};
      files.insert(files.end(), std::make_move_iterator(result.more.begin()),
                   std::make_move_iterator(result.more.end()));
      deliverSelect(MediaHandle::readyAll(std::move(files)));
      break;
    }
    case NativeFileChooser::Result::Kind::Cancelled:
      deliverCancel();
      break;
    case NativeFileChooser::Result::Kind::Failed:
      deliverError(result.error);
      break;
  }
}

bool DesktopPhotoLibrary::takeDroppedFile(const std::filesystem::path& file) {
  // Tested first, so a drop without a waiting request does not even open the file.
  if (!requestOpen()) return false;
  if (!looksLikePicture(file)) {
    // The chooser stays for a real pick; the user hears of it only in the log.
    log::line("Dropped file not used: not a PNG or JPEG picture (" + file.string() + ")");
    return false;
  }
  if (_chooser && _chooser->showing()) _chooser->close();
  deliverSelect(MediaHandle::ready(file));
  return true;
}

}  // namespace platform
