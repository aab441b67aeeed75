/*
 * Checks entry names, hashes bytes, and turns records into CSV text and back. csvLine() sends each
 * cell through csvCell(), which first puts a guard quote before a text that looks like a formula
 * and then applies CSV quoting; readCsv() undoes the two in reverse order, ending with
 * unguardCsvCell(). Both directions rely on needsGuard(), so a change to it affects reading as
 * well as writing.
 */
#include "app/model/BackupFormat.h"

#include <sodium.h>

namespace kelmora::backup {

bool isPlainName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (const char c : name) {
    // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
    // control characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

bool isSafeEntryName(std::string_view name) {
  if (name.empty() || name.size() > 1024) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part = name.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // An empty part is no plain name, so "/a", "a//b" and "a/" are refused along with "../a".
    if (!isPlainName(part)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char d : digest) {
    out += kHex[d >> 4];
    out += kHex[d & 15];
  }
  return out;
}

std::string sha256Hex(std::string_view bytes) {
  return sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

bool looksLikeFormula(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// Whether a spreadsheet would take the text for a formula once the guard quotes before it are
// taken off: a text that is a guard quote and a formula already keeps its own quote.
bool needsGuard(std::string_view text) {
  // For '=1 the search skips the quote and finds =1, so the cell is written as ''=1 and reading
  // takes one quote off. 'abc needs no guard and keeps its quote both ways.
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos && looksLikeFormula(text.substr(first));
}

}  // namespace

std::string csvCell(std::string_view text) {
  std::string cell;
  if (needsGuard(text)) cell += '\'';
  cell += text;
  // Decided on the guarded text: =1,2 becomes '=1,2 and, for its comma, "'=1,2".
  const bool quote = cell.find_first_of(",\"\r\n") != std::string::npos ||
                     (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!quote) return cell;
  std::string out = "\"";
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string csvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) line += ',';
    line += csvCell(cells[i]);
  }
  line += "\r\n";
  return line;
}

std::string unguardCsvCell(std::string_view cell) {
  if (!cell.empty() && cell.front() == '\'' && needsGuard(cell)) return std::string(cell.substr(1));
  return std::string(cell);
}

std::optional<std::vector<std::vector<std::string>>> readCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string cell;
  std::size_t i = 0;
  // Set once a quoted cell has closed, so that "" at the very end of the text still counts as a
  // cell although `cell` is empty.
  bool cellStarted = false;
  const auto endCell = [&] {
    record.push_back(unguardCsvCell(cell));
    cell.clear();
    cellStarted = false;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' && !cellStarted && cell.empty()) {
      // A quoted cell: to the closing quote, "" standing for one quote.
      ++i;
      for (;;) {
        // The text ended inside quotes: the whole text is refused, with no records returned.
        if (i >= text.size()) return std::nullopt;
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += text[i++];
      }
      cellStarted = true;
      if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
        return std::nullopt;
      continue;
    }
    if (c == ',') {
      endCell();
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      // A carriage return outside quotes is accepted only as part of CR LF; a line feed alone also
      // ends a record.
      if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return std::nullopt;
      endCell();
      records.push_back(std::move(record));
      record.clear();
      i += c == '\r' ? 2 : 1;
      continue;
    }
    if (c == '"' || cellStarted) return std::nullopt;
    cell += c;
    ++i;
  }
  // Takes in a last record that has no line end. After a line end all three tests fail, so no
  // extra record appears, while "a," gives "a" and an empty cell.
  if (!cell.empty() || cellStarted || !record.empty()) {
    endCell();
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace kelmora::backup
