// The robot language's lexical analyser: turns the text lines (the function declarations
// file followed by the program) into tokens, keeps the identifiers, and reports the first
// lexical error. Lines, names and literals are short strings: only a line's first 255
// bytes take part. Keywords and identifiers ignore letter case.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "robots/language/korlang_links.h"

namespace vz {

constexpr size_t kKorlangShortMax = 255;

enum tlex_kind : int32_t { lex_keyword = 0, lex_separator = 1, lex_token_class = 99 };

// Token codes: keywords 0 .. 18, token classes 100 .. 300, separators 400 .. 423 and
// string literals 500.
enum korlang_code : int32_t {
  kw_int = 0, kw_float = 1, kw_bool = 2, kw_string = 3, kw_true = 4, kw_false = 5, kw_unknown = 6,
  kw_or = 7, kw_and = 8, kw_not = 9, kw_if = 10, kw_else = 11, kw_while = 12, kw_break = 13,
  kw_continue = 14, kw_return = 15, kw_void = 16, kw_div = 17, kw_const = 18,
  tok_identifier = 100, tok_integer = 200, tok_float = 300,
  sep_point = 400, sep_comma = 401, sep_plus = 402, sep_minus = 403, sep_star = 405, sep_slash = 406,
  sep_greater = 407, sep_less = 408, sep_percent = 409, sep_power = 410, sep_greater_equal = 411,
  sep_less_equal = 412, sep_equal = 413, sep_not_equal = 414, sep_assign = 415, sep_open = 416,
  sep_close = 417, sep_open_square = 418, sep_close_square = 419, sep_open_brace = 420,
  sep_close_brace = 421, sep_quote = 422, sep_ampersand = 423,
  tok_string = 500,
};

struct tlex_description {
  int32_t code;
  int32_t kind;
  std::string text;
};

struct tlex_item {
  int32_t code = 0;
  // Identifier index, integer value, or the bits of a 32-bit float.
  int32_t value = 0;
  std::string text;  // a string literal's text
  int32_t line = 0;      // 1-based in the combined text
  int32_t position = 0;  // 1-based: where the scan for the token began
};

struct tidentifier_item {
  int32_t index;
  std::string name;  // lower case
};

// The colours of the compiler's messages (0x00BBGGRR).
constexpr uint32_t kKorlangErrorColour = 255;
constexpr uint32_t kKorlangDoneColour = 0xFF0000;
constexpr double kKorlangMessageSeconds = 5;

class tkorlang_lexan {
 public:
  tkorlang_lexan();

  // Empties the tokens and identifiers and tokenises every line; stops at the first line
  // with an error, which is posted. True when no line had an error.
  bool analyse(const std::vector<std::string>& lines);

  // The row of a code; the first row ("int") for a code without one.
  const tlex_description& find_description(int32_t code) const;
  std::string identifier_name(int32_t index) const;
  // A line as messages name it: within the declarations file, its number and the file's
  // name; within the program, its number there.
  std::string line_text(int32_t line) const;
  void post_parsing_message(const std::string& text, double seconds, uint32_t colour);

  void set_declarations(const std::string& file_name, int32_t line_count) {
    declarations_name_ = file_name;
    declarations_lines_ = line_count;
  }
  void set_messages(korlang_messages_link* link);
  // Where the messages go (a stand-in until the program plugs the map window's list).
  korlang_messages_link* const& messages_link() const { return messages_; }

  const std::vector<tlex_item>& tokens() const { return tokens_; }
  const std::vector<tidentifier_item>& identifiers() const { return identifiers_; }
  const std::vector<tlex_description>& vocabulary() const { return vocabulary_; }
  const std::string& error() const { return error_; }

 private:
  // Tokenises one line; false with error_ set and the stop position in stop.
  bool tokenise_line(const std::string& line, int32_t line_number, int32_t& stop);
  bool read_number(const std::string& s, size_t& i, bool negative, tlex_item& token);
  bool read_separator(const std::string& s, size_t& i, tlex_item& token);
  int32_t identifier_index(const std::string& lower_name);

  std::vector<tlex_description> vocabulary_;
  std::unordered_map<std::string, int32_t> keywords_;  // lower-case text -> code
  std::vector<tlex_item> tokens_;
  std::vector<tidentifier_item> identifiers_;
  std::unordered_map<std::string, int32_t> identifier_lookup_;
  std::array<uint8_t, 256> classes_{};
  std::string error_;
  std::string declarations_name_;
  int32_t declarations_lines_ = 0;
  korlang_messages_link* messages_;
};

}  // namespace vz
