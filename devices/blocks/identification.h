// A version answer's effect on the device record: the identity it reports, the CPU
// identifier (and the rule that a different unit answering on a known address is
// admitted unless the operator turned that off), the bootloader state, and the letters
// that tell apart several units sharing one radio address. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;

using short_cpu_id = std::array<uint8_t, 3>;  // CPU-id bytes 0, 2 and 4

short_cpu_id short_id_of(const std::array<uint8_t, 12>& cpu_id);
// The short id named by a short CPU-id text as the program shows it: six hexadecimal digits
// (either case) giving bytes 4, 2 and 0 in that order. The units compare the id as bytes 0,
// 2, 4, so the text's pairs go in reversed. False for any other text.
bool short_id_of_text(std::string_view text, short_cpu_id& out);

// The answer of a good version read (nothing for a failed one). Returns whether the CPU
// identifier changed.
bool apply_version_answer(trobot_vodudoduz_parameters& d, const versions_and_id& answer);
// A version read that went unanswered: a unit on a USB port of its own that was never
// identified counts it, and the journal tells at the 1st, 10th, 100th... time.
void version_read_failed(trobot_vodudoduz_parameters& d);

// The unit letter of a short identifier among the units seen on the record's address
// ("a" for the lowest); the record's own letter, empty while its short identifier is 0.
std::string unit_letter(const trobot_vodudoduz_parameters& d, const short_cpu_id& s);
std::string revision_letter(const trobot_vodudoduz_parameters& d);

}  // namespace vz
