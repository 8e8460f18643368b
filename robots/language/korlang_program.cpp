/*
 * Takes a robot script from text lines to the finished record stream. compile_robot_script reads
 * the declarations file, puts its lines before the script's and passes their count along, so that
 * messages can number the two parts separately. compile then runs the lexer, the parser and the
 * record writer in that order, and a failure ends the run with its message already posted.
 */
#include "robots/language/korlang_program.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vz {

bool tkorlang_program::compile(const std::vector<std::string>& lines, const std::string& declarations_file,
                               int32_t declaration_lines) {
  lexan_.set_declarations(declarations_file, declaration_lines);
  if (!lexan_.analyse(lines)) return false;
  if (!sintan_.parse()) return false;
  lexan_.post_parsing_message("Program compiled successfully", kKorlangMessageSeconds, kKorlangDoneColour);
  // Records are written only after both passes succeed; a failed compilation therefore leaves the
  // earlier stream in place.
  sintan_.write_program();
  return true;
}

tkorlang_program& korlang_program() {
  // Built on the first call and shared by all callers, so each compilation replaces the tokens and
  // tables of the one before.
  static tkorlang_program instance;
  return instance;
}

std::vector<std::string> split_text_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // CR LF counts as one break: "a", CR LF, CR LF, "b" gives three lines, the middle one empty.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

korlang_declarations read_function_declarations(const std::string& config_folder) {
  korlang_declarations d;
  const std::filesystem::path path = std::filesystem::path(config_folder) / kRobotFunctionDeclarationsFile;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // Tested before ec, because the status call may also set ec for a missing file, which is no
  // error here.
  if (status.type() == std::filesystem::file_type::not_found) return d;
  const std::string quoted = std::string("\"") + kRobotFunctionDeclarationsFile + "\"";
  if (ec || !std::filesystem::is_regular_file(status)) {
    d.ok = false;
    d.error = "Can not read the function declarations file " + quoted + ": not a file";
    return d;
  }
  std::ifstream in(path, std::ios::binary);
  std::string s;
  if (in) s.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    d.ok = false;
    d.error = "Can not read the function declarations file " + quoted;
    return d;
  }
  // A byte order mark that an editor put at the start is no character of the text.
  if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
  d.lines = split_text_lines(s);
  return d;
}

bool compile_robot_script(tkorlang_program& compiler, const std::string& config_folder,
                          const std::vector<std::string>& script_lines) {
  korlang_declarations d = read_function_declarations(config_folder);
  if (!d.ok) {
    // Without its declarations every call of the script would be reported as unknown:
    // the file's own problem is the useful message.
    compiler.post_message(d.error);
    return false;
  }
  // Must be taken before the script's lines are added, since it marks where the declarations end.
  const auto count = static_cast<int32_t>(d.lines.size());
  d.lines.insert(d.lines.end(), script_lines.begin(), script_lines.end());
  return compiler.compile(d.lines, kRobotFunctionDeclarationsFile, count);
}

}  // namespace vz
