// The robot language compiler: one object for the program's life, reused by every
// compilation. Its entry takes the function declarations file's lines followed by the
// program's, reports through the messages panel, and keeps the record stream of the last
// successful compilation for the upload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "robots/language/korlang_lexan.h"
#include "robots/language/korlang_sintan.h"

namespace vz {

// The function declarations file in the program's "config" folder.
inline constexpr const char* kRobotFunctionDeclarationsFile = "robot_func_def.inc";

class tkorlang_program {
 public:
  tkorlang_program() : sintan_(lexan_) {}

  // lines: the declarations file's lines, then the program's. False at the first lexical
  // or syntax error (reported); the records then keep the last successful result.
  bool compile(const std::vector<std::string>& lines, const std::string& declarations_file,
               int32_t declaration_lines);

  const std::vector<uint8_t>& records() const { return sintan_.records(); }
  void set_messages(korlang_messages_link* link) { lexan_.set_messages(link); }
  // A message of the compiler's own slot, as an error.
  void post_message(const std::string& text) {
    lexan_.post_parsing_message(text, kKorlangMessageSeconds, kKorlangErrorColour);
  }
  const tkorlang_lexan& lexan() const { return lexan_; }
  const tkorlang_sintan& sintan() const { return sintan_; }

 private:
  tkorlang_lexan lexan_;
  tkorlang_sintan sintan_;
};

// The one compiler of the program.
tkorlang_program& korlang_program();

struct korlang_declarations {
  bool ok = true;
  std::vector<std::string> lines;
  std::string error;  // why the file could not be read
};

// Reads the declarations file of a config folder. A missing file is no error (a script
// then compiles without declarations); one that exists but cannot be read is refused.
korlang_declarations read_function_declarations(const std::string& config_folder);

// Compiles a script with the declarations of the config folder: what the robot window's
// check of a script does. An unreadable declarations file is reported as the compiler's
// message and fails the compilation.
bool compile_robot_script(tkorlang_program& compiler, const std::string& config_folder,
                          const std::vector<std::string>& script_lines);

// The lines of a text as a line list reads them: CR, LF and CR LF each end a line, and
// a final line break adds no empty line.
std::vector<std::string> split_text_lines(const std::string& text);

}  // namespace vz
