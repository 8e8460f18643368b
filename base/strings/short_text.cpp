/*
 * Cuts a UTF-8 text by walking its bytes and counting characters; the view returned points into
 * the caller's text, while cut_text makes a copy.
 */
#include "base/strings/short_text.h"

namespace vz {

std::string_view cut_text_view(std::string_view text, size_t max_chars) {
  size_t chars = 0;
  int continuations = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Continuation bytes belong to the character before them.
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (continuation && chars > 0 && continuations < 3) {
      ++continuations;
      continue;
    }
    // Reached only where a new character starts, so the last one kept has its continuation bytes.
    if (chars == max_chars) return text.substr(0, i);
    ++chars;
    continuations = 0;
  }
  return text;
}

std::string cut_text(const std::string& text, size_t max_chars) { return std::string(cut_text_view(text, max_chars)); }

}  // namespace vz
