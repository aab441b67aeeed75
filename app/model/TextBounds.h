#pragma once

#include <cstddef>
#include <string>

namespace kelmora::bounds {

// The longest texts the app takes, in Unicode code points: what each input field lets the
// user type or paste, and where a stored text is cut when it is read (a text longer than its
// field allows can only come from elsewhere, and a huge one would make every screen that
// shows it crawl).
constexpr int kName = 100;      // account, piece and outfit names; gender and location
constexpr int kEmail = 254;     // an e-mail address (the longest one mail can carry)
constexpr int kSubject = 254;   // an e-mail subject
constexpr int kMessage = 2000;  // a share's message
constexpr int kPassword = 128;  // a password (only its hash is stored)
constexpr int kNotes = 1000;    // a piece's notes

// `text` cut to at most `maxChars` code points; a cut falls between two characters, never
// inside a UTF-8 sequence. Text of ill-formed UTF-8 is cut before a byte that starts a
// sequence, and otherwise left as it is.
inline std::string cut(std::string text, int maxChars) {
  int chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    if (++chars > maxChars) {
      text.resize(i);
      break;
    }
  }
  return text;
}

}  // namespace kelmora::bounds
