// The identity gate: commands that change the network are refused while the unit on the
// main port is not the confirmed main modem. Some words are gated always, some only in
// their writing forms (with an address and a value); the reading forms pass.
#pragma once

#include <string>
#include <string_view>

namespace vz {

struct command_split {
  std::string word;  // the text before the first blank (the whole line without one)
  std::string args;  // the text after it, trimmed
};
command_split split_command(std::string_view line);

// Whether the lower-cased command line needs the identity check.
bool identity_gate_applies(std::string_view line);

// What the answers and journal lines say of the unit on the main port.
std::string bound_unit_identity_text();

}  // namespace vz
