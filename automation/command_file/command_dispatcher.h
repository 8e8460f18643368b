// The command table and the handlers plugged into it. The table fixes the words, whether a
// word must match the whole line or only begin it, and the order in which the rows are
// tried; the first row that matches wins. A word written with a trailing blank needs the
// blank ("devsleep5" is not "devsleep "). Each family of commands plugs its handlers by the
// row's word without the trailing blank (see commands/command_families.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vz {

enum class match_kind { exact, prefix };

struct command_row {
  const char* word;
  match_kind match;
};

// Every row, in dispatch order; a row of two forms ("radioregs" then "radioregs ") is two
// entries next to each other.
const std::vector<command_row>& command_table();
// The row's word without its trailing blank: the key its handler is plugged by.
std::string command_key(const command_row& row);
// The first row that the lower-cased line matches; null when none does.
const command_row* match_command(const std::string& cmd);

// A handler gets the command line as written (trimmed, letters kept) and writes its own
// answer through write_command_result.
using command_handler = std::function<void(const std::string& raw)>;

class command_dispatcher {
 public:
  // Plugs the handler of every row whose key is `key`; false when no row has that key.
  bool set_handler(const std::string& key, command_handler handler);
  bool has_handler(const std::string& key) const;
  // Runs the handler of the first matching row; false when no row matches. A row whose
  // family is not in this build answers so. A handler's exception passes on to the caller.
  bool dispatch(const std::string& cmd, const std::string& raw) const;
  void clear();

 private:
  std::vector<std::pair<std::string, command_handler>> handlers_;
};

command_dispatcher& command_handlers();

// "ERROR: unknown command \"<cmd>\" (try: help)".
std::string unknown_command_answer(const std::string& cmd);

}  // namespace vz
