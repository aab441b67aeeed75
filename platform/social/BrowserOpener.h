#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Opens web addresses in the user's browser. The launch itself is a function, so that the
// service can be given another one (a program of the caller's choice, or a recorder).
class BrowserOpener {
 public:
  // Hands `address` to a browser; false when that could not even start (one log line).
  using Launcher = std::function<bool(const std::string& address)>;
  // Whether anything can open web addresses at all.
  using Availability = std::function<bool()>;

  // The desktop's own: GIO's default handler for the address (through the desktop portal
  // when the app runs sandboxed), available when a handler for https exists.
  BrowserOpener();
  BrowserOpener(Launcher launcher, Availability available);

  bool available() const { return _available && _available(); }
  bool open(const std::string& address) const;

  // A launcher that starts `program` with the address as its one argument, from PATH, as an
  // argument list (never through a shell): {program, address}.
  static Launcher programLauncher(std::string program);
  // Whether `program` is on PATH.
  static Availability programAvailable(std::string program);

 private:
  Launcher _launch;
  Availability _available;
};

// Starts `argv` (argv[0] looked up on PATH) without a shell and without waiting for it; its
// standard input is /dev/null. `onExit` (may be empty) gets the wait status on the GLib loop
// of the calling thread once it has ended. False when it could not be started, with one log
// line naming `what`.
bool spawnProgram(const std::vector<std::string>& argv, const std::string& what,
                  std::function<void(int status)> onExit = nullptr);

}  // namespace platform
