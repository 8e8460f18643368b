// Texts that the program keeps to at most 255 characters (message slots, log rows).
#pragma once

#include <string>

namespace vz {

constexpr size_t kShortTextMax = 255;

// The first `max_chars` characters of a UTF-8 text; never splits a character.
std::string cut_text(const std::string& text, size_t max_chars = kShortTextMax);

}  // namespace vz
