#include "bench/results/results_csv.h"

namespace vz {

namespace {

bool formula_start(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// Apostrophes and then a formula character: the writer put one apostrophe in front.
bool neutralised(const std::string& v) {
  size_t i = 0;
  while (i < v.size() && v[i] == '\'') ++i;
  return i > 0 && i < v.size() && formula_start(v[i]);
}

void cut(std::string& field) {
  if (field.size() > kTwinFieldMax) field.resize(kTwinFieldMax);
}

std::string restore(std::string field) {
  if (neutralised(field)) field.erase(0, 1);
  cut(field);
  return field;
}

// Reads one line from pos (a quoted field may run over line breaks); pos ends after its
// line break.
twin_line read_line(const std::string& text, size_t& pos) {
  twin_line line;
  const size_t start = pos;
  std::string field;
  bool field_started = false;  // a quote or a character was seen since the last comma
  bool last_quoted = false;
  bool done = false;
  while (pos < text.size() && !done) {
    const char c = text[pos];
    if (c == '"' && !field_started) {
      // A quoted field: up to the quote that is not doubled.
      ++pos;
      bool closed = false;
      while (pos < text.size()) {
        if (text[pos] == '"') {
          if (pos + 1 < text.size() && text[pos + 1] == '"') {
            field += '"';
            pos += 2;
            continue;
          }
          ++pos;
          closed = true;
          break;
        }
        field += text[pos++];
      }
      if (!closed || (pos < text.size() && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n')) {
        line.malformed = true;
        // The rest of the line goes with it.
        while (pos < text.size() && text[pos] != '\n') ++pos;
        if (pos < text.size()) ++pos;
        break;
      }
      field_started = true;
      last_quoted = true;
      continue;
    }
    if (c == ',') {
      line.fields.push_back(restore(field));
      field.clear();
      field_started = false;
      last_quoted = false;
      ++pos;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
      ++pos;
      done = true;
      break;
    }
    field += c;
    field_started = true;
    ++pos;
  }
  if (line.malformed) {
    line.fields.clear();
    line.raw = text.substr(start, pos - start);
    while (!line.raw.empty() && (line.raw.back() == '\n' || line.raw.back() == '\r')) line.raw.pop_back();
    return line;
  }
  // What follows the last comma: a quoted field is whole; a plain one loses its last
  // character, which the older reader took for the closing comma.
  if (field_started) {
    if (!last_quoted) field.pop_back();
    if (last_quoted || !field.empty()) line.fields.push_back(restore(field));
  }
  return line;
}

}  // namespace

twin_file parse_twin(const std::string& text) {
  twin_file file;
  size_t pos = 0;
  while (pos < text.size()) {
    twin_line line = read_line(text, pos);
    if (line.malformed) ++file.malformed;
    else if (line.fields.empty()) continue;  // a blank line
    file.lines.push_back(std::move(line));
  }
  return file;
}

std::string twin_field(const std::string& value) {
  std::string v = value;
  if (!v.empty() && (formula_start(v[0]) || neutralised(v))) v.insert(v.begin(), '\'');
  if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string format_twin_line(const twin_line& line) {
  if (line.malformed) return line.raw + "\r\n";
  std::string out;
  for (const std::string& f : line.fields) out += twin_field(f) + ",";
  return out + "\r\n";
}

std::string format_twin(const twin_file& file) {
  std::string out;
  for (const twin_line& l : file.lines) out += format_twin_line(l);
  return out;
}

int32_t find_twin_line(const twin_file& file, const std::string& key, bool empty_matches) {
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const twin_line& l = file.lines[i];
    if (l.malformed || l.fields.size() < 3) continue;
    if (l.fields[2] == key || (empty_matches && l.fields[2].empty())) return int32_t(i);
  }
  return -1;
}

}  // namespace vz
