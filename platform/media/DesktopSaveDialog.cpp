// GTK 3's save chooser, the choice between it and the portal's, and the save dialog over them.

#include "platform/media/DesktopSaveDialog.h"

#include <gtk/gtk.h>

#include <optional>
#include <utility>

#include "platform/Log.h"

namespace platform {

namespace {

// Serves one save request at a time. _dialog and _done are set by show() and emptied together by
// close() or onResponse(), which is what limits a request to one answer.
class GtkSaveChooser : public NativeSaveChooser {
 public:
  ~GtkSaveChooser() override { close(); }

  bool available() override {
    // Asked once; the answer, good or bad, holds for the life of this object.
    if (!_available) {
      // As for the open chooser: GTK leaves the program's locale alone, and GDK does not
      // load an OpenGL driver it never uses.
      gtk_disable_setlocale();
      g_setenv("GDK_GL", "disable", FALSE);
      // Returns FALSE without a display, where gtk_init() would end the program. The locale and
      // GDK_GL settings take effect only if made before it.
      _available = gtk_init_check(nullptr, nullptr) == TRUE;
      if (!*_available) log::line("GTK cannot open the display: no save dialog");
    }
    return *_available;
  }

  void show(const SaveRequest& request, Done done) override {
    // Ends an earlier request silently: its callback does not run.
    close();
    if (!available()) {
      if (done) done({Result::Kind::Failed, {}, "GTK cannot open the display"});
      return;
    }
    _done = std::move(done);
    _dialog = gtk_file_chooser_native_new(request.title.c_str(), nullptr,
                                          GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(_dialog);
    // The name decides whether there is a filter at all: without one, the request's MIME types and
    // patterns are left unused and the dialog shows all files.
    if (!request.filter.name.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, request.filter.name.c_str());
      for (const std::string& type : request.filter.mimeTypes)
        gtk_file_filter_add_mime_type(filter, type.c_str());
      for (const std::string& glob : request.filter.patterns)
        gtk_file_filter_add_pattern(filter, glob.c_str());
      // The chooser takes over the filter's floating reference, so there is no unref here.
      gtk_file_chooser_add_filter(chooser, filter);
    }
    gtk_file_chooser_set_local_only(chooser, TRUE);
    // GTK asks the user before it accepts the name of an existing file.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // The request's folder wins, then the user's documents folder. If neither is there, GTK
    // chooses where to start.
    if (!request.folder.empty()) {
      gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    } else if (documents) {
      gtk_file_chooser_set_current_folder(chooser, documents);
    }
    // Fills in the name field only; unlike a selected file, this name need not exist yet.
    if (!request.suggestedName.empty())
      gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(_dialog), TRUE);
    // The handler gets a bare pointer to this object, which is why close() and onResponse() both
    // disconnect it by that pointer.
    g_signal_connect(_dialog, "response", G_CALLBACK(&GtkSaveChooser::onResponse), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(_dialog));
  }

  void close() override {
    if (!_dialog) return;
    GtkFileChooserNative* dialog = _dialog;
    // Emptied before the teardown, so showing() is already false and no response can find the old
    // callback. The final unref releases the reference that show() got with the new dialog.
    _dialog = nullptr;
    _done = nullptr;
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
  }

  bool showing() const override { return _dialog != nullptr; }

 private:
  static void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* self = static_cast<GtkSaveChooser*>(data);
    Result result{Result::Kind::Cancelled, {}, {}};
    if (response == GTK_RESPONSE_ACCEPT) {
      // Null when the chosen place has no local path. Otherwise the string is ours: the result
      // copies it into its own storage before g_free(), which also accepts null.
      gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
      if (name) {
        result = {Result::Kind::Chosen, name, {}};
      } else {
        result = {Result::Kind::Failed, {}, "the chosen place is not on this computer"};
      }
      g_free(name);
    }
    // Moved to a local so that the object is back in its idle state before the callback runs. The
    // callback may then start another save at once, and self is not used after it.
    Done done = std::move(self->_done);
    self->_done = nullptr;
    g_signal_handlers_disconnect_by_data(dialog, self);
    self->_dialog = nullptr;
    // The signal's emission holds its own reference until it returns.
    g_object_unref(dialog);
    if (done) done(std::move(result));
  }

  std::optional<bool> _available;
  GtkFileChooserNative* _dialog = nullptr;
  Done _done;
};

// Gives each request to one of two choosers and remembers it in _current, which is null when no
// answer is awaited. The second gets a request when the first is not usable, or when the first
// fails and has become unusable by then.
class FallbackSaveChooser : public NativeSaveChooser {
 public:
  FallbackSaveChooser(std::unique_ptr<NativeSaveChooser> first,
                      std::unique_ptr<NativeSaveChooser> second)
      : _first(std::move(first)), _second(std::move(second)) {}

  bool available() override { return usable(_first) || usable(_second); }

  void show(const SaveRequest& request, Done done) override {
    close();
    // Availability is checked anew for each request, so a first chooser that has given up is
    // passed over from then on.
    _current = usable(_first) ? _first.get() : usable(_second) ? _second.get() : nullptr;
    if (!_current) {
      if (done) done({Result::Kind::Failed, {}, "no save dialog is available"});
      return;
    }
    NativeSaveChooser* shown = _current;
    // The request is captured by value: the caller's reference may be gone by the time the dialog
    // answers, and the second chooser needs the whole request again.
    shown->show(request, [this, shown, request, done = std::move(done)](Result result) mutable {
      // False after close(), which empties _current; such an answer goes nowhere.
      if (_current != shown) return;
      _current = nullptr;
      // The first chooser gave up on itself: the second one takes the same request.
      if (result.kind == Result::Kind::Failed && shown == _first.get() && !usable(_first) &&
          usable(_second)) {
        log::line("Save dialog: " + result.error + "; the other dialog takes over");
        // Set before the second show(), whose callback compares against it and may run before that
        // call returns.
        _current = _second.get();
        _second->show(request, [this, done = std::move(done)](Result again) {
          if (_current != _second.get()) return;
          _current = nullptr;
          if (done) done(std::move(again));
        });
        return;
      }
      if (done) done(std::move(result));
    });
  }

  void close() override {
    if (!_current) return;
    NativeSaveChooser* shown = _current;
    // Emptied first, so an answer made while the chooser closes is dropped by the check in its
    // callback.
    _current = nullptr;
    shown->close();
  }

  bool showing() const override { return _current != nullptr && _current->showing(); }

 private:
  static bool usable(const std::unique_ptr<NativeSaveChooser>& c) { return c && c->available(); }

  std::unique_ptr<NativeSaveChooser> _first;
  std::unique_ptr<NativeSaveChooser> _second;
  NativeSaveChooser* _current = nullptr;
};

}  // namespace

std::unique_ptr<NativeSaveChooser> makeGtkSaveChooser() {
  return std::make_unique<GtkSaveChooser>();
}

std::unique_ptr<NativeSaveChooser> makeFallbackSaveChooser(
    std::unique_ptr<NativeSaveChooser> first, std::unique_ptr<NativeSaveChooser> second) {
  return std::make_unique<FallbackSaveChooser>(std::move(first), std::move(second));
}

std::unique_ptr<NativeSaveChooser> makeDesktopSaveChooser(
    std::function<std::string()> parentWindow) {
  // The order matters: the portal's dialog is preferred, and GTK is initialised only once the
  // portal turns out not to be usable.
  return makeFallbackSaveChooser(makePortalSaveChooser(std::move(parentWindow)),
                                 makeGtkSaveChooser());
}

DesktopSaveDialog::DesktopSaveDialog(FrameClock& clock, std::unique_ptr<NativeSaveChooser> chooser)
    : SaveDialog(clock), _chooser(std::move(chooser)) {}

DesktopSaveDialog::~DesktopSaveDialog() {
  if (_chooser && _chooser->showing()) _chooser->close();
}

bool DesktopSaveDialog::isSupported() const {
  return _chooser && _chooser->available();
}

void DesktopSaveDialog::launch(const SaveRequest& request) {
  if (!isSupported()) {
    // The request still gets an answer, a failure, so that it does not stay open without a dialog.
    deliver({Result::Kind::Failed, {}, "no save dialog is available on this desktop"});
    return;
  }
  std::weak_ptr<bool> alive = _alive;
  _chooser->show(request, [this, alive](Result result) {
    // The lambda holds only a weak reference, so it does not prolong the token's life. If the
    // dialog object is gone, deliver() is not called; otherwise the chooser's result is passed on
    // unchanged.
    if (alive.lock()) deliver(std::move(result));
  });
}

void DesktopSaveDialog::dismiss() {
  // Closing discards the chooser's callback, so a dismissed request gets no answer from here.
  if (_chooser && _chooser->showing()) _chooser->close();
}

}  // namespace platform
