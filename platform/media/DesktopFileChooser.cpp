// GTK 3's native file chooser, and the choice between it and the portal's.

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/media/DesktopFileChooser.h"

namespace platform {

namespace {

constexpr const char* kTitle = "Choose a Photo";
constexpr const char* kFilterName = "Pictures";

// One dialog at a time: _dialog is non-null exactly while a request waits for its answer, and
// _done belongs to that request. The two are cleared together, in close() or in onResponse(), so a
// request is answered at most once.
class GtkNativeChooser : public NativeFileChooser {
 public:
  ~GtkNativeChooser() override { close(); }

  bool available() override {
    // Empty means not asked yet. A refusal is kept as well as a success, so GTK is set up once and
    // later calls only read the answer.
    if (!_available) {
      // GTK would otherwise set the locale from the environment, under the whole program.
      gtk_disable_setlocale();
      // The dialog draws nothing with OpenGL; left enabled, GDK loads the OpenGL driver
      // (on machines without a GPU a software rasteriser of tens of megabytes) just to pick
      // visuals when it opens the display.
      g_setenv("GDK_GL", "disable", FALSE);
      // Unlike gtk_init(), this reports a missing display instead of ending the program. The two
      // settings above have to come before it, because they act on the initialisation. The FALSE
      // given to g_setenv keeps a GDK_GL value that the environment already holds.
      _available = gtk_init_check(nullptr, nullptr) == TRUE;
      if (!*_available) log::line("GTK cannot open the display: no file chooser");
    }
    return *_available;
  }

  void show(Done done) override {
    // A request still showing is dropped here without an answer; the new one replaces it.
    close();
    if (!available()) {
      // This answer runs inside show(), before it returns, so a caller must have its own state
      // ready beforehand.
      if (done) done({Result::Kind::Failed, {}, "GTK cannot open the display"});
      return;
    }
    _done = std::move(done);
    _dialog = gtk_file_chooser_native_new(kTitle, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open",
                                          "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(_dialog);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, kFilterName);
    gtk_file_filter_add_mime_type(filter, "image/png");
    gtk_file_filter_add_mime_type(filter, "image/jpeg");
    // A file passes the filter when any one rule matches. The patterns are case-sensitive, hence
    // both spellings; "a.Jpg" fits none of them and passes by its MIME type alone.
    for (const char* glob : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG"})
      gtk_file_filter_add_pattern(filter, glob);
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, several() ? TRUE : FALSE);
    // Null when the user has no such folder configured; GTK then picks the starting folder itself.
    if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES))
      gtk_file_chooser_set_current_folder(chooser, pictures);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(_dialog), TRUE);
    // GTK keeps a bare pointer to this object, so the handler must be disconnected before the
    // object goes; the destructor sees to that through close().
    g_signal_connect(_dialog, "response", G_CALLBACK(&GtkNativeChooser::onResponse), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(_dialog));
  }

  void close() override {
    if (!_dialog) return;
    GtkFileChooserNative* dialog = _dialog;
    // The fields are emptied and the handler disconnected before the dialog is destroyed, so
    // nothing that happens during the teardown can reach the callback. Destroying does not give up
    // the reference from gtk_file_chooser_native_new(); the unref does.
    _dialog = nullptr;
    _done = nullptr;
    g_signal_handlers_disconnect_by_data(dialog, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
    g_object_unref(dialog);
  }

  bool showing() const override { return _dialog != nullptr; }

 private:
  static void onResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* self = static_cast<GtkNativeChooser*>(data);
    Result result{Result::Kind::Cancelled, {}, {}};
    // Any other response, such as the Cancel button or closing the window, leaves the result as
    // Cancelled.
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      std::vector<std::filesystem::path> files;
      for (GSList* n = names; n; n = n->next) files.emplace_back(static_cast<const char*>(n->data));
      g_slist_free_full(names, g_free);
      if (!files.empty()) {
        // Picking a.png, b.png and c.png gives file = a.png and more = {b.png, c.png}; a single
        // pick leaves more empty.
        result = {Result::Kind::Picked, files.front(), {}, {}};
        result.more.assign(files.begin() + 1, files.end());
      } else {
        result = {Result::Kind::Failed, {}, "the picked file is not on this computer"};
      }
    }
    // The callback is taken out first and run last. It may call show() again, and that must find
    // _dialog null, or its close() would tear down the dialog being answered here. Nothing of self
    // is touched after the call.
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

// _current is the chooser whose answer is awaited, null when there is none. It points into _first
// or _second and owns nothing.
class FallbackFileChooser : public NativeFileChooser {
 public:
  FallbackFileChooser(std::unique_ptr<NativeFileChooser> first,
                      std::unique_ptr<NativeFileChooser> second)
      : _first(std::move(first)), _second(std::move(second)) {}

  bool available() override { return usable(_first) || usable(_second); }

  void setSeveral(bool several) override {
    NativeFileChooser::setSeveral(several);
    // Both are told, since the second may have to take over a request that the first began.
    if (_first) _first->setSeveral(several);
    if (_second) _second->setSeveral(several);
  }

  void show(Done done) override {
    close();
    // The second is asked only when the first is not usable, so GTK is not initialised here while
    // a chooser ahead of it works.
    _current = usable(_first) ? _first.get() : usable(_second) ? _second.get() : nullptr;
    if (!_current) {
      if (done) done({Result::Kind::Failed, {}, "no file chooser is available"});
      return;
    }
    NativeFileChooser* shown = _current;
    // _current is already set at this point, because the chooser may answer before its show()
    // returns. The lambda is mutable so that it can move done on to the second chooser.
    shown->show([this, shown, done = std::move(done)](Result result) mutable {
      // close() sets _current to null, so an answer that still arrives after it is dropped.
      if (_current != shown) return;
      _current = nullptr;
      // The first chooser gave up on itself: the second one takes the same request.
      if (result.kind == Result::Kind::Failed && shown == _first.get() && !usable(_first) &&
          usable(_second)) {
        log::line("File chooser: " + result.error + "; the other chooser takes over");
        _current = _second.get();
        // There is no further fallback: whatever the second answers, a failure included, is the
        // request's answer.
        _second->show([this, done = std::move(done)](Result again) {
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
    NativeFileChooser* shown = _current;
    // Cleared before the chooser is closed, so that an answer given during the close would be
    // ignored.
    _current = nullptr;
    shown->close();
  }

  bool showing() const override { return _current != nullptr && _current->showing(); }

 private:
  static bool usable(const std::unique_ptr<NativeFileChooser>& c) { return c && c->available(); }

  std::unique_ptr<NativeFileChooser> _first;
  std::unique_ptr<NativeFileChooser> _second;
  NativeFileChooser* _current = nullptr;
};

}  // namespace

std::unique_ptr<NativeFileChooser> makeGtkFileChooser() {
  return std::make_unique<GtkNativeChooser>();
}

std::unique_ptr<NativeFileChooser> makeFallbackFileChooser(
    std::unique_ptr<NativeFileChooser> first, std::unique_ptr<NativeFileChooser> second) {
  return std::make_unique<FallbackFileChooser>(std::move(first), std::move(second));
}

std::unique_ptr<NativeFileChooser> makeDesktopFileChooser(
    std::function<std::string()> parentWindow) {
  return makeFallbackFileChooser(makePortalFileChooser(std::move(parentWindow)),
                                 makeGtkFileChooser());
}

}  // namespace platform
