/*
 * Splits text lines into a flat list of tokens, one pass from left to right for each line. The
 * constructor fills a vocabulary, a keyword map and a table of byte classes; tokenise_line chooses
 * a reader by the class of a token's first byte, and the readers move a shared index past what
 * they accept. Names become indexes into a table that analyse empties together with the tokens, so
 * a token's value has meaning only next to the identifiers of the same run. A reader that fails
 * leaves its reason in error_, and analyse adds the place and posts it.
 */
#include "robots/language/korlang_lexan.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace vz {

namespace {

constexpr uint8_t kClassOther = 0;
constexpr uint8_t kClassDigit = 1;
constexpr uint8_t kClassLetter = 2;
constexpr uint8_t kClassSeparator = 3;
// No separator is longer than two characters; past this many without a match the
// characters can be no separator at all.
constexpr size_t kSeparatorGiveUp = 4;

// Changes ASCII letters only and asks no locale, so bytes of UTF-8 text pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lower_text(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = lower(c);
  return r;
}

bool is_hex_letter(char c) { return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The characters of an unknown character for its message: a whole UTF-8 sequence where one
// starts here, so that the message stays readable text.
std::string character_at(const std::string& s, size_t i) {
  size_t n = 1;
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte announces the length: from 0xC0 two bytes, from 0xE0 three, from 0xF0 four. The
  // loop below stops at the first byte that is no continuation, so a sequence cut off by the
  // line's end gives just the bytes that are there.
  if (c >= 0xC0 && c < 0xF8) n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  size_t k = 1;
  while (k < n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
  return s.substr(i, k);
}

}  // namespace

tkorlang_lexan::tkorlang_lexan() : messages_(&shared_stand_in<korlang_messages_stand_in>()) {
  const char* keywords[] = {"int",   "float", "bool",     "string", "true", "false", "unknown",
                            "or",    "and",   "not",      "if",     "else", "while", "break",
                            "continue", "return", "void", "div",    "const"};
  // The order of the array must follow the keyword codes, because the position is taken as the
  // code. It also makes "int" the first row, which find_description returns for a code it has no
  // row for.
  for (int32_t k = 0; k <= kw_const; ++k) {
    vocabulary_.push_back({k, lex_keyword, keywords[k]});
    keywords_[keywords[k]] = k;
  }
  vocabulary_.push_back({tok_identifier, lex_token_class, "identifier"});
  vocabulary_.push_back({tok_integer, lex_token_class, "integer number"});
  vocabulary_.push_back({tok_float, lex_token_class, "floating point number"});
  const std::pair<int32_t, const char*> separators[] = {
      {sep_point, "."},         {sep_comma, ","},       {sep_plus, "+"},          {sep_minus, "-"},
      {sep_star, "*"},          {sep_slash, "/"},       {sep_greater, ">"},       {sep_less, "<"},
      {sep_percent, "%"},       {sep_power, "**"},      {sep_greater_equal, ">="}, {sep_less_equal, "<="},
      {sep_equal, "=="},        {sep_not_equal, "!="},  {sep_assign, "="},        {sep_open, "("},
      {sep_close, ")"},         {sep_open_square, "["}, {sep_close_square, "]"},  {sep_open_brace, "{"},
      {sep_close_brace, "}"},   {sep_quote, "\""},      {sep_ampersand, "&"}};
  // read_separator matches against these rows, so a new separator needs a row here and each of its
  // characters in the separator class below.
  for (const auto& [code, text] : separators) vocabulary_.push_back({code, lex_separator, text});

  // The table starts zeroed, so a byte not set here has kClassOther. Blanks, "#" and "_" stay
  // there, and tokenise_line tests for them by character.
  for (int c = '0'; c <= '9'; ++c) classes_[c] = kClassDigit;
  for (int c = 'a'; c <= 'z'; ++c) classes_[c] = kClassLetter;
  for (int c = 'A'; c <= 'Z'; ++c) classes_[c] = kClassLetter;
  // "!" has no vocabulary row of its own; it is in the class so that "!=" can be collected.
  for (char c : std::string("!\"%&()*+,-./<=>[]{}")) classes_[static_cast<unsigned char>(c)] = kClassSeparator;
}

void tkorlang_lexan::set_messages(korlang_messages_link* link) {
  messages_ = link ? link : &shared_stand_in<korlang_messages_stand_in>();
}

const tlex_description& tkorlang_lexan::find_description(int32_t code) const {
  for (const auto& d : vocabulary_)
    if (d.code == code) return d;
  return vocabulary_.front();
}

std::string tkorlang_lexan::identifier_name(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= identifiers_.size()) return "__UNKNOWN__";
  return identifiers_[static_cast<size_t>(index)].name;
}

std::string tkorlang_lexan::line_text(int32_t line) const {
  if (line - 1 < declarations_lines_) return std::to_string(line) + " of file \"" + declarations_name_ + "\"";
  return std::to_string(line - declarations_lines_);
}

void tkorlang_lexan::post_parsing_message(const std::string& text, double seconds, uint32_t colour) {
  messages_->post_message("Parsing message: " + text, seconds, colour);
}

// Gives a name its index at first sight, equal to its position in identifiers_; identifier_name
// relies on that. The name must already be lower case, or two spellings would become two
// identifiers.
int32_t tkorlang_lexan::identifier_index(const std::string& lower_name) {
  auto it = identifier_lookup_.find(lower_name);
  if (it != identifier_lookup_.end()) return it->second;
  const auto index = static_cast<int32_t>(identifiers_.size());
  identifiers_.push_back({index, lower_name});
  identifier_lookup_.emplace(lower_name, index);
  return index;
}

bool tkorlang_lexan::analyse(const std::vector<std::string>& lines) {
  tokens_.clear();
  identifiers_.clear();
  identifier_lookup_.clear();
  for (size_t n = 0; n < lines.size(); ++n) {
    error_.clear();
    const auto line_number = static_cast<int32_t>(n + 1);
    int32_t stop = 0;
    if (!tokenise_line(lines[n], line_number, stop)) {
      post_parsing_message("Lexical analizer error in line " + line_text(line_number) + ", symbol " +
                               std::to_string(stop) + ": " + error_,
                           kKorlangMessageSeconds, kKorlangErrorColour);
      return false;
    }
  }
  return true;
}

bool tkorlang_lexan::tokenise_line(const std::string& whole, int32_t line_number, int32_t& stop) {
  // The cut comes before any scanning, so a string literal whose closing quote lies past the limit
  // is reported as unterminated.
  const std::string s = whole.substr(0, kKorlangShortMax);
  size_t i = 0;
  // Starting afresh on each line means that a "=" closing one line does not turn a "-" opening the
  // next into a number's sign.
  int32_t previous_code = -1;  // none yet on this line
  for (;;) {
    const size_t p = i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) return true;
    const auto c = static_cast<unsigned char>(s[i]);
    // A "#" ends the line, the last character of a line included: an empty comment.
    if (c == '#') return true;
    tlex_item t;
    t.line = line_number;
    // p was taken before the blanks were skipped: in "a  = 1" the "=" gets position 2, just after
    // the "a".
    t.position = static_cast<int32_t>(p + 1);
    bool ok = true;
    if (classes_[c] == kClassLetter || c == '_') {
      const size_t start = i;
      while (i < s.size() && (classes_[static_cast<unsigned char>(s[i])] == kClassLetter ||
                              classes_[static_cast<unsigned char>(s[i])] == kClassDigit || s[i] == '_'))
        ++i;
      const std::string word = lower_text(s.substr(start, i - start));
      auto kw = keywords_.find(word);
      if (kw != keywords_.end()) {
        t.code = kw->second;
      } else {
        t.code = tok_identifier;
        t.value = identifier_index(word);
      }
    } else if (c == '"') {
      // There is no escape character: the next quote ends the literal.
      const size_t close = s.find('"', i + 1);
      if (close == std::string::npos) {
        error_ = "unterminated string";
        i = s.size();
        ok = false;
      } else {
        t.code = tok_string;
        t.text = s.substr(i + 1, close - i - 1);
        i = close + 1;
      }
    } else if (classes_[c] == kClassDigit) {
      ok = read_number(s, i, false, t);
    } else if (c == '-' && i > 0 && previous_code == sep_assign && i + 1 < s.size() &&
               classes_[static_cast<unsigned char>(s[i + 1])] == kClassDigit) {
      // A minus right after "=" and right before a digit becomes part of the number, so "x = -5"
      // gives one integer token. The parser's initialisers read a single token and depend on this;
      // in "a - 5" the minus remains a separator.
      ++i;
      ok = read_number(s, i, true, t);
    } else if (classes_[c] == kClassSeparator) {
      ok = read_separator(s, i, t);
    } else {
      error_ = "incorrect character: \"" + character_at(s, i) + "\"";
      ok = false;
    }
    if (!ok) {
      // The reported symbol is where the reader stopped, which can lie well after the token's
      // start.
      stop = static_cast<int32_t>(i + 1);
      return false;
    }
    tokens_.push_back(std::move(t));
    previous_code = tokens_.back().code;
  }
}

// Expects a digit at s[i] and leaves i after the number. It first collects the characters, then
// converts them, as a float if a point was seen and as an integer otherwise.
bool tkorlang_lexan::read_number(const std::string& s, size_t& i, bool negative, tlex_item& token) {
  std::string text(1, s[i]);
  ++i;
  int base = 10;
  // The prefix counts only directly after a single leading zero and in lower case: "0X1F" fails as
  // a number running into a letter.
  if (text == "0" && i < s.size() && (s[i] == 'x' || s[i] == 'b')) {
    base = s[i] == 'x' ? 16 : 2;
    text.clear();
    ++i;
  }
  bool point = false;
  while (i < s.size()) {
    const char c = s[i];
    const uint8_t cls = classes_[static_cast<unsigned char>(c)];
    // Any decimal digit is collected here, even in a binary number; the conversion below refuses
    // "0b12" because 2 is not less than the base.
    if (cls == kClassDigit || (base == 16 && is_hex_letter(c))) {
      text += c;
    } else if (c == '.' && !point) {
      // A second point ends the number: "1.2.3" becomes 1.2, a point and 3.
      point = true;
      text += c;
    } else if (cls == kClassLetter) {
      error_ = "incorrect number";
      return false;
    } else {
      break;
    }
    ++i;
  }
  if (point) {
    if (base != 10) {
      error_ = "float number should be decimal";
      return false;
    }
    // Read with a point whatever the desktop's locale says.
    float f = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(f)) {
      error_ = "float number recognition error";
      return false;
    }
    uint32_t bits = std::bit_cast<uint32_t>(f);
    // The text holds no sign, so the sign bit of the 32-bit pattern is flipped instead.
    if (negative) bits ^= 0x80000000u;
    token.code = tok_float;
    token.value = static_cast<int32_t>(bits);
    return true;
  }
  // Decimal numbers take the signed range; hexadecimal and binary ones any 32 bits.
  uint64_t v = 0;
  // "0xFFFFFFFF" is accepted and stored as -1, while decimal 2147483648 is refused, with a minus
  // before it as well, since the limit is tested before the sign is applied.
  const uint64_t limit = base == 10 ? 0x7FFFFFFFull : 0xFFFFFFFFull;
  bool good = !text.empty();
  for (char c : text) {
    int d = (c >= '0' && c <= '9') ? c - '0' : lower(c) - 'a' + 10;
    if (d >= base) good = false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > limit) good = false;
    // Stopping at the first excess keeps v far below 64 bits, so the limit test cannot be fooled
    // by wrapping.
    if (!good) break;
  }
  if (!good) {
    error_ = "integer number recognition error";
    return false;
  }
  uint32_t u = static_cast<uint32_t>(v);
  if (negative) u = 0u - u;
  token.code = tok_integer;
  token.value = static_cast<int32_t>(u);
  return true;
}

// Takes the longest vocabulary separator at the front of a run of separator characters. For "**="
// it matches "*", then "**", finds nothing for all three, and returns "**" with i set so that "="
// is read next.
bool tkorlang_lexan::read_separator(const std::string& s, size_t& i, tlex_item& token) {
  std::string collected;
  int32_t best = -1;
  size_t best_end = i;
  size_t j = i;
  while (j < s.size() && classes_[static_cast<unsigned char>(s[j])] == kClassSeparator) {
    collected += s[j];
    ++j;
    bool matched = false;
    for (const auto& d : vocabulary_) {
      if (d.kind == lex_separator && d.text == collected) {
        best = d.code;
        best_end = j;
        matched = true;
      }
    }
    if (!matched && collected.size() > kSeparatorGiveUp) break;
  }
  if (best < 0) {
    error_ = "unknown separator: " + collected;
    // Moves past the collected characters, so the reported symbol follows the text quoted in the
    // message.
    i = j;
    return false;
  }
  token.code = best;
  i = best_end;
  return true;
}

}  // namespace vz
