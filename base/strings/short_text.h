// Texts that the program keeps to at most 255 characters (message slots, log rows,
// settings values).
#pragma once

#include <string>
#include <string_view>

namespace vz {

constexpr size_t kShortTextMax = 255;

// The first `max_chars` characters of a UTF-8 text; never splits a character. A byte
// that cannot continue the character before it (more than three continuation bytes in a
// row) counts as a character of its own, so that no input stretches the cut.
std::string_view cut_text_view(std::string_view text, size_t max_chars = kShortTextMax);
std::string cut_text(const std::string& text, size_t max_chars = kShortTextMax);

}  // namespace vz
