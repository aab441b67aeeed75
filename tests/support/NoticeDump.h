#pragma once

#include <sstream>
#include <string>

#include "tests/support/AppHarness.h"

namespace testing_support {

// The text the app's notice shows, as the headless dump lists its text field; "" while no
// notice is on display (the dump leaves out what is hidden, and a faded notice is hidden).
inline std::string noticeInDump(AppHarness& app) {
  std::istringstream dump(app.host.dump());
  const std::string key = "\"notice_tf\"";
  for (std::string line; std::getline(dump, line);) {
    if (line.find(key) == std::string::npos) continue;
    const size_t at = line.find(" text=\"");
    if (at == std::string::npos) return {};
    std::string text;
    for (size_t i = at + 7; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text += line[i];
    }
    return text;
  }
  return {};
}

}  // namespace testing_support
