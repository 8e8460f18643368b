// The command line as an outside script may write it: the first-line rule, the word, the
// line checks, the identity gate, the table's matching and the argument reader never read
// or write outside the line, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "automation/command_file/command_args.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::string line = vz::trim_command_text(all.substr(0, all.find_first_of("\r\n")));
  const std::string cmd = vz::lower_ascii(line);
  (void)vz::command_word(line);
  (void)vz::command_line_problem(line);
  (void)vz::split_command(cmd);
  (void)vz::identity_gate_applies(cmd);
  if (const vz::command_row* row = vz::match_command(cmd)) (void)vz::command_key(*row);
  const vz::command_args args(line);
  for (size_t i = 0; i <= args.count(); ++i) {
    (void)args.word(i);
    (void)args.integer(i, -1000, 1000);
    (void)args.number(i, -1e6, 1e6);
  }
  (void)args.error_answer();
  return 0;
}
