// Reading a map project file back: keys are looked up in the section being read, a key
// that is missing leaves its target alone, and a key whose text is no number of its kind
// makes its section malformed, which is then refused as a whole with its reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vz {

class tlstring_inifile;

class map_key_reader {
 public:
  map_key_reader(const tlstring_inifile& ini, std::string section);

  // Present and a decimal integer (kept to 64 bits); a text that is none records an error.
  std::optional<int64_t> integer(std::string_view key);
  // Present and a number with '.' or ',' as separator.
  std::optional<double> number(std::string_view key);
  bool present(std::string_view key) const;

  const std::string& section() const { return section_; }
  // The first malformed key, as "section: key "value" is no number"; empty when none.
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }

 private:
  std::optional<std::string> raw(std::string_view key) const;
  const tlstring_inifile& ini_;
  std::string section_;
  std::string error_;
};

}  // namespace vz
