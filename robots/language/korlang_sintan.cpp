/*
 * Parses the lexer's tokens by recursive descent into symbol tables and a tree of blocks, then
 * writes both as one byte stream. current_ is the token being looked at and position_ the index of
 * the next one; a parse method ends with the last token of its construct in current_, and a token
 * read too far is given back with lexeme_back. A failure posts its message and returns false
 * through all callers up to parse. write_program must follow a successful parse while the lexer
 * still holds the same identifiers, because names are looked up again there.
 */
#include "robots/language/korlang_sintan.h"

#include <bit>
#include <charconv>

#include "base/util/bytes.h"
#include "wire/crc16.h"

namespace vz {

// Counts one level of recursion for as long as the object lives. The destructor takes the level
// back on every return, error returns included. Blocks and expressions share the counter, so their
// combined depth is what is limited, and deeply nested text ends in a message instead of
// exhausting the stack.
class tkorlang_sintan::nesting {
 public:
  explicit nesting(tkorlang_sintan& s) : s_(s) { ++s_.depth_; }
  ~nesting() { --s_.depth_; }
  nesting(const nesting&) = delete;
  nesting& operator=(const nesting&) = delete;
  // The count already includes this object's own level, so exactly kKorlangMaxNesting levels are
  // allowed.
  bool too_deep() const { return s_.depth_ > kKorlangMaxNesting; }

 private:
  tkorlang_sintan& s_;
};

namespace {

// Relies on the numeric order of the separator codes, 407 to 414 here; "%" and "**" lie inside
// that range and must be left out by name.
bool is_relation(int32_t code) { return code >= sep_greater && code <= sep_not_equal && code != sep_percent && code != sep_power; }

// Sub-codes of the comparisons: 50 ">", 51 "<", 52 ">=", 53 "<=", 54 "==", 55 "!=".
int32_t relation_sub(int32_t code) {
  switch (code) {
    case sep_greater: return 50;
    case sep_less: return 51;
    case sep_greater_equal: return 52;
    case sep_less_equal: return 53;
    case sep_equal: return 54;
    // Callers test is_relation first, so what arrives here is "!=".
    default: return 55;
  }
}

// The operators of each level of binary operations, as sub-codes; -1 for any other token.
int32_t or_sub(int32_t code) { return code == kw_or ? 0 : -1; }
// "or" and "and" build the same node class, so their sub-codes must differ. The same holds for the
// additive codes 0 and 1 and the multiplicative codes 2 to 5 below.
int32_t and_sub(int32_t code) { return code == kw_and ? 1 : -1; }
int32_t additive_sub(int32_t code) { return code == sep_plus ? 0 : code == sep_minus ? 1 : -1; }
int32_t multiplicative_sub(int32_t code) {
  switch (code) {
    case sep_star: return 2;
    case sep_slash: return 3;
    case kw_div: return 4;
    case sep_percent: return 5;
    default: return -1;
  }
}
int32_t concatenation_sub(int32_t code) { return code == sep_plus ? 0 : -1; }

// Three decimals and a point, whatever the desktop's locale says.
std::string float_text(float f) {
  // The largest float has 39 digits before the point; with a sign, the point and three decimals
  // that makes 44 characters, so the conversion cannot run out of room. 1.5 gives "1.500".
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(f), std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

float float_of(const korlang_value& v) {
  if (const auto* f = std::get_if<float>(&v)) return *f;
  // A float variable or constant can hold an integer, because parse_initializer stores an integer
  // literal as it is; this is where it becomes a float.
  if (const auto* i = std::get_if<int32_t>(&v)) return static_cast<float>(*i);
  return 0;
}
int32_t int_of(const korlang_value& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  return 0;
}
bool bool_of(const korlang_value& v) {
  if (const auto* b = std::get_if<bool>(&v)) return *b;
  return false;
}
std::string text_of(const korlang_value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// The record bytes a variable needs: header, value and its name with the scope.
size_t variable_record_size(const tkorlang_var_item& v, const std::string& name) {
  size_t value = 0;
  if (!std::holds_alternative<std::monostate>(v.value))
    value = v.type->index == type_string ? 1 + text_of(v.value).size() : 4;
  // Must match the layout in write_program: 8 header bytes, the value, a length byte, the scope, a
  // point and the name. An assigned int named "speed" with an empty scope needs 8 + 4 + 1 + 0 + 1
  // + 5 = 19 bytes.
  return 8 + value + 1 + v.scope.size() + 1 + name.size();
}

// Also sizes the fixed buffer in write_program, which copies without further tests. The checks
// made at declaration are what keep a record inside it.
constexpr size_t kDeclarationRecordMax = 255;

}  // namespace

// --- token access

bool tkorlang_sintan::next_token(bool may_end) {
  // may_end marks the places where the text may properly stop; there the end gives false without a
  // message.
  const auto& tokens = lexan_.tokens();
  if (position_ >= tokens.size()) {
    if (!may_end)
      lexan_.post_parsing_message("Unexpected end of file", kKorlangMessageSeconds, kKorlangErrorColour);
    // current_ still holds the last token here, so a later message can name a place, and no
    // lexeme_back is needed after a failed read.
    return false;
  }
  current_ = tokens[position_++];
  return true;
}

// Gives the current token back: with position_ 5 the current token is number 4; afterwards
// position_ is 4 and current_ is token 3, so the next read returns token 4 again.
void tkorlang_sintan::lexeme_back() {
  if (position_ == 0) return;
  --position_;
  current_ = position_ > 0 ? lexan_.tokens()[position_ - 1] : tlex_item{};
}

void tkorlang_sintan::syntax_error(const std::string& text) {
  // The place is that of current_, the token read last, so when an error is posted decides which
  // symbol the user is pointed to.
  lexan_.post_parsing_message("Sintax error in line " + lexan_.line_text(current_.line) + ", symbol " +
                                  std::to_string(current_.position) + ": " + text,
                              kKorlangMessageSeconds, kKorlangErrorColour);
}

std::string tkorlang_sintan::quoted_name(int32_t identifier) const {
  return "\"" + lexan_.identifier_name(identifier) + "\"";
}

std::string tkorlang_sintan::found_item() const {
  switch (current_.code) {
    case tok_identifier: return "identifier " + quoted_name(current_.value);
    case tok_integer: return "integer number";
    case tok_float: return "floating point number";
    // The vocabulary has no row for a string literal: named as what it is.
    case tok_string: return "string \"" + current_.text + "\"";
    default: return "\"" + lexan_.find_description(current_.code).text + "\"";
  }
}

std::string tkorlang_sintan::expected_item(int32_t code) const {
  const tlex_description& d = lexan_.find_description(code);
  if (d.kind == lex_token_class) {
    std::string t = d.text;
    // A token class opens the message, as in "Identifier expected but ...", so it gets a capital;
    // keywords and separators are quoted as written instead.
    if (!t.empty() && t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
  }
  return "\"" + d.text + "\"";
}

void tkorlang_sintan::expected_but_found(const std::string& item) {
  syntax_error(item + " expected but " + found_item() + " found");
}

bool tkorlang_sintan::expect(int32_t code, bool report) {
  // Only looks at the current token and does not read on; callers fetch the next one themselves.
  if (current_.code == code) return true;
  if (report) expected_but_found(expected_item(code));
  return false;
}

// --- symbols

const tkorlang_var_item* tkorlang_sintan::find_variable(int32_t identifier) const {
  auto it = variable_lookup_.find(identifier);
  return it == variable_lookup_.end() ? nullptr : &variables_[static_cast<size_t>(it->second)];
}

const tkorlang_func_item* tkorlang_sintan::find_function(int32_t identifier) const {
  auto it = function_lookup_.find(identifier);
  return it == function_lookup_.end() ? nullptr : &functions_[static_cast<size_t>(it->second)];
}

const tkorlang_const_item* tkorlang_sintan::find_constant(int32_t identifier) const {
  // Inside the arguments of a call, the constants of that function come first and hide a global
  // constant of the same name. Elsewhere called_function_ is empty and just the global ones are
  // found.
  if (!called_function_.empty()) {
    auto it = constant_lookup_.find({called_function_, identifier});
    if (it != constant_lookup_.end()) return &constants_[static_cast<size_t>(it->second)];
  }
  auto it = constant_lookup_.find({std::string(), identifier});
  return it == constant_lookup_.end() ? nullptr : &constants_[static_cast<size_t>(it->second)];
}

bool tkorlang_sintan::is_duplicate(int32_t identifier, const std::string& scope) const {
  // A global name must be new among variables, functions and global constants. A constant with a
  // function's scope may share its name with a variable or a global constant, but not with a
  // function or another constant of that scope.
  return (scope.empty() && variable_lookup_.count(identifier)) || function_lookup_.count(identifier) ||
         constant_lookup_.count({scope, identifier});
}

// --- parse

bool tkorlang_sintan::parse() {
  // Everything from the previous run is reset here, since the object is reused and a failed parse
  // can leave pointers and counters halfway. records_ is left alone, so it keeps the last
  // successful result.
  position_ = 0;
  current_ = tlex_item{};
  last_identifier_ = -1;
  scope_name_.clear();
  called_function_.clear();
  variables_.clear();
  functions_.clear();
  constants_.clear();
  // These maps hold positions in the three tables, so they must be emptied together with them.
  variable_lookup_.clear();
  function_lookup_.clear();
  constant_lookup_.clear();
  block_counter_ = 0;
  // Boolean, numeric and string nodes are numbered by separate counters, and the numeric one
  // starts at 0.
  bool_ids_ = 1;
  num_ids_ = 0;
  string_ids_ = 1;
  root_ = std::make_unique<tprogramitem_context>(block_counter_++);
  current_block_ = root_.get();
  current_loop_ = nullptr;
  parameter_error_reported_ = false;
  depth_ = 0;
  // A text without a single token is an error, reported as an unexpected end.
  if (!next_token(false)) return false;
  for (;;) {
    if (!parse_item()) return false;
    // The end is accepted only here between items, or where an item itself allows it.
    if (!next_token(true)) return true;
  }
}

bool tkorlang_sintan::parse_item() {
  if (current_.code == kw_const) return parse_const();
  // Declarations are recognised at the top level only. Blocks go straight to parse_statement,
  // where a type keyword or "const" ends in "Operator error".
  if (korlang_type_of_keyword(current_.code)) return parse_declaration();
  return parse_statement();
}

bool tkorlang_sintan::parse_const() {
  // A "const" closing a text after other items ends it quietly.
  const bool may_end = position_ > 1;
  // position_ is already past "const", so it is 1 when "const" is the very first token: then the
  // end is reported and fails. Otherwise next_token fails silently and the result is true.
  if (!next_token(may_end)) return may_end;
  const tkorlang_type* type = korlang_type_of_keyword(current_.code);
  if (!type) {
    syntax_error("Constant declaration error");
    return false;
  }
  if (!next_token(false) || !expect(tok_identifier, true)) return false;
  // Provisional: if a point follows, this was the function's name and the constant's own name
  // comes after it.
  int32_t name_id = current_.value;
  std::string scope;
  if (!next_token(false)) return false;
  if (current_.code == sep_point) {
    // function.name: visible only inside the argument lists of calls to that function
    if (!next_token(false) || !expect(tok_identifier, true)) return false;
    // The scope is kept as text and no function is looked up. It takes effect when find_constant
    // compares it with the name of the function being called.
    scope = lexan_.identifier_name(name_id);
    name_id = current_.value;
    if (!next_token(false)) return false;
  }
  const std::string name = lexan_.identifier_name(name_id);
  if (is_duplicate(name_id, scope)) {
    syntax_error("Duplicated declaration: " + name);
    return false;
  }
  if (current_.code != sep_assign) {
    syntax_error("Constant initialization not found");
    return false;
  }
  if (!next_token(false)) return false;
  korlang_value value;
  if (!parse_initializer(*type, value, true)) return false;
  // The map gets the position that the entry is about to take, so this line must stay before the
  // push_back. Both come after the initialiser, so a refused one leaves no entry.
  constant_lookup_[{scope, name_id}] = static_cast<int32_t>(constants_.size());
  constants_.push_back({name_id, scope, name, type, std::move(value)});
  return true;
}

// Declares a global variable of current_type_, which the caller must have set. Its index is its
// position in the table, and write_program stores that index in two bytes.
bool tkorlang_sintan::declare_variable(int32_t identifier) {
  const std::string name = lexan_.identifier_name(identifier);
  if (current_type_->index == type_void) {
    syntax_error("Variable of void type is not allowed");
    return false;
  }
  if (is_duplicate(identifier, std::string())) {
    syntax_error("Duplicated declaration: " + name);
    return false;
  }
  if (variables_.size() >= kKorlangMaxTableEntries) {
    syntax_error("Too many variables");
    return false;
  }
  tkorlang_var_item v;
  v.identifier = identifier;
  v.type = current_type_;
  v.index = static_cast<int32_t>(variables_.size());
  // The variable has no value yet, so this tests the name alone; an initial value is measured
  // again once parse_declaration has read it.
  if (variable_record_size(v, name) > kDeclarationRecordMax) {
    syntax_error("Variable name too long: " + name);
    return false;
  }
  variable_lookup_[identifier] = v.index;
  variables_.push_back(std::move(v));
  return true;
}

bool tkorlang_sintan::parse_declaration() {
  // Kept in a member because one type serves all the names of "int a, b, c".
  current_type_ = korlang_type_of_keyword(current_.code);
  if (!next_token(false) || !expect(tok_identifier, true)) return false;
  const int32_t id = current_.value;
  last_identifier_ = id;
  // A name may be the last token of the text; the variable is declared all the same.
  if (!next_token(true)) return declare_variable(id);
  switch (current_.code) {
    case sep_assign: {
      // The variable is entered first and its value then filled in through variables_.back(),
      // which works because an initialiser declares nothing itself.
      if (!declare_variable(id) || !next_token(false)) return false;
      tkorlang_var_item& v = variables_.back();
      if (!parse_initializer(*v.type, v.value, false)) return false;
      // Now the value counts too. With a four-letter name and an empty scope, a string may have
      // 240 bytes: 8 + 1 + 240 + 1 + 0 + 1 + 4 = 255.
      if (variable_record_size(v, lexan_.identifier_name(id)) > kDeclarationRecordMax) {
        syntax_error("Initial value too long for variable: " + lexan_.identifier_name(id));
        return false;
      }
      return true;
    }
    case sep_comma:
      if (!declare_variable(id)) return false;
      for (;;) {
        if (!next_token(false) || !expect(tok_identifier, true) || !declare_variable(current_.value)) return false;
        if (!next_token(true)) return true;
        if (current_.code == sep_comma) continue;
        if (current_.code == sep_assign) {
          // "int a, b = 1" is refused here, while "int a = 1" takes the branch above.
          syntax_error("Initializer for multiple variables not allowed");
          return false;
        }
        // Whatever is neither comma nor "=" opens the next item, so it is given back for parse to
        // read.
        lexeme_back();
        return true;
      }
    case sep_open: {
      const std::string name = lexan_.identifier_name(id);
      if (is_duplicate(id, std::string())) {
        syntax_error("Duplicated declaration: " + name);
        return false;
      }
      if (functions_.size() >= kKorlangMaxTableEntries) {
        syntax_error("Too many functions");
        return false;
      }
      tkorlang_func_item f;
      f.identifier = id;
      f.type = current_type_;
      f.index = static_cast<int32_t>(functions_.size());
      scope_name_ = name;
      const bool ok = parse_parameters(f);
      scope_name_.clear();
      if (!ok) return false;
      // The header, one byte for each parameter, a length byte and the name. A function "move"
      // with three parameters needs 8 + 3 + 1 + 4 = 16 bytes.
      if (8 + f.parameters.size() + 1 + name.size() > kDeclarationRecordMax) {
        syntax_error("Function declaration too long: " + name);
        return false;
      }
      // Entered only when the whole declaration is accepted, so the table holds no half-read
      // function.
      function_lookup_[id] = f.index;
      functions_.push_back(std::move(f));
      return true;
    }
    default:
      // No separator is needed between items: in "int a int b" the second "int" is given back and
      // opens a declaration of its own.
      lexeme_back();
      return declare_variable(id);
  }
}

bool tkorlang_sintan::parse_parameters(tkorlang_func_item& f) {
  if (!next_token(false)) return false;
  // An empty list "()" ends here with the closing parenthesis as the current token, just as the
  // other successful ways out do.
  if (current_.code == sep_close) return true;
  for (;;) {
    const tkorlang_type* type = korlang_type_of_keyword(current_.code);
    if (!type) {
      syntax_error("Type name for function parameter expected");
      return false;
    }
    uint8_t by_reference = 0;
    if (!next_token(false)) return false;
    if (current_.code == sep_ampersand) {
      by_reference = 1;
      if (!next_token(false)) return false;
    }
    if (!expect(tok_identifier, true)) return false;
    if (f.parameters.size() >= kKorlangMaxParameters) {
      syntax_error("Too many parameters of function: " + lexan_.identifier_name(f.identifier));
      return false;
    }
    // The name stays in the table, but write_program writes just the type and the reference flag.
    f.parameters.push_back({lexan_.identifier_name(current_.value), type, by_reference});
    if (!next_token(false)) return false;
    if (current_.code == sep_comma) {
      if (!next_token(false)) return false;
      if (current_.code == sep_close) return true;  // a trailing comma
      continue;
    }
    return expect(sep_close, true);
  }
}

// Reads exactly one token, so an initial value is a literal and not an expression. Even a negative
// number arrives whole, because the lexer joins the minus after "=" to it.
bool tkorlang_sintan::parse_initializer(const tkorlang_type& type, korlang_value& value, bool constant) {
  const char* wrong_type = constant ? "Incorrect constant initializer type" : "Incorrect variable initializer type";
  bool fits = false;
  switch (current_.code) {
    case kw_unknown:
      // Accepted for any type without a test. The empty value makes write_program mark a variable
      // as unassigned and leave its value bytes out.
      value = std::monostate{};
      return true;
    case tok_integer:
      // An integer is allowed for a float as well and stays an integer in the value; float_of
      // converts it when it is used.
      fits = type.index == type_int || type.index == type_float;
      if (fits) value = current_.value;
      break;
    case tok_float:
      fits = type.index == type_float;
      // The token carries the float's 32 bits in an integer field, so they are reinterpreted and
      // not converted.
      if (fits) value = std::bit_cast<float>(current_.value);
      break;
    case kw_true:
    case kw_false:
      fits = type.index == type_bool;
      if (fits) value = current_.code == kw_true;
      break;
    case tok_string:
      fits = type.index == type_string;
      if (fits) value = current_.text;
      break;
    default:
      syntax_error(constant ? "Incorrect constant initialization " : "Incorrect variable initialization ");
      return false;
  }
  if (!fits) syntax_error(wrong_type);
  return fits;
}

bool tkorlang_sintan::append(std::unique_ptr<tstatement_context> s) {
  // Statements go to whatever block current_block_ points to, so the code that enters a block must
  // set it and put it back afterwards.
  if (current_block_->statements.items.size() >= kKorlangMaxTableEntries) {
    syntax_error("Too many statements in one block");
    return false;
  }
  current_block_->statements.items.push_back(std::move(s));
  return true;
}

bool tkorlang_sintan::parse_block_body(tprogramitem_context& block) {
  // Entered with "{" as the current token and left with "}". current_block_ still points to this
  // block on return; parse_statement restores the enclosing one.
  current_block_ = &block;
  for (;;) {
    if (!next_token(false)) return false;
    if (current_.code == sep_close_brace) return true;
    if (!parse_statement()) return false;
  }
}

bool tkorlang_sintan::parse_statement() {
  switch (current_.code) {
    case tok_identifier: {
      const int32_t id = current_.value;
      last_identifier_ = id;
      if (const tkorlang_var_item* v = find_variable(id)) {
        const tkorlang_var_item& target = *v;
        if (!next_token(false)) return false;
        if (current_.code != sep_assign) {
          syntax_error("\"=\" expected after " + quoted_name(id));
          return false;
        }
        if (!next_token(false)) return false;
        // The target's type picks the grammar for the right side, so the same text can be read
        // differently: 5 is a number for an int and the text "5" for a string.
        const korlang_expr_kind kind = kind_of_type(*target.type);
        expr_ptr e;
        if (!parse_expression(kind, e)) return false;
        if (kind == expr_numeric) return append(std::make_unique<tstatement_context_assign_num>(target, std::move(e)));
        if (kind == expr_boolean) return append(std::make_unique<tstatement_context_assign_bool>(target, std::move(e)));
        return append(std::make_unique<tstatement_context_assign_string>(target, std::move(e)));
      }
      if (const tkorlang_func_item* f = find_function(id)) {
        std::vector<expr_ptr> args;
        if (!parse_call_arguments(*f, args)) return false;
        return append(std::make_unique<tstatement_context_func_call>(*f, std::move(args)));
      }
      bool constant = false;
      // Searches the constants of every scope, because find_constant would miss one that belongs
      // to a function. The user then learns that the name is a constant rather than unknown.
      for (const auto& c : constants_) constant = constant || c.identifier == id;
      syntax_error((constant ? "Constant is not allowed in assignment: " : "Unknown identifier: ") + quoted_name(id));
      return false;
    }
    case kw_if:
    case kw_while: {
      // Lives until the statement's last block is closed, so each "if" or "while" inside counts
      // one level deeper.
      nesting level(*this);
      if (level.too_deep()) {
        syntax_error("Expressions or blocks nested too deeply");
        return false;
      }
      const bool is_if = current_.code == kw_if;
      expr_ptr condition;
      if (!next_token(false) || !parse_bool_expression(condition)) return false;
      if (!next_token(false) || !expect(sep_open_brace, true)) return false;
      // Remembered because the bodies redirect current_block_; without restoring it, the
      // statements after the closing brace would land inside the body.
      tprogramitem_context* enclosing = current_block_;
      if (is_if) {
        auto s = std::make_unique<tstatement_context_if>(std::move(condition), enclosing, block_counter_);
        // append takes the ownership away, so the plain pointer is kept to reach the blocks. The
        // object itself does not move when its owning pointer does.
        tstatement_context_if* st = s.get();
        if (!append(std::move(s)) || !parse_block_body(st->then_block)) return false;
        if (next_token(true)) {
          if (current_.code == kw_else) {
            // A brace must follow "else", so "else if" is refused; a further test has to stand
            // inside the braces.
            if (!next_token(false) || !expect(sep_open_brace, true) || !parse_block_body(st->else_block))
              return false;
          } else {
            // The token after "}" was read just to look for "else"; it belongs to the next
            // statement.
            lexeme_back();
          }
        }
      } else {
        auto s = std::make_unique<tstatement_context_while>(std::move(condition), enclosing, block_counter_);
        tstatement_context_while* st = s.get();
        if (!append(std::move(s))) return false;
        // Saved so that after an inner loop a "break" is again checked against the outer one. An
        // "if" leaves current_loop_ alone, so a "break" inside it belongs to the loop around it.
        tstatement_context_while* outer_loop = current_loop_;
        current_loop_ = st;
        if (!parse_block_body(st->body)) return false;
        current_loop_ = outer_loop;
      }
      current_block_ = enclosing;
      return true;
    }
    case kw_break:
    case kw_continue: {
      const bool is_break = current_.code == kw_break;
      if (!current_loop_) {
        syntax_error(is_break ? "\"break\" outside loop" : "\"continue\" outside loop");
        return false;
      }
      if (is_break) return append(std::make_unique<tstatement_context_break>());
      return append(std::make_unique<tstatement_context_continue>());
    }
    default:
      syntax_error("Operator error");
      return false;
  }
}

// --- expressions

bool tkorlang_sintan::check_height(const texpr_treenode& node) {
  // Limits long chains as well as deep ones: "1 + 1 + 1 ..." is read in a loop, so the nesting
  // counter does not grow, yet each operator makes the tree one level higher.
  if (node.height() <= kKorlangMaxTreeHeight) return true;
  syntax_error("Expression too long");
  return false;
}

bool tkorlang_sintan::parse_expression(korlang_expr_kind kind, expr_ptr& out) {
  switch (kind) {
    case expr_numeric: return parse_num_expression(out);
    case expr_boolean: return parse_bool_expression(out);
    case expr_string: return parse_string_expression(out);
    default:
      syntax_error("Wrong type in function call");
      return false;
  }
}

// Reads one level of left-associative operators: the tree so far becomes the left side of each new
// operation, so 8 - 2 - 1 is built as (8 - 2) - 1. With num_ids_ at 0, the ids are 0 for 8, 1 for
// the first minus, 2 for 2, 3 for the second minus and 4 for 1.
template <class Node>
bool tkorlang_sintan::parse_operations(expr_ptr& out, int32_t (*sub_of)(int32_t), int32_t& ids,
                                       operand_parser operand) {
  expr_ptr left;
  if (!(this->*operand)(left)) return false;
  while (next_token(true)) {
    const int32_t sub = sub_of(current_.code);
    if (sub < 0) {
      // The token belongs to a lower level or to the caller. When the text has ended, the loop
      // stops without this step, because nothing was read.
      lexeme_back();
      break;
    }
    // The operation takes its id before its right operand is read.
    auto op = std::make_unique<Node>(sub, ids++);
    op->set_left(std::move(left));
    expr_ptr right;
    if (!next_token(false) || !(this->*operand)(right)) return false;
    op->set_right(std::move(right));
    if (!check_height(*op)) return false;
    left = std::move(op);
  }
  out = std::move(left);
  return true;
}

template <class Node>
bool tkorlang_sintan::parse_call(const tkorlang_func_item& f, int32_t& ids, expr_ptr& out) {
  // ids refers to the counter itself, which the arguments may advance too. The call takes its id
  // before them, as an operation does before its right operand.
  auto call = std::make_unique<Node>(ids++, f);
  std::vector<expr_ptr> args;
  if (!parse_call_arguments(f, args)) return false;
  for (auto& a : args) call->add_argument(std::move(a));
  if (!check_height(*call)) return false;
  out = std::move(call);
  return true;
}

bool tkorlang_sintan::parse_bool_expression(expr_ptr& out) {
  // Each level uses the next tighter one as its operand, which gives the precedence: "a or b and
  // c" is read as a or (b and c).
  return parse_operations<tboolexpr_treenode_binary_operation>(out, or_sub, bool_ids_, &tkorlang_sintan::parse_bool_term);
}

bool tkorlang_sintan::parse_bool_term(expr_ptr& out) {
  return parse_operations<tboolexpr_treenode_binary_operation>(out, and_sub, bool_ids_, &tkorlang_sintan::parse_bool_factor);
}

bool tkorlang_sintan::parenthesis_holds_comparison() const {
  const auto& tokens = lexan_.tokens();
  int32_t depth = 0;
  // Looks ahead without reading, from the token after the opening parenthesis. "((a + b) > 3)"
  // meets ">" at depth 0 and is a comparison. In "((a > 3) or b)" the ">" lies at depth 1, so the
  // outer pair groups a boolean expression. A comparison thus needs its own parentheses.
  for (size_t k = position_; k < tokens.size(); ++k) {
    const int32_t code = tokens[k].code;
    if (code == sep_open) {
      ++depth;
    } else if (code == sep_close) {
      if (--depth < 0) return false;
    } else if (depth == 0 && is_relation(code)) {
      return true;
    }
  }
  return false;
}

bool tkorlang_sintan::parse_bool_factor(expr_ptr& out) {
  // Nested boolean expressions pass through this method again, so counting here covers
  // parentheses, "not" and call arguments alike.
  nesting level(*this);
  if (level.too_deep()) {
    syntax_error("Expressions or blocks nested too deeply");
    return false;
  }
  switch (current_.code) {
    case kw_true:
    case kw_false:
      out = std::make_unique<tboolexpr_treenode_boolconst>(bool_ids_++, current_.code == kw_true);
      return true;
    case kw_unknown:
      out = std::make_unique<tboolexpr_treenode_unknownconst>(bool_ids_++);
      return true;
    case kw_not: {
      auto op = std::make_unique<tboolexpr_treenode_unary_operation>(bool_ids_++);
      expr_ptr operand;
      // The operand is a whole boolean expression, so "not a or b" negates "a or b"; parentheses
      // are needed to negate a alone.
      if (!next_token(false) || !parse_bool_expression(operand)) return false;
      op->set_operand(std::move(operand));
      if (!check_height(*op)) return false;
      out = std::move(op);
      return true;
    }
    case tok_identifier: {
      const int32_t id = current_.value;
      // Constants are looked up before variables and functions, so a called function's constant
      // wins over a variable of the same name within its arguments.
      if (const tkorlang_const_item* c = find_constant(id)) {
        if (c->type->index != type_bool) {
          syntax_error("Not boolean constant in boolean expression: " + quoted_name(id));
          return false;
        }
        out = std::make_unique<tboolexpr_treenode_boolconst>(bool_ids_++, bool_of(c->value));
        return true;
      }
      if (const tkorlang_var_item* v = find_variable(id)) {
        if (v->type->index != type_bool) {
          syntax_error("Not boolean variable in boolean expression: " + quoted_name(id));
          return false;
        }
        out = std::make_unique<tboolexpr_treenode_variable>(bool_ids_++, *v);
        return true;
      }
      if (const tkorlang_func_item* f = find_function(id)) {
        if (f->type->index != type_bool) {
          syntax_error("Not boolean function call in boolean expression: " + quoted_name(id));
          return false;
        }
        return parse_call<tboolexpr_treenode_func_call>(*f, bool_ids_, out);
      }
      syntax_error("Undefined variable in boolean expression: " + quoted_name(id));
      return false;
    }
    case sep_open: {
      if (parenthesis_holds_comparison()) {
        expr_ptr left;
        if (!next_token(false) || !parse_num_expression(left) || !next_token(false)) return false;
        // The look-ahead only found a relation somewhere before the closing parenthesis; the left
        // side may have ended earlier at another token.
        if (!is_relation(current_.code)) {
          expected_but_found("Boolean relation operation");
          return false;
        }
        auto rel = std::make_unique<tboolexpr_treenode_binary_relation>(relation_sub(current_.code), bool_ids_++);
        rel->set_left(std::move(left));
        expr_ptr right;
        if (!next_token(false) || !parse_num_expression(right)) return false;
        rel->set_right(std::move(right));
        // The closing parenthesis must follow the right side at once, so "(a > 1 or b)" fails here
        // and "((a > 1) or b)" is the accepted form.
        if (!check_height(*rel) || !next_token(false) || !expect(sep_close, true)) return false;
        out = std::move(rel);
        return true;
      }
      if (!next_token(false) || !parse_bool_expression(out)) return false;
      return next_token(false) && expect(sep_close, true);
    }
    default:
      syntax_error("Error in boolean expression");
      return false;
  }
}

bool tkorlang_sintan::parse_num_expression(expr_ptr& out) {
  return parse_operations<tnumexpr_treenode_binary_operation>(out, additive_sub, num_ids_, &tkorlang_sintan::parse_num_term);
}

bool tkorlang_sintan::parse_num_term(expr_ptr& out) {
  // Products are the operands of sums, so 2 + 3 * 4 becomes 2 + (3 * 4).
  return parse_operations<tnumexpr_treenode_binary_operation>(out, multiplicative_sub, num_ids_,
                                                              &tkorlang_sintan::parse_num_factor);
}

bool tkorlang_sintan::parse_num_factor(expr_ptr& out) {
  nesting level(*this);
  if (level.too_deep()) {
    syntax_error("Expressions or blocks nested too deeply");
    return false;
  }
  switch (current_.code) {
    case kw_unknown:
      out = std::make_unique<tnumexpr_treenode_unknownnum>(num_ids_++);
      return true;
    case tok_integer:
      out = std::make_unique<tnumexpr_treenode_intnum>(num_ids_++, current_.value);
      return true;
    case tok_float:
      out = std::make_unique<tnumexpr_treenode_floatnum>(num_ids_++, std::bit_cast<float>(current_.value));
      return true;
    case sep_minus: {
      auto op = std::make_unique<tnumexpr_treenode_unary_operation>(num_ids_++);
      expr_ptr operand;
      // The operand is a single factor, so the minus binds tighter than "*": "-a * b" is (-a) * b.
      if (!next_token(false) || !parse_num_factor(operand)) return false;
      op->set_operand(std::move(operand));
      if (!check_height(*op)) return false;
      out = std::move(op);
      return true;
    }
    case sep_open:
      // Parentheses add no node and take no id; they only shape the tree.
      if (!next_token(false) || !parse_num_expression(out)) return false;
      return next_token(false) && expect(sep_close, true);
    case tok_identifier: {
      const int32_t id = current_.value;
      if (const tkorlang_const_item* c = find_constant(id)) {
        // A constant goes into the tree as its value. write_program writes no constant table, so
        // no reference to one could be resolved later.
        if (c->type->index == type_int) {
          out = std::make_unique<tnumexpr_treenode_intnum>(num_ids_++, int_of(c->value));
        } else if (c->type->index == type_float) {
          out = std::make_unique<tnumexpr_treenode_floatnum>(num_ids_++, float_of(c->value));
        } else {
          syntax_error("Not numeric constant in boolean expression: " + quoted_name(id));
          return false;
        }
        return true;
      }
      if (const tkorlang_var_item* v = find_variable(id)) {
        if (v->type->index == type_bool) {
          syntax_error("Boolean variable in arithmetic expression: " + quoted_name(id));
          return false;
        }
        if (v->type->index == type_string) {
          syntax_error("String variable in arithmetic expression: " + quoted_name(id));
          return false;
        }
        // Boolean and string variables were refused above, so an int or float variable is what
        // gets here.
        out = std::make_unique<tnumexpr_treenode_variable>(num_ids_++, *v);
        return true;
      }
      if (const tkorlang_func_item* f = find_function(id)) {
        if (kind_of_type(*f->type) != expr_numeric) {
          syntax_error("Not numeric function call in arithmetic expression: " + quoted_name(id));
          return false;
        }
        return parse_call<tnumexpr_treenode_func_call>(*f, num_ids_, out);
      }
      syntax_error("Undefined variable in arithmetic expression: " + quoted_name(id));
      return false;
    }
    default:
      syntax_error("Error in arithmetic expression");
      return false;
  }
}

bool tkorlang_sintan::parse_string_expression(expr_ptr& out) {
  return parse_operations<tstringexp_treenode_binary_operation>(out, concatenation_sub, string_ids_,
                                                                &tkorlang_sintan::parse_string_factor);
}

// Turns a constant operand of a string expression into its node. Literals, named constants and the
// words true and false all pass through here as text, so one length test covers them, and no id is
// used up by a refused one.
bool tkorlang_sintan::string_constant(const std::string& text, expr_ptr& out) {
  // The node record counts its text in one byte of a 255-byte buffer.
  if (text.size() > kStringConstMax) {
    syntax_error("String constant longer than " + std::to_string(kStringConstMax) + " characters");
    return false;
  }
  out = std::make_unique<tstringexpr_treenode_string_const>(string_ids_++, text);
  return true;
}

bool tkorlang_sintan::parse_string_factor(expr_ptr& out) {
  nesting level(*this);
  if (level.too_deep()) {
    syntax_error("Expressions or blocks nested too deeply");
    return false;
  }
  switch (current_.code) {
    case kw_true: return string_constant("true", out);
    case kw_false: return string_constant("false", out);
    case kw_unknown:
      out = std::make_unique<tstringexpr_treenode_string_unknownconst>(string_ids_++);
      return true;
    case tok_integer: return string_constant(std::to_string(current_.value), out);
    // Numbers become text during compilation, so 1.5 contributes "1.500".
    case tok_float: return string_constant(float_text(std::bit_cast<float>(current_.value)), out);
    case tok_string: return string_constant(current_.text, out);
    case tok_identifier: {
      const int32_t id = current_.value;
      if (const tkorlang_const_item* c = find_constant(id)) {
        switch (c->type->index) {
          case type_int: return string_constant(std::to_string(int_of(c->value)), out);
          case type_float: return string_constant(float_text(float_of(c->value)), out);
          // A named boolean constant gives "-1" or "0", while the keywords above give "true" and
          // "false".
          case type_bool: return string_constant(bool_of(c->value) ? "-1" : "0", out);
          default: return string_constant(text_of(c->value), out);
        }
      }
      // Variables and calls of any type: the robot turns their values into text.
      if (const tkorlang_var_item* v = find_variable(id)) {
        out = std::make_unique<tstringexpr_treenode_variable>(string_ids_++, *v);
        return true;
      }
      if (const tkorlang_func_item* f = find_function(id)) {
        return parse_call<tstringexpr_treenode_func_call>(*f, string_ids_, out);
      }
      syntax_error("Undefined variable in string expression: " + quoted_name(id));
      return false;
    }
    default:
      syntax_error("Error in string expression");
      return false;
  }
}

bool tkorlang_sintan::parse_call_arguments(const tkorlang_func_item& f, std::vector<expr_ptr>& args) {
  // Entered with the function's name as the current token and left with ")". A call needs its
  // parentheses even without parameters, and exactly as many arguments as were declared.
  const std::string name = lexan_.identifier_name(f.identifier);
  if (!next_token(false)) return false;
  if (current_.code != sep_open) {
    syntax_error("\"(\" expected in function call");
    return false;
  }
  const size_t n = f.parameters.size();
  for (size_t i = 0; i < n; ++i) {
    const tkorlang_func_param& p = f.parameters[i];
    if (!next_token(false)) return false;
    // An argument can hold another call, which sets its own name. In "f(g(x) + fast)" the old name
    // must be back after g's list, so that "fast" is looked up among f's constants again.
    const std::string outer = called_function_;
    called_function_ = name;
    parameter_error_reported_ = false;
    expr_ptr arg;
    bool ok;
    if (p.type->index == type_void) {
      syntax_error("Wrong type in function call");
      ok = false;
    } else if (p.by_reference) {
      ok = parse_reference_argument(p, arg);
    } else {
      ok = parse_expression(kind_of_type(*p.type), arg);
    }
    // Restored before the result is examined, so success and failure leave the same state.
    called_function_ = outer;
    if (!ok) {
      // This message replaces the one already posted and names the parameter. After a failed
      // reference argument the flag is set, and the calls further out also leave the more exact
      // message standing.
      if (!parameter_error_reported_)
        syntax_error("Error in parameter " + std::to_string(i + 1) + " of calling function \"" + name + "\"");
      return false;
    }
    args.push_back(std::move(arg));
    // Commas stand between arguments only; one after the last argument meets the test for ")"
    // below and fails.
    if (i + 1 < n) {
      if (!next_token(false)) return false;
      if (current_.code != sep_comma) {
        syntax_error("\",\" expected in function call");
        return false;
      }
    }
  }
  if (!next_token(false)) return false;
  if (current_.code != sep_close) {
    syntax_error("\")\" expected in function call");
    return false;
  }
  return true;
}

bool tkorlang_sintan::parse_reference_argument(const tkorlang_func_param& p, expr_ptr& out) {
  parameter_error_reported_ = true;  // every failure below is reported here
  const korlang_expr_kind kind = kind_of_type(*p.type);
  if (!expect(tok_identifier, true)) return false;
  const int32_t id = current_.value;
  const tkorlang_var_item* v = find_variable(id);
  // A reference needs a variable itself, so constants, calls and literals are refused. For "a + 1"
  // the name is accepted and the "+" then fails as a missing comma or parenthesis.
  if (!v) {
    expected_but_found(kind == expr_boolean   ? "Boolean variable"
                       : kind == expr_numeric ? "Numeric variable"
                                              : "String variable");
    return false;
  }
  const int32_t t = v->type->index;
  if (kind == expr_boolean) {
    if (t != type_bool) {
      syntax_error("Not boolean variable in boolean reference parameter: " + quoted_name(id));
      return false;
    }
    out = std::make_unique<tboolexpr_treenode_variable>(bool_ids_++, *v);
  } else if (kind == expr_numeric) {
    // int and float are not told apart here: either kind of variable is accepted for either
    // numeric reference.
    if (t == type_bool) {
      syntax_error("Boolean variable in numeric reference parameter" + quoted_name(id));
      return false;
    }
    if (t == type_string) {
      syntax_error("String variable in numeric reference parameter: " + quoted_name(id));
      return false;
    }
    out = std::make_unique<tnumexpr_treenode_variable>(num_ids_++, *v);
  } else {
    if (t != type_string) {
      syntax_error("Not string variable in string reference parameter: " + quoted_name(id));
      return false;
    }
    out = std::make_unique<tstringexpr_treenode_variable>(string_ids_++, *v);
  }
  // Cleared on success; otherwise a later failure in an enclosing argument would seem already
  // reported and its parameter would not be named.
  parameter_error_reported_ = false;
  return true;
}

// --- the record stream

void tkorlang_sintan::write_program() {
  // Replaces the previous result and reserves four bytes at the front for the total length, which
  // is known only at the end.
  records_.assign(4, 0);
  uint8_t buffer[kDeclarationRecordMax + 1];
  auto append_name = [&](int& at, const std::string& name) {
    // Text is stored as a length byte followed by its bytes, without a terminator. The one-byte
    // length is enough because whole records are limited to 255 bytes.
    buffer[at++] = static_cast<uint8_t>(name.size());
    for (char c : name) buffer[at++] = static_cast<uint8_t>(c);
  };
  for (const auto& v : variables_) {
    put_u16_le(buffer, 0, 4000);
    buffer[2] = v.type->code;
    buffer[3] = 1;
    buffer[4] = 0;
    put_u16_le(buffer, 5, static_cast<uint32_t>(v.index));
    const bool unassigned = std::holds_alternative<std::monostate>(v.value);
    // 1 means that no value follows and the name comes next, so a reader must test this byte
    // before it looks for the name.
    buffer[7] = unassigned ? 1 : 0;
    int at = 8;
    if (!unassigned) {
      switch (v.type->index) {
        case type_int: put_u32_le(buffer, at, static_cast<uint32_t>(int_of(v.value))); at += 4; break;
        // float_of converts an integer initial value first, so the four bytes are float bits in
        // any case.
        case type_float: put_u32_le(buffer, at, std::bit_cast<uint32_t>(float_of(v.value))); at += 4; break;
        case type_bool: put_u32_le(buffer, at, bool_of(v.value) ? 1 : 0); at += 4; break;
        default: append_name(at, text_of(v.value)); break;
      }
    }
    // The point is written even when the scope is empty. "int n = 5" with an empty scope takes 15
    // bytes: 8 for the header, 4 for the value, the length 2 and ".n".
    append_name(at, v.scope + "." + lexan_.identifier_name(v.identifier));
    records_.insert(records_.end(), buffer, buffer + at);
  }
  for (const auto& f : functions_) {
    put_u16_le(buffer, 0, 5000);
    buffer[2] = f.type->code;
    buffer[3] = 1;
    buffer[4] = 0;
    put_u16_le(buffer, 5, static_cast<uint32_t>(f.index));
    buffer[7] = static_cast<uint8_t>(f.parameters.size());
    int at = 8;
    // The top bit marks a reference parameter, so type codes have to stay below 0x80.
    for (const auto& p : f.parameters) buffer[at++] = static_cast<uint8_t>(p.type->code | (p.by_reference ? 0x80 : 0));
    // Unlike a variable's name, this one has no scope and no point before it.
    append_name(at, lexan_.identifier_name(f.identifier));
    records_.insert(records_.end(), buffer, buffer + at);
  }
  // The statements come after the declarations, beginning with the root block.
  root_->write_records(records_);
  // The two checksum bytes are added before the size is taken, so the length in the first four
  // bytes counts them and itself.
  records_.resize(records_.size() + 2);
  const auto total = static_cast<uint32_t>(records_.size());
  put_u32_le(records_.data(), 0, total);
  // Must come last: the length field is among the bytes handed over, and the size passed leaves
  // out the two reserved at the end.
  tessaro::crc16_append(records_.data(), records_.size() - 2);
}

}  // namespace vz
