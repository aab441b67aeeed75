// The app's layers include downward only: Model and its stores report through interfaces and
// know no screen, popup or Main; popups answer their opener and know no screen or Main; the
// widgets, objects and utilities know none of those nor Model. An include that runs back up
// fails here, naming the file and the line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The app header an `#include "..."` line names, or "" for any other line.
std::string includedPath(std::string_view line) {
  const size_t hash = line.find_first_not_of(" \t");
  if (hash == std::string_view::npos || line.substr(hash, 8) != "#include") return "";
  const size_t open = line.find('"', hash);
  if (open == std::string_view::npos) return "";
  const size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) return "";
  return std::string(line.substr(open + 1, close - open - 1));
}

struct Rule {
  // Files whose path below the repository starts with one of these...
  std::vector<std::string> files;
  // ...include nothing that starts with one of these.
  std::vector<std::string> forbidden;
};

const std::vector<Rule>& rules() {
  static const std::vector<Rule> r = {
      {{"app/Model.", "app/model/"}, {"app/screens/", "app/popup/", "app/Main.h"}},
      {{"app/popup/"}, {"app/screens/", "app/Main.h"}},
      {{"app/objects/", "app/apputils/", "app/mobile/"},
       {"app/screens/", "app/popup/", "app/Model.h", "app/Main.h"}},
  };
  return r;
}

bool startsWithAny(const std::string& s, const std::vector<std::string>& prefixes) {
  for (const std::string& p : prefixes)
    if (s.rfind(p, 0) == 0) return true;
  return false;
}

// Every include of `source` (a path below the repository) that a rule forbids, as
// "file:line: included".
std::vector<std::string> violations(const std::string& source, std::istream& text) {
  std::vector<std::string> out;
  std::string line;
  for (int n = 1; std::getline(text, line); ++n) {
    const std::string included = includedPath(line);
    if (included.empty()) continue;
    for (const Rule& rule : rules())
      if (startsWithAny(source, rule.files) && startsWithAny(included, rule.forbidden))
        out.push_back(source + ":" + std::to_string(n) + ": " + included);
  }
  return out;
}

}  // namespace

TEST(Layering, TheRulesCatchAnUpwardInclude) {
  struct Case {
    const char* file;
    const char* line;
    bool refused;
  };
  for (const Case& c : {
           Case{"app/Model.cpp", "#include \"app/screens/Tryon.h\"", true},
           Case{"app/model/PictureSave.cpp", "  #include \"app/Main.h\"", true},
           Case{"app/popup/DeletePopup.cpp", "#include \"app/screens/MainMenu.h\"", true},
           Case{"app/mobile/ui/Knob.cpp", "#include \"app/Model.h\"", true},
           Case{"app/objects/ListItem.cpp", "#include \"app/popup/Notice.h\"", true},
           Case{"app/popup/SaveFavPopup.cpp", "#include \"app/Model.h\"", false},
           Case{"app/screens/Tryon.cpp", "#include \"app/popup/SaveFavPopup.h\"", false},
           Case{"app/Model.cpp", "// #include \"app/Main.h\" is gone", false},
       }) {
    std::istringstream text(c.line);
    EXPECT_EQ(!violations(c.file, text).empty(), c.refused) << c.file << ": " << c.line;
  }
}

TEST(Layering, NoPartOfTheAppIncludesUpward) {
  const fs::path root = KELMORA_SOURCE_DIR;
  size_t read = 0;
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / "app")) {
    if (!e.is_regular_file()) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream text(e.path());
    ASSERT_TRUE(text) << e.path();
    const std::vector<std::string> v =
        violations(fs::relative(e.path(), root).generic_string(), text);
    found.insert(found.end(), v.begin(), v.end());
    ++read;
  }
  // The app has well over a hundred sources; reading none would prove nothing.
  EXPECT_GT(read, 100u);
  EXPECT_TRUE(found.empty()) << [&] {
    std::string all;
    for (const std::string& f : found) all += f + "\n";
    return all;
  }();
}
