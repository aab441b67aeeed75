/*
 * Looks up message texts through gettext and fills in their placeholders. startTranslations() sets
 * the process-wide locale and domain state that tr() then reads. fillIn() belongs after tr(),
 * since the lookup needs the message id with its braces intact.
 */
#include "platform/text/Translate.h"

#include <libintl.h>

#include <clocale>
#include <system_error>

namespace platform {

const char* tr(const char* english) {
  // gettext answers an empty id with the catalogue's header entry, so empty text must not reach
  // it.
  if (english == nullptr || *english == '\0') return english;
  return dgettext(kTextDomain, english);
}

std::filesystem::path startTranslations(std::initializer_list<std::filesystem::path> localeDirs) {
  // The messages' category only; the answers are UTF-8 whatever the character set.
  std::setlocale(LC_MESSAGES, "");
  std::filesystem::path bound;
  for (const std::filesystem::path& dir : localeDirs) {
    std::error_code ec;
    if (!dir.empty() && std::filesystem::is_directory(dir, ec)) {
      bound = std::filesystem::weakly_canonical(dir, ec);
      // On error weakly_canonical() returns an empty path, which would skip the binding below.
      if (ec) bound = dir;
      break;
    }
  }
  if (!bound.empty()) bindtextdomain(kTextDomain, bound.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  textdomain(kTextDomain);
  return bound;
}

std::filesystem::path buildLocaleDir(const std::filesystem::path& programDir) {
  return programDir / "locale";
}

std::filesystem::path installedLocaleDir(const std::filesystem::path& programDir) {
  // Purely lexical: /usr/lib/kelmora gives /usr/share/locale, but a trailing slash would use up
  // one step.
  return programDir.parent_path().parent_path() / "share" / "locale";
}

std::string fillIn(std::string_view text,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '{') {
      for (const auto& [name, value] : values) {
        if (text.compare(i + 1, name.size(), name) == 0 && i + 1 + name.size() < text.size() &&
            text[i + 1 + name.size()] == '}') {
          // The value is not scanned again, so braces inside it stay literal.
          out += value;
          i += name.size() + 2;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace platform
