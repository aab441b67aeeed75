#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace platform::log {

namespace {
std::mutex& mu() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& store() {
  static std::vector<std::string> s;
  return s;
}
bool echo = true;
// The in-memory copy keeps the most recent lines only, so a long run cannot grow it forever.
constexpr size_t kMaxLines = 10000;
}  // namespace

void line(std::string_view message) {
  std::lock_guard<std::mutex> lock(mu());
  // One message is one line: embedded line breaks would make two.
  std::string text(message);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  if (echo) std::fprintf(stderr, "%s\n", text.c_str());
  auto& s = store();
  if (s.size() >= kMaxLines) s.erase(s.begin(), s.begin() + kMaxLines / 10);
  s.push_back(std::move(text));
}

std::vector<std::string> lines() {
  std::lock_guard<std::mutex> lock(mu());
  return store();
}

bool contains(std::string_view text) {
  std::lock_guard<std::mutex> lock(mu());
  for (const std::string& l : store())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

void clear() {
  std::lock_guard<std::mutex> lock(mu());
  store().clear();
}

void setEcho(bool on) {
  std::lock_guard<std::mutex> lock(mu());
  echo = on;
}

}  // namespace platform::log
