#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The app's texts go through one catalogue, the gettext domain "kelmora". A text is marked
// by writing it as tr("English text"): the English text is the message id, so that without
// a catalogue (the C locale, a language with no translation) the text shows as written.
// xgettext collects the marked texts with --keyword=tr into po/kelmora.pot.
inline constexpr const char* kTextDomain = "kelmora";

// The text in the user's language, or `english` itself. The answer lives as long as the
// program. Safe before startTranslations() (it is then `english`).
const char* tr(const char* english);

// Marks a text kept in a table for the catalogue (xgettext's --keyword=marked); tr() turns it
// into the user's language where it is shown.
constexpr const char* marked(const char* english) {
  return english;
}

// Takes the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) for the
// messages only: numbers, sorting and the rest keep the C locale, so that nothing parsed or
// stored changes with the user's language. Binds the domain to the first of `localeDirs`
// that holds a folder (a build folder's locale/, then the installed share/locale) and makes
// it the program's default. Answers the folder bound, or an empty path when none was found
// (texts then stay English). Call once at start-up, before the first text is shown.
std::filesystem::path startTranslations(std::initializer_list<std::filesystem::path> localeDirs);

// The locale folders for a program in `programDir`: programDir/locale (a build folder), then
// programDir/../../share/locale (installed as PREFIX/lib/kelmora/kelmora).
std::filesystem::path buildLocaleDir(const std::filesystem::path& programDir);
std::filesystem::path installedLocaleDir(const std::filesystem::path& programDir);

// `text` with each "{name}" of `values` replaced by its value, for sentences that carry a
// name or an address: the translator keeps the braces and may move them.
std::string fillIn(std::string_view text,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace platform
