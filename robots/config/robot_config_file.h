// A robot model's settings kept on the workstation: a text file of typed key=value lines in
// the program's "config" folder, one item per line, written whole and read back key by key.
// Items know their kind, so a file written by hand with a bad value keeps the item's last
// value and says which key was refused and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <deque>
#include <variant>
#include <vector>

namespace vz {

enum robot_config_type : int32_t {
  config_comment = 0,  // a comment line, or a blank line when the name is empty
  config_on_off = 1,
  config_float = 2,    // kept as given, taken in single precision when written or compared
  config_integer = 3,
};

// Integer first: a new item holds integer 0.
using robot_config_value = std::variant<int32_t, bool, double>;

// Written in place of the value of an item that has none.
constexpr const char* kConfigNoValue = "n/d";

struct trobot_config_file_item {
  // Names are cut to 255 characters.
  trobot_config_file_item(std::string_view name, robot_config_type type);

  std::string name;
  robot_config_type type;
  robot_config_value value;
  bool has_value = false;
};

// True when both items are the same key of the same kind, both hold a value and the values
// differ (floats by more than 0.000001 in single precision). Any other pair counts as equal.
bool value_differs(const trobot_config_file_item& a, const trobot_config_file_item& b);

// One key whose text in the file was no value of the item's kind; the item kept what it had.
struct robot_config_refusal {
  std::string key;
  std::string text;    // the value text as the file has it, trimmed
  std::string reason;  // "not an integer", "not a number"
};

struct robot_config_read_result {
  bool read = false;   // the file was there and was read; false leaves every item as it was
  std::string reason;  // why it was not read: "missing", the system's error text, ...
  std::vector<robot_config_refusal> refused;
};

class trobot_config_file {
 public:
  // The name is the file's name alone; it must not hold a folder.
  explicit trobot_config_file(std::string_view file_name);
  virtual ~trobot_config_file() = default;

  // Throws std::invalid_argument for a type outside 0 ... 3.
  trobot_config_file_item& add_item(std::string_view name, robot_config_type type);

  // The file's path in the config folder. Throws std::system_error when the name is no plain
  // file name or the config folder cannot be made.
  std::string path() const;
  // Every item's line, each ended by CR LF.
  std::string file_text() const;
  // Replaces the file in the config folder as a whole (a reader never sees half of it).
  // Throws std::system_error when it cannot be written; the old file then stays.
  void write_file() const;
  // Reads every keyed item from the file; an item whose key is absent, or whose value is no
  // value of its kind, keeps its value and has_value.
  robot_config_read_result read_file();

  // The first keyed item of that name (ASCII case ignored) takes the value, converted to the
  // item's kind, and has_value. False when no item has the key or the value does not fit
  // the kind (a float that is not finite or beyond single precision, an integer beyond 32
  // bits); the item is then left alone.
  bool set_value(std::string_view key, const robot_config_value& value);
  // The value and has_value of the first keyed item of that name; integer 0 and false when
  // no item has the key.
  robot_config_value get_value(std::string_view key, bool& has_value) const;

  // True at the first pair of items at the same position, within the shorter list, whose
  // values differ; items beyond the shorter list are not compared.
  bool files_differ(const trobot_config_file& other) const;
  // The names of every such pair, in list order.
  std::vector<std::string> differing_keys(const trobot_config_file& other) const;

  const std::string& file_name() const { return file_name_; }
  const std::deque<trobot_config_file_item>& items() const { return items_; }

 private:
  std::string file_name_;
  // A deque: the item add_item answers stays where it is while more are added.
  std::deque<trobot_config_file_item> items_;
};

}  // namespace vz
