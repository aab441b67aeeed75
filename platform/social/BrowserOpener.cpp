/*
 * Opens an address through two replaceable functions, one that launches and one that tells whether
 * launching is possible. By default both ask GIO. programLauncher() and programAvailable() build a
 * pair around a named program instead, which spawnProgram() starts as a child process whose end a
 * GLib watch collects.
 */
#include "platform/social/BrowserOpener.h"

#include <gio/gio.h>

#include <utility>

#include "platform/Log.h"

namespace platform {

namespace {

bool launchDefault(const std::string& address) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    log::line(std::string("The browser could not be started: ") +
              (error ? error->message : "no handler"));
    g_clear_error(&error);
    return false;
  }
  return true;
}

bool webHandlerExists() {
  GAppInfo* info = g_app_info_get_default_for_uri_scheme("https");
  if (!info) return false;
  g_object_unref(info);
  return true;
}

struct ChildWatch {
  std::function<void(int)> onExit;
};

void childExited(GPid pid, gint status, gpointer data) {
  auto* watch = static_cast<ChildWatch*>(data);
  g_spawn_close_pid(pid);
  // The watch is not deleted here: GLib calls freeChildWatch when it drops the source.
  if (watch->onExit) watch->onExit(status);
}

void freeChildWatch(gpointer data) {
  delete static_cast<ChildWatch*>(data);
}

}  // namespace

BrowserOpener::BrowserOpener() : BrowserOpener(launchDefault, webHandlerExists) {}

BrowserOpener::BrowserOpener(Launcher launcher, Availability available)
    : _launch(std::move(launcher)), _available(std::move(available)) {}

bool BrowserOpener::open(const std::string& address) const {
  // An empty launcher answers false, where calling it would throw.
  return _launch && _launch(address);
}

BrowserOpener::Launcher BrowserOpener::programLauncher(std::string program) {
  return [program = std::move(program)](const std::string& address) {
    return spawnProgram({program, address}, program);
  };
}

BrowserOpener::Availability BrowserOpener::programAvailable(std::string program) {
  return [program = std::move(program)] {
    gchar* found = g_find_program_in_path(program.c_str());
    g_free(found);
    // Only compares the pointer, which is already freed; g_free accepts the null of a program not
    // found.
    return found != nullptr;
  };
}

bool spawnProgram(const std::vector<std::string>& argv, const std::string& what,
                  std::function<void(int status)> onExit) {
  std::vector<gchar*> args;
  args.reserve(argv.size() + 1);
  // These point into argv's own strings, which outlive the call below; the cast only satisfies
  // GLib's signature.
  for (const std::string& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
  args.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would reap the child itself, and the watch could not
  // get its exit status.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDIN_FROM_DEV_NULL);
  if (!g_spawn_async(nullptr, args.data(), nullptr, flags, nullptr, nullptr, &pid, &error)) {
    log::line(what + " could not be started: " + (error ? error->message : "unknown error"));
    g_clear_error(&error);
    return false;
  }
  // The child is reaped by the watch, whether or not anyone listens for its end.
  g_child_watch_add_full(G_PRIORITY_DEFAULT, pid, childExited, new ChildWatch{std::move(onExit)},
                         freeChildWatch);
  return true;
}

}  // namespace platform
