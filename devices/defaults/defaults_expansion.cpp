#include "devices/defaults/defaults_expansion.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "base/settings/settings_readers.h"
#include "base/util/text_format.h"

namespace vz {

namespace {

bool starts_with_include(std::string_view line) {
  return line.size() >= 8 && equal_ignoring_ascii_case(line.substr(0, 8), "INCLUDE=");
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The line with its first "0x" value written in decimal: the key part (up to the first
// '='), "= " and the value. False when the digits after the x are no 32-bit hex number.
bool rewrite_hex(std::string& line) {
  const size_t at = line.find("0x");
  if (at == std::string::npos) return true;
  const std::string_view digits = std::string_view(line).substr(at + 2);
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (char c : digits) {
    const int d = hex_digit(c);
    if (d < 0) return false;
    value = value * 16 + uint64_t(d);
    if (value > 0xFFFFFFFFull) return false;
  }
  const size_t eq = line.find('=');
  const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
  line = key + "= " + std::to_string(value);
  return true;
}

class expander {
 public:
  expander(bool keep_duplicates, const expansion_folders& folders)
      : keep_duplicates_(keep_duplicates), folders_(folders) {}

  void expand(const std::string& path, int depth) {
    if (stopped_) return;
    const template_file& file = load(path);
    if (!file.exists) return;  // a missing template is skipped
    if (depth > kIncludeDepthMax) return fail("includes nest deeper than " + std::to_string(kIncludeDepthMax) +
                                              " levels at " + path);
    for (const auto* open : open_files_)
      if (*open == file.identity) return fail("the template " + path + " includes itself");
    if (!file.readable) return;
    open_files_.push_back(&file.identity);
    for (size_t i = 0; i < file.lines.size() && !stopped_; ++i) {
      std::string line = file.lines[i];
      if (!line.empty() && line.front() == ';') {
        append(line, false);
      } else if (starts_with_include(line)) {
        if (line.size() < 10) continue;
        const std::string name(trim_below_33(std::string_view(line).substr(8)));
        if (!is_bare_file_name(name)) {
          fail("INCLUDE=" + name + " in " + path + " is not a bare file name");
          continue;
        }
        // A template named many times is expanded each time (later keys replace earlier
        // ones, the register files want every copy), so nested includes multiply: the
        // whole expansion is bounded, not each file.
        if (++includes_ > kDefaultsIncludesMax) {
          stop("more than " + std::to_string(kDefaultsIncludesMax) + " templates included, at line " +
               std::to_string(i + 1) + " of " + path + " (INCLUDE=" + name + ")" + included_from());
          break;
        }
        including_.emplace_back(path, i + 1);
        expand(folders_.defaults + name, depth + 1);
        expand(folders_.profiles + name, depth + 1);
        including_.pop_back();
      } else {
        if (!rewrite_hex(line)) {
          fail("the value of \"" + line + "\" in " + path + " is no 32-bit hexadecimal number");
          break;  // the rest of this file is not expanded; the including file goes on
        }
        append(line, true);
      }
      if (!stopped_ && (lines_.size() > kDefaultsExpandedLinesMax || bytes_ > kDefaultsExpandedBytesMax))
        stop("the expansion grows past " + std::to_string(kDefaultsExpandedLinesMax) + " lines or " +
             std::to_string(kDefaultsExpandedBytesMax) + " bytes at line " + std::to_string(i + 1) + " of " + path +
             included_from());
    }
    open_files_.pop_back();
  }

  expansion_result finish() {
    expansion_result r;
    r.ok = ok_;
    r.failure = failure_;
    r.lines.reserve(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i)
      if (alive_[i]) r.lines.push_back(std::move(lines_[i]));
    return r;
  }

 private:
  // A template as read once for the whole expansion: whether it is there, its identity for
  // the self-inclusion check, and its lines.
  struct template_file {
    bool exists = false;
    bool readable = false;
    std::string identity;
    std::vector<std::string> lines;
  };

  const template_file& load(const std::string& path) {
    auto [it, added] = files_.try_emplace(path);
    template_file& f = it->second;
    if (!added) return f;
    std::error_code ec;
    f.exists = std::filesystem::is_regular_file(path, ec);
    if (!f.exists) return f;
    f.identity = std::filesystem::weakly_canonical(path, ec).string();
    f.readable = read_trimmed_lines(path, f.lines);
    return f;
  }

  void fail(std::string why) {
    if (ok_) failure_ = std::move(why);
    ok_ = false;
  }

  // ", included from line L of F, ..." innermost first; nothing for the source itself.
  std::string included_from() const {
    std::string out;
    for (auto it = including_.rbegin(); it != including_.rend(); ++it)
      out += (out.empty() ? ", included from line " : ", line ") + std::to_string(it->second) + " of " + it->first;
    return out;
  }

  // Gives up on the whole expansion: nothing it holds is loaded, so nothing more is read.
  void stop(std::string why) {
    fail(std::move(why));
    stopped_ = true;
  }

  void append(const std::string& line, bool ini_line) {
    if (ini_line && line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section_ = lower_ascii(trim_below_33(std::string_view(line).substr(1, line.size() - 2)));
    } else if (ini_line && !keep_duplicates_) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) {
        std::string key = section_;
        key += '\x01';
        key += lower_ascii(trim_below_33(std::string_view(line).substr(0, eq)));
        auto [it, added] = latest_.try_emplace(std::move(key), lines_.size());
        if (!added) {
          alive_[it->second] = 0;
          it->second = lines_.size();
        }
      }
    }
    bytes_ += line.size() + 1;
    lines_.push_back(line);
    alive_.push_back(1);
  }

  bool keep_duplicates_;
  const expansion_folders& folders_;
  std::vector<std::string> lines_;
  std::vector<char> alive_;
  std::unordered_map<std::string, size_t> latest_;  // section + key -> its latest line
  std::string section_;
  std::unordered_map<std::string, template_file> files_;
  std::vector<const std::string*> open_files_;  // identities of the templates being expanded
  std::vector<std::pair<std::string, size_t>> including_;  // the INCLUDE lines being followed
  size_t includes_ = 0;
  size_t bytes_ = 0;
  bool stopped_ = false;
  bool ok_ = true;
  std::string failure_;
};

}  // namespace

std::string expansion_result::text() const {
  std::string out;
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 1;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += '\n';
  }
  return out;
}

bool read_trimmed_lines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view raw = std::string_view(text).substr(start, std::min(end - start, kDefaultsLineMax));
    lines.emplace_back(trim_below_33(raw));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return true;
}

expansion_result expand_defaults_file(const std::string& source, bool keep_duplicates,
                                      const expansion_folders& folders) {
  expander e(keep_duplicates, folders);
  e.expand(source, 0);
  return e.finish();
}

}  // namespace vz
