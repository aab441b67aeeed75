// What ships beside the program stays in step with it: every catalogue translates every
// marked text (keeping its placeholders), the manual page names every option and script step
// of the help, and the manual, the AppStream data and the program tell one version.

#include <cairo.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

using testing_support::readFile;
using testing_support::runCommand;
using testing_support::shellQuoted;

namespace {

const std::string kSource = KELMORA_SOURCE_DIR;

std::vector<std::string> languages() {
  std::vector<std::string> out;
  std::istringstream in(readFile(kSource + "/po/LINGUAS"));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

// A catalogue's messages, id to translation (the header left out). Handles the strings
// continued over several lines and the escapes \" \\ \n.
std::map<std::string, std::string> messages(const std::string& file) {
  std::map<std::string, std::string> out;
  std::istringstream in(readFile(file));
  std::string id, str, *into = nullptr;
  auto flush = [&] {
    if (!id.empty()) out[id] = str;
    id.clear();
    str.clear();
    into = nullptr;
  };
  auto unquote = [](const std::string& line) {
    std::string s;
    const size_t from = line.find('"'), to = line.rfind('"');
    if (from == std::string::npos || to <= from) return s;
    for (size_t i = from + 1; i < to; ++i) {
      if (line[i] == '\\' && i + 1 < to) {
        const char e = line[++i];
        s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else {
        s += line[i];
      }
    }
    return s;
  };
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("msgid ")) {
      flush();
      id = unquote(line);
      into = &id;
    } else if (line.starts_with("msgstr ")) {
      str = unquote(line);
      into = &str;
    } else if (line.starts_with("\"") && into) {
      *into += unquote(line);
    } else if (line.empty()) {
      flush();
    }
  }
  flush();
  return out;
}

std::multiset<std::string> placeholders(const std::string& text) {
  std::multiset<std::string> out;
  static const std::regex place(R"(\{[a-z]+\})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), place);
       it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

TEST(ReleaseFiles, EveryCatalogueTranslatesEveryMarkedTextWithItsPlaceholders) {
  const std::vector<std::string> langs = languages();
  EXPECT_EQ(langs, (std::vector<std::string>{"de", "es", "fr"}));
  const auto marked = messages(KELMORA_POT);
  ASSERT_GT(marked.size(), 50u);
  for (const std::string& lang : langs) {
    SCOPED_TRACE(lang);
    const std::string po = kSource + "/po/" + lang + ".po";
    const auto stats =
        runCommand("msgfmt --check --statistics --output-file=/dev/null " + shellQuoted(po));
    EXPECT_EQ(stats.status, 0) << stats.output;
    EXPECT_EQ(stats.output, std::to_string(marked.size()) + " translated messages.\n");
    // Every message of the template, from the sources as they are now.
    const auto cmp = runCommand("msgcmp " + shellQuoted(po) + " " + shellQuoted(KELMORA_POT));
    EXPECT_EQ(cmp.status, 0) << cmp.output;
    const auto translated = messages(po);
    for (const auto& [id, unused] : marked) {
      const auto it = translated.find(id);
      ASSERT_NE(it, translated.end()) << id;
      EXPECT_FALSE(it->second.empty()) << id;
      EXPECT_EQ(placeholders(it->second), placeholders(id)) << id;
      // A label that ends with a space, to stand before its field, still does.
      EXPECT_EQ(it->second.ends_with(' '), id.ends_with(' ')) << id;
    }
  }
}

#ifdef KELMORA_PROGRAM

std::string helpText() {
  const auto help = runCommand(shellQuoted(KELMORA_PROGRAM) + " --help");
  EXPECT_EQ(help.status, 0);
  return help.output;
}

// The text of the manual page's section `name`, up to the next section.
std::string manSection(const std::string& page, const std::string& name) {
  const size_t at = page.find("\n.SH " + name + "\n");
  if (at == std::string::npos) return {};
  const size_t end = page.find("\n.SH ", at + 1);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string roff(std::string word) {
  for (size_t i = 0; (i = word.find('-', i)) != std::string::npos; i += 2) word.insert(i, "\\");
  return word;
}

TEST(ReleaseFiles, TheManualPageNamesEveryOptionAndScriptStepOfTheHelp) {
  const std::string help = helpText();
  const std::string page = readFile(kSource + "/desktop/kelmora.1");
  const std::string options = manSection(page, "OPTIONS");
  const std::string steps = manSection(page, "SCRIPT STEPS");
  ASSERT_FALSE(options.empty());
  ASSERT_FALSE(steps.empty());

  // Options: each long option the help names has an entry of its own.
  std::set<std::string> named;
  static const std::regex option(R"((^|[\s\[])(--[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
       it != std::sregex_iterator(); ++it)
    named.insert((*it)[2].str());
  EXPECT_GE(named.size(), 10u);
  for (const std::string& o : named) {
    const std::string r = roff(o);
    const bool entry = options.find("\n.TP\n.B " + r + "\n") != std::string::npos ||
                       options.find("\n.TP\n.BI " + r + " ") != std::string::npos;
    EXPECT_TRUE(entry) << o;
  }

  // Script steps: the help's lines under "Script steps", each a step's words then its
  // description; every lower-case word of a step's syntax is in an entry's first line.
  const size_t from = help.find("Script steps");
  ASSERT_NE(from, std::string::npos);
  std::istringstream lines(help.substr(help.find('\n', from) + 1));
  int count = 0;
  for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
    if (line.starts_with("   ")) continue;  // a description's continuation
    const std::string syntax = line.substr(2, line.find("  ", 2) - 2);
    std::istringstream words(syntax);
    std::vector<std::string> keywords;
    for (std::string w; words >> w;)
      if (std::regex_match(w, std::regex("[a-z]+"))) keywords.push_back(w);
    ASSERT_FALSE(keywords.empty()) << line;
    std::string joined;
    for (const std::string& k : keywords) joined += (joined.empty() ? "" : " ") + k;
    const bool listed = steps.find("\n.B " + joined) != std::string::npos ||
                        steps.find("\n.BI " + joined + " ") != std::string::npos ||
                        steps.find("\n.BI \"" + joined + "\"") != std::string::npos;
    EXPECT_TRUE(listed) << syntax;
    ++count;
  }
  EXPECT_EQ(count, 21);
}

TEST(ReleaseFiles, ManualAppStreamDataAndProgramTellOneVersion) {
  const auto version = runCommand(shellQuoted(KELMORA_PROGRAM) + " --version");
  ASSERT_EQ(version.status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(version.output, m, std::regex(R"(kelmora ([0-9]+(\.[0-9]+)+)\n)")))
      << version.output;
  const std::string v = m[1];
  const std::string page = readFile(kSource + "/desktop/kelmora.1");
  EXPECT_TRUE(page.starts_with(".TH KELMORA 1 "));
  EXPECT_NE(page.find(" \"Kelmora " + v + "\" "), std::string::npos) << v;
  // The newest release comes first.
  const std::string meta = readFile(kSource + "/desktop/kelmora.metainfo.xml");
  ASSERT_TRUE(std::regex_search(meta, m, std::regex(R"re(<release version="([^"]+)")re")));
  EXPECT_EQ(m[1], v);
}

#endif

// The AppStream screenshots are the pictures of docs/screens/, published under the site's
// screens/: each named one is there, at the size the data gives.
TEST(ReleaseFiles, EveryAppStreamScreenshotIsAPictureOfTheDocsAtItsSize) {
  const std::string meta = readFile(kSource + "/desktop/kelmora.metainfo.xml");
  static const std::regex image(
      R"re(<image type="source" width="([0-9]+)" height="([0-9]+)">https://kelmora\.app/screens/([^<]+)</image>)re");
  int count = 0;
  for (auto it = std::sregex_iterator(meta.begin(), meta.end(), image);
       it != std::sregex_iterator(); ++it, ++count) {
    const std::string file = kSource + "/docs/screens/" + (*it)[3].str();
    SCOPED_TRACE(file);
    cairo_surface_t* png = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), std::stoi((*it)[1]));
    EXPECT_EQ(cairo_image_surface_get_height(png), std::stoi((*it)[2]));
    cairo_surface_destroy(png);
  }
  EXPECT_EQ(count, 4);
  // Every image of the data is one of those.
  size_t images = 0;
  for (size_t at = meta.find("<image"); at != std::string::npos; at = meta.find("<image", at + 1))
    ++images;
  EXPECT_EQ(images, 4u);
}

TEST(ReleaseFiles, TheDesktopEntryAndTheAppStreamDataPassTheirValidators) {
  const auto entry =
      runCommand("desktop-file-validate " + shellQuoted(kSource + "/desktop/kelmora.desktop"));
  EXPECT_EQ(entry.status, 0) << entry.output;
  EXPECT_EQ(entry.output, "");
  const auto meta = runCommand("appstreamcli validate --no-net --pedantic --no-color " +
                               shellQuoted(kSource + "/desktop/kelmora.metainfo.xml"));
  EXPECT_EQ(meta.status, 0) << meta.output;
  EXPECT_EQ(meta.output.find("W:"), std::string::npos) << meta.output;
  EXPECT_EQ(meta.output.find("P:"), std::string::npos) << meta.output;
}

}  // namespace
