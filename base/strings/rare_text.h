// A text that most objects of a kind leave empty: one pointer while empty, the string
// itself only once something is put in. The device trees hold some 350,000 rows, each with
// a few such texts (an override of its caption, a hint, a journal key); as plain strings
// they cost 32 bytes each whether used or not.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace vz {

class rare_text {
 public:
  rare_text() = default;
  rare_text(const rare_text& other) { *this = other.str(); }
  rare_text(rare_text&&) noexcept = default;
  rare_text& operator=(const rare_text& other) {
    if (this != &other) *this = other.str();
    return *this;
  }
  rare_text& operator=(rare_text&&) noexcept = default;
  ~rare_text() = default;

  // An empty text frees the string: empty() is then the one test of "nothing set".
  rare_text& operator=(std::string text) {
    if (text.empty())
      text_.reset();
    else if (text_)
      *text_ = std::move(text);
    else
      text_ = std::make_unique<std::string>(std::move(text));
    return *this;
  }
  rare_text& operator=(const char* text) { return *this = std::string(text ? text : ""); }

  const std::string& str() const {
    static const std::string nothing;
    return text_ ? *text_ : nothing;
  }
  operator const std::string&() const { return str(); }
  bool empty() const { return !text_; }
  void clear() { text_.reset(); }
  size_t find(std::string_view part, size_t from = 0) const { return str().find(part, from); }

  friend bool operator==(const rare_text& a, std::string_view b) { return std::string_view(a.str()) == b; }
  friend std::ostream& operator<<(std::ostream& out, const rare_text& t) { return out << t.str(); }

 private:
  std::unique_ptr<std::string> text_;
};

}  // namespace vz
