#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/time/FrameClock.h"

namespace platform {

// What a save dialog offers the user: its title, the file name it suggests and the one kind
// of file it is for. The same for every file the app writes out (the wear diary's calendar,
// a backup of the wardrobe).
struct SaveRequest {
  // The kind of file, as the dialog's filter shows it: "iCalendar" with "text/calendar" and
  // "*.ics", say.
  struct Filter {
    std::string name;
    std::vector<std::string> mimeTypes;
    std::vector<std::string> patterns;
  };
  std::string title;
  std::string suggestedName;
  Filter filter;
  // The folder the dialog starts in; empty: the dialog's own choice (the user's documents).
  std::filesystem::path folder;
};

// The device's save dialog: the user chooses where one file goes. The dialog only names the
// file; the app writes it.
//
// A request, once open, ends in exactly one answer, delivered on the UI thread inside a later
// tick of the frame clock (never inside open()):
//
//   answer     when                                  the callback hears
//   chosen     the user chose a place and a name     {Chosen, the file (a local path)}
//   cancelled  the user closed the dialog            {Cancelled}
//   failed     the platform could not show it        {Failed, the platform's text}
//
// At most one request is open. open() while one is open ends the earlier one without an
// answer and hands the new one the dialog already showing. cancel(id) ends an open request
// without an answer (the app no longer wants the file); the back end closes its dialog.
class SaveDialog {
 public:
  using RequestId = uint64_t;
  struct Result {
    enum class Kind { Chosen, Cancelled, Failed };
    Kind kind = Kind::Cancelled;
    std::filesystem::path file;  // Chosen
    std::string error;           // Failed
  };
  using Done = std::function<void(const Result&)>;

  // The clock delivers the answers; it must outlive every answer that is due.
  explicit SaveDialog(FrameClock& clock);
  virtual ~SaveDialog();
  SaveDialog(const SaveDialog&) = delete;
  SaveDialog& operator=(const SaveDialog&) = delete;

  // Whether the device can show a save dialog. Cheap after its first call.
  virtual bool isSupported() const = 0;

  RequestId open(SaveRequest request, Done done);
  void cancel(RequestId id);
  bool isOpen(RequestId id) const { return id != 0 && id == _openId; }
  bool requestOpen() const { return _openId != 0; }
  // The request of the last open(), as it was asked.
  const SaveRequest& lastRequest() const { return _request; }
  // How many requests have been opened so far.
  int requestCount() const { return _requestCount; }

 protected:
  // The back end's dialog: shown when a request opens while none is open, closed (without
  // an answer) when the app cancels the request.
  virtual void launch(const SaveRequest& request) = 0;
  virtual void dismiss() = 0;

  // The back end's answer to the open request; ends it. Without an open request it does
  // nothing. UI thread only.
  void deliver(Result result);

 private:
  FrameClock& _clock;
  RequestId _openId = 0;
  RequestId _lastId = 0;
  int _requestCount = 0;
  SaveRequest _request;
  Done _done;
};

}  // namespace platform
