#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The debug log: one line per message, written to standard error and kept in memory so that
// tests can read what was logged. Messages never carry passwords or tokens; callers see to it.
namespace log {

void line(std::string_view message);
// Every line logged since the last clear(), oldest first.
std::vector<std::string> lines();
bool contains(std::string_view text);
void clear();
// Standard error echo, on by default; tests may turn it off to keep their output short.
void setEcho(bool on);

}  // namespace log
}  // namespace platform
