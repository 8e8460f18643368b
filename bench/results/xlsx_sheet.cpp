/*
 * Reads the first worksheet of an .xlsx package into a sparse map of cells and writes that map out
 * as a new workbook. Loading unzips the parts, finds the sheet through the workbook's
 * relationships, reads shared strings and styles, and then resolves each cell's indexes against
 * them. Saving streams the map in row order to a temporary file, which then takes the place of the
 * old one. What a sheet_cell does not hold, such as a formula, is not carried from load to save.
 */
#include "bench/results/xlsx_sheet.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <tuple>
#include <vector>

#include "base/util/replace_file.h"

namespace vz {

namespace {

// 256 MiB, for the packed file as it lies on disk; the size of each unpacked part is limited
// separately in read_part.
constexpr size_t kMaxFileBytes = 256u << 20;
constexpr size_t kMaxCells = 2'000'000;
// cell_text applies this to UTF-8 bytes, so text outside ASCII is cut at fewer characters.
constexpr size_t kMaxCellText = 32767;  // what a spreadsheet cell holds

// ---- Reading ----

struct zip_closer {
  // zip_discard closes the archive without writing anything back, which suits a package opened
  // only for reading.
  void operator()(zip_t* z) const { zip_discard(z); }
};

// One part of the package; none when it is missing, unreadable or larger than the limit.
std::optional<QByteArray> read_part(zip_t* z, const std::string& name, std::string& error) {
  const zip_int64_t index = zip_name_locate(z, name.c_str(), 0);
  // A missing part leaves error as it was, while an unreadable or oversized one sets it.
  // load_bytes relies on this to choose its message when there is no worksheet.
  if (index < 0) return std::nullopt;
  zip_file_t* f = zip_fopen_index(z, zip_uint64_t(index), 0);
  if (!f) {
    error = "cannot open " + name + " in the workbook";
    return std::nullopt;
  }
  QByteArray out;
  char buf[16384];
  for (;;) {
    const zip_int64_t n = zip_fread(f, buf, sizeof buf);
    if (n < 0) {
      error = "cannot read " + name + " in the workbook";
      zip_fclose(f);
      return std::nullopt;
    }
    if (n == 0) break;
    // Tested on the unpacked bytes before they are appended, since a small packed part can unpack
    // to a very large one.
    if (size_t(out.size()) + size_t(n) > tworkbook_sheet::kMaxPartBytes) {
      error = name + " in the workbook is too large";
      zip_fclose(f);
      return std::nullopt;
    }
    out.append(buf, qsizetype(n));
  }
  zip_fclose(f);
  return out;
}

// name() is the local name, so an element matches whether or not the file puts a namespace prefix
// on it.
bool is(const QXmlStreamReader& x, const char* local) { return x.name() == QLatin1String(local); }

// Also goes by the local name: asking for "id" finds r:id on a sheet element. A missing attribute
// and an empty one both give an empty string, which toInt turns into 0.
QString attribute(const QXmlStreamReader& x, const char* local) {
  for (const QXmlStreamAttribute& a : x.attributes())
    if (a.name() == QLatin1String(local)) return a.value().toString();
  return {};
}

// "FF008000" (ARGB or RGB) as 0x00BBGGRR; none when it is no colour.
std::optional<color_t> argb_colour(const QString& text) {
  // The alpha byte is dropped: "FFFF0000" gives red 255, green 0, blue 0, stored as 0x0000FF. A
  // colour given by theme or index has no rgb attribute, arrives here empty and yields none.
  if (text.size() != 8 && text.size() != 6) return std::nullopt;
  bool ok = false;
  const uint32_t v = text.toUInt(&ok, 16);
  if (!ok) return std::nullopt;
  return rgb_color(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

// Maps the style names to an ordered scale: 0 none, 1 hair, 2 thin, 3 medium, 4 thick. Dashed and
// dotted styles fall to 2 and double counts as 4, so border_style writes them back as thin and
// thick lines.
int32_t border_weight(const QString& style) {
  if (style.isEmpty() || style == QLatin1String("none")) return 0;
  if (style == QLatin1String("hair")) return 1;
  if (style == QLatin1String("medium") || style.startsWith(QLatin1String("medium"))) return 3;
  if (style == QLatin1String("thick") || style == QLatin1String("double")) return 4;
  return 2;
}

// In a font, a bare b element means bold; only a val other than 1 or true switches it off.
bool true_attribute(const QXmlStreamReader& x) {
  const QString v = attribute(x, "val");
  return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true");
}

struct font_style {
  bool bold = false;
  std::optional<color_t> colour;
};
struct cell_style {
  bool text_format = false;
  int32_t font = -1, fill = -1, border = -1;
};
// Cell formats refer to fonts, fills and borders by position, so each element read adds an entry
// even when it holds nothing of interest. Skipping one would shift all later indexes.
struct styles {
  std::vector<font_style> fonts;
  std::vector<std::optional<color_t>> fills;
  std::vector<sheet_border> borders;
  std::vector<cell_style> cells;
};

styles read_styles(const QByteArray& xml) {
  styles s;
  // 49 is the built-in id of the text format "@". A workbook may define the same code under ids of
  // its own, which are added as they are met; they stand before cellXfs in the part.
  std::vector<int32_t> text_formats{49};
  QXmlStreamReader x(xml);
  // The section matters because the same element names occur elsewhere: xf also under
  // cellStyleXfs, and font, fill and border under dxfs. Counting those would spoil the indexes.
  enum { none, fonts, fills, borders, cell_xfs } section = none;
  bool in_pattern = false;
  int border_side = 0;  // inside left/right/top/bottom
  while (!x.atEnd()) {
    const auto token = x.readNext();
    if (token == QXmlStreamReader::EndElement) {
      if (is(x, "fonts") || is(x, "fills") || is(x, "borders") || is(x, "cellXfs")) section = none;
      if (is(x, "patternFill")) in_pattern = false;
      if (is(x, "left") || is(x, "right") || is(x, "top") || is(x, "bottom")) border_side = 0;
      continue;
    }
    if (token != QXmlStreamReader::StartElement) continue;
    if (is(x, "numFmt")) {
      if (attribute(x, "formatCode") == QLatin1String("@")) text_formats.push_back(attribute(x, "numFmtId").toInt());
    } else if (is(x, "fonts")) {
      section = fonts;
    } else if (is(x, "fills")) {
      section = fills;
    } else if (is(x, "borders")) {
      section = borders;
    } else if (is(x, "cellXfs")) {
      section = cell_xfs;
    } else if (section == fonts) {
      if (is(x, "font")) s.fonts.emplace_back();
      else if (!s.fonts.empty() && is(x, "b")) s.fonts.back().bold = true_attribute(x);
      else if (!s.fonts.empty() && is(x, "color")) s.fonts.back().colour = argb_colour(attribute(x, "rgb"));
    } else if (section == fills) {
      // A fill gets a colour only from the foreground of a solid pattern; with other patterns its
      // entry stays without one.
      if (is(x, "fill")) s.fills.emplace_back();
      else if (!s.fills.empty() && is(x, "patternFill")) in_pattern = attribute(x, "patternType") == QLatin1String("solid");
      else if (!s.fills.empty() && in_pattern && is(x, "fgColor")) s.fills.back() = argb_colour(attribute(x, "rgb"));
    } else if (section == borders) {
      if (is(x, "border")) {
        s.borders.emplace_back();
      } else if (!s.borders.empty() && (is(x, "left") || is(x, "right") || is(x, "top") || is(x, "bottom"))) {
        border_side = 1;
        // A cell keeps one border for all its sides, and the heaviest side sets the weight: hair
        // on the left and thick on top give 4. The colour is that of the last side that names one.
        const int32_t w = border_weight(attribute(x, "style"));
        if (w > s.borders.back().weight) s.borders.back().weight = w;
      } else if (!s.borders.empty() && border_side && is(x, "color")) {
        if (auto c = argb_colour(attribute(x, "rgb"))) s.borders.back().colour = *c;
      }
    } else if (section == cell_xfs && is(x, "xf")) {
      cell_style c;
      const int32_t format = attribute(x, "numFmtId").toInt();
      for (int32_t t : text_formats) c.text_format = c.text_format || t == format;
      c.font = attribute(x, "fontId").toInt();
      c.fill = attribute(x, "fillId").toInt();
      c.border = attribute(x, "borderId").toInt();
      s.cells.push_back(c);
    }
  }
  return s;
}

// Gives one string per si element, in file order, because cells refer to them by index. Formatted
// text is split into runs whose t elements are joined: "ab" and "c" give "abc". Phonetic hints in
// rPh are not part of the cell's text and are passed over.
std::vector<std::string> read_shared_strings(const QByteArray& xml) {
  std::vector<std::string> out;
  QXmlStreamReader x(xml);
  QString current;
  bool in_si = false, in_phonetic = false;
  while (!x.atEnd()) {
    const auto token = x.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (is(x, "si")) {
        in_si = true;
        current.clear();
      } else if (is(x, "rPh")) {
        in_phonetic = true;
      } else if (in_si && !in_phonetic && is(x, "t")) {
        current += x.readElementText(QXmlStreamReader::IncludeChildElements);
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (is(x, "rPh")) in_phonetic = false;
      if (is(x, "si")) {
        in_si = false;
        // An empty si is stored too, so the strings after it keep their index.
        out.push_back(current.toStdString());
      }
    }
  }
  return out;
}

// "AB12" as column 28 and row 12; false when it is no cell reference.
bool parse_reference(const QString& ref, int32_t& row, int32_t& column) {
  // Letters are digits in base 26 without a zero: in "AB", A gives 1 and B makes it 1 * 26 + 2 =
  // 28. The limits are tested before each multiplication, which keeps the numbers from overflowing
  // but lets a result slightly past them through; load_bytes checks the final range. row and
  // column are set only on success.
  int32_t c = 0, r = 0;
  qsizetype i = 0;
  for (; i < ref.size() && ref[i].isLetter(); ++i) {
    const char16_t ch = ref[i].toUpper().unicode();
    if (ch < u'A' || ch > u'Z' || c > tworkbook_sheet::kMaxColumn) return false;
    c = c * 26 + (ch - u'A' + 1);
  }
  if (i == 0 || i == ref.size()) return false;
  for (; i < ref.size(); ++i) {
    const char16_t ch = ref[i].unicode();
    if (ch < u'0' || ch > u'9' || r > tworkbook_sheet::kMaxRow) return false;
    r = r * 10 + (ch - u'0');
  }
  row = r;
  column = c;
  return true;
}

// Follows the first sheet element's relationship id to the part that holds it, and sets name when
// the sheet has one. If the workbook part, the relationships or the match is missing, the usual
// path of a first sheet is tried.
std::string first_sheet_part(const std::optional<QByteArray>& workbook, const std::optional<QByteArray>& rels,
                             std::string& name) {
  QString id;
  if (workbook) {
    QXmlStreamReader x(*workbook);
    while (!x.atEnd()) {
      if (x.readNext() == QXmlStreamReader::StartElement && is(x, "sheet")) {
        id = attribute(x, "id");
        const QString n = attribute(x, "name");
        if (!n.isEmpty()) name = n.toStdString();
        break;
      }
    }
  }
  if (rels && !id.isEmpty()) {
    QXmlStreamReader x(*rels);
    while (!x.atEnd()) {
      if (x.readNext() == QXmlStreamReader::StartElement && is(x, "Relationship") && attribute(x, "Id") == id) {
        const std::string target = attribute(x, "Target").toStdString();
        if (target.empty()) break;
        // Targets are relative to xl/, so "worksheets/sheet2.xml" becomes
        // "xl/worksheets/sheet2.xml". One that starts with a slash counts from the package root,
        // and zip entry names carry no leading slash.
        return target[0] == '/' ? target.substr(1) : "xl/" + target;
      }
    }
  }
  return "xl/worksheets/sheet1.xml";
}

// ---- Writing ----

int32_t border_style(int32_t weight) {
  switch (weight) {
    case 0: return LXW_BORDER_NONE;
    case 1: return LXW_BORDER_HAIR;
    case 3: return LXW_BORDER_MEDIUM;
    case 4: return LXW_BORDER_THICK;
    default: return LXW_BORDER_THIN;
  }
}

// The writer wants red in the high byte while color_t has it in the low one: 0x0000FF becomes
// 0xFF0000.
lxw_color_t rgb_of(color_t c) { return lxw_color_t(red_of(c)) << 16 | lxw_color_t(green_of(c)) << 8 | blue_of(c); }

bool plain_ascii(const std::string& text) {
  for (char c : text)
    if (uint8_t(c) >= 0x80) return false;
  return true;
}

// Text the file can hold: valid UTF-8 (bad bytes become U+FFFD), at most a cell's length.
std::string cell_text(const std::string& text) {
  if (text.size() <= kMaxCellText && plain_ascii(text)) return text;
  // The length is tested after this conversion because it can grow the text: one bad byte becomes
  // the three bytes of U+FFFD.
  std::string out = QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString();
  if (out.size() > kMaxCellText) {
    // Steps back from the limit to the first byte of the character that does not fit, so none is
    // cut in half. With three-byte characters only, byte 32767 is inside one, and the text ends at
    // 32766 bytes, or 10922 characters.
    size_t n = kMaxCellText;
    while (n > 0 && (uint8_t(out[n]) & 0xC0) == 0x80) --n;
    out.resize(n);
  }
  return out;
}

// Excel's rules for a sheet's name; anything else is saved under the default name.
bool usable_sheet_name(const std::string& name) {
  return !name.empty() && name.size() <= 31 && name.find_first_of("[]:*?/\\") == std::string::npos;
}

}  // namespace

bool tworkbook_sheet::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    clear();
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string bytes;
  char buf[65536];
  // The last block is usually short: read then fails although gcount still reports bytes, so both
  // have to be tested or the file's end would be lost.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.append(buf, size_t(in.gcount()));
    if (bytes.size() > kMaxFileBytes) {
      clear();
      error = path + " is too large for a workbook";
      return false;
    }
  }
  if (!load_bytes(bytes, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Failure leaves no cells from an earlier load. The returned bool decides: error may hold text
// even on success, when an optional part could not be read.
bool tworkbook_sheet::load_bytes(const std::string& bytes, std::string& error) {
  clear();
  zip_error_t ze;
  zip_error_init(&ze);
  // The 0 leaves the buffer with the caller and libzip reads from it directly, so bytes must stay
  // unchanged until the archive is closed at the end of this function.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  if (!src) {
    zip_error_fini(&ze);
    error = "cannot read the file";
    return false;
  }
  std::unique_ptr<zip_t, zip_closer> z(zip_open_from_source(src, ZIP_RDONLY, &ze));
  if (!z) {
    // The archive takes over the source only when opening succeeds; after a failure it still has
    // to be freed here.
    zip_source_free(src);
    zip_error_fini(&ze);
    error = "not a workbook (no zip package)";
    return false;
  }
  zip_error_fini(&ze);

  std::string name;
  const auto workbook = read_part(z.get(), "xl/workbook.xml", error);
  const auto rels = read_part(z.get(), "xl/_rels/workbook.xml.rels", error);
  const std::string sheet_part = first_sheet_part(workbook, rels, name);
  const auto sheet_xml = read_part(z.get(), sheet_part, error);
  if (!sheet_xml) {
    if (error.empty()) error = "not a workbook (no worksheet)";
    return false;
  }
  std::vector<std::string> shared;
  if (const auto s = read_part(z.get(), "xl/sharedStrings.xml", error)) shared = read_shared_strings(*s);
  styles st;
  if (const auto s = read_part(z.get(), "xl/styles.xml", error)) st = read_styles(*s);
  if (usable_sheet_name(name)) name_ = name;

  QXmlStreamReader x(*sheet_xml);
  int32_t row = 0, next_column = 1;
  bool in_cell = false;
  int32_t cell_row = 0, cell_column = 0, style = 0;
  QString type, value;
  bool have_value = false;
  while (!x.atEnd()) {
    const auto token = x.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (is(x, "row")) {
        const QString r = attribute(x, "r");
        // Row numbers and cell references are optional in the format. A row without a number
        // follows the one before, and a cell without a reference follows its neighbour: after C5
        // comes D5.
        row = r.isEmpty() ? row + 1 : r.toInt();
        next_column = 1;
      } else if (is(x, "c")) {
        in_cell = true;
        cell_row = row;
        cell_column = next_column;
        const QString ref = attribute(x, "r");
        // Row 0 marks a reference that cannot be read; the range check at the end of the cell then
        // drops it.
        if (!ref.isEmpty() && !parse_reference(ref, cell_row, cell_column)) cell_row = 0;
        next_column = cell_column + 1;
        type = attribute(x, "t");
        style = attribute(x, "s").toInt();
        value.clear();
        have_value = false;
      } else if (in_cell && is(x, "v")) {
        value = x.readElementText(QXmlStreamReader::SkipChildElements);
        have_value = true;
      } else if (in_cell && is(x, "is")) {
        // Inline text may consist of several runs, so this reads on to the closing tag and joins
        // them.
        QString inline_text;
        while (!x.atEnd()) {
          const auto t = x.readNext();
          if (t == QXmlStreamReader::StartElement && is(x, "t"))
            inline_text += x.readElementText(QXmlStreamReader::IncludeChildElements);
          else if (t == QXmlStreamReader::EndElement && is(x, "is")) break;
        }
        value = inline_text;
        have_value = true;
      }
    } else if (token == QXmlStreamReader::EndElement && is(x, "c") && in_cell) {
      in_cell = false;
      if (cell_row < 1 || cell_row > kMaxRow || cell_column < 1 || cell_column > kMaxColumn) continue;
      sheet_cell c;
      if (have_value) {
        // A shared string cell holds an index, and one outside the table leaves the text empty.
        // Numbers, formula results and errors keep their stored text, so a date arrives as its
        // serial number.
        if (type == QLatin1String("s")) {
          bool ok = false;
          const qulonglong i = value.toULongLong(&ok);
          if (ok && i < shared.size()) c.text = shared[size_t(i)];
        } else if (type == QLatin1String("b")) {
          c.text = value.trimmed() == QLatin1String("1") ? "TRUE" : "FALSE";
        } else {
          c.text = value.toStdString();
        }
      }
      // Style 0 is the default format, also used when a cell names none, and adds nothing to the
      // cell.
      if (style > 0 && size_t(style) < st.cells.size()) {
        const cell_style& cs = st.cells[size_t(style)];
        c.text_format = cs.text_format;
        if (cs.font >= 0 && size_t(cs.font) < st.fonts.size()) {
          c.bold = st.fonts[size_t(cs.font)].bold;
          c.font_colour = st.fonts[size_t(cs.font)].colour;
        }
        if (cs.fill >= 0 && size_t(cs.fill) < st.fills.size()) c.fill = st.fills[size_t(cs.fill)];
        if (cs.border >= 0 && size_t(cs.border) < st.borders.size()) c.border = st.borders[size_t(cs.border)];
      }
      // Cells with nothing to show are not stored, which keeps formatted but empty areas from
      // raising row_count. A text format or font colour alone does not count as content.
      if (c.text.empty() && !c.fill && !c.bold && c.border.weight == 0) continue;
      // A position that is already stored may still be replaced at the limit, since that adds no
      // cell; the later cell wins.
      if (cells_.size() >= kMaxCells && !cells_.count({cell_row, cell_column})) {
        clear();
        error = "the worksheet holds too many cells";
        return false;
      }
      cells_[{cell_row, cell_column}] = std::move(c);
    }
  }
  // Cells read before an XML error are thrown away. Keeping them would make a partly read sheet
  // look whole, and the next save would drop the remaining rows.
  if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
    clear();
    error = "the worksheet is not well-formed: " + x.errorString().toStdString();
    return false;
  }
  if (x.hasError()) {
    clear();
    error = "the worksheet ends early";
    return false;
  }
  return true;
}

bool tworkbook_sheet::save(const std::string& path, std::string& error) const {
  static std::atomic<unsigned> serial{0};
  // The process id and the counter keep saves that run at the same time apart. The file lies
  // beside its target, so it can be renamed within one file system.
  const std::string tmp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(serial++);
  // The name is claimed first, so the writer never follows a link someone left there.
  const int claim = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (claim < 0) {
    error = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  ::close(claim);
  auto fail = [&](const std::string& why) {
    ::unlink(tmp.c_str());
    error = why;
    return false;
  };

  // Rows go out in order, so the writer can stream them (inline strings, no table of
  // shared strings held to the end).
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(tmp.c_str(), &options);
  if (!wb) return fail("cannot start the workbook writer");
  lxw_worksheet* ws = workbook_add_worksheet(wb, name_.c_str());
  // If the writer refuses the name, the sheet gets the writer's default one.
  if (!ws) ws = workbook_add_worksheet(wb, nullptr);
  using format_key = std::tuple<bool, bool, int64_t, int64_t, int32_t, color_t>;
  // Equal looks share one format, which belongs to the workbook and is released by workbook_close.
  // In the key -1 means no colour, distinct from black, which is 0.
  std::map<format_key, lxw_format*> formats;
  auto format_of = [&](const sheet_cell& c) -> lxw_format* {
    const format_key key{c.text_format, c.bold, c.fill ? int64_t(*c.fill) : -1,
                         c.font_colour ? int64_t(*c.font_colour) : -1, c.border.weight, c.border.colour};
    // A plain cell needs no format. The writer skips a blank without one, so such a cell is left
    // out of the file.
    if (key == format_key{false, false, -1, -1, 0, 0}) return nullptr;
    auto it = formats.find(key);
    if (it != formats.end()) return it->second;
    lxw_format* f = workbook_add_format(wb);
    if (c.text_format) format_set_num_format(f, "@");
    if (c.bold) format_set_bold(f);
    if (c.fill) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, rgb_of(*c.fill));
    }
    if (c.font_colour && *c.font_colour != 0) format_set_font_color(f, rgb_of(*c.font_colour));
    if (c.border.weight > 0) {
      format_set_border(f, uint8_t(border_style(c.border.weight)));
      if (c.border.colour != 0) format_set_border_color(f, rgb_of(c.border.colour));
    }
    formats.emplace(key, f);
    return f;
  };
  lxw_error status = LXW_NO_ERROR;
  // The map is ordered by row and then column, as the constant memory mode requires: a row already
  // passed cannot be written again.
  for (const auto& [at, c] : cells_) {
    // The writer counts rows and columns from 0, the map from 1.
    const lxw_row_t r = lxw_row_t(at.first - 1);
    const lxw_col_t col = lxw_col_t(at.second - 1);
    lxw_format* f = format_of(c);
    const lxw_error e = c.text.empty() ? worksheet_write_blank(ws, r, col, f)
                                       : worksheet_write_string(ws, r, col, cell_text(c.text).c_str(), f);
    // The first error is kept and the loop runs on, because the workbook has to be closed in any
    // case to release the writer's memory; only then is the error reported.
    if (e != LXW_NO_ERROR && status == LXW_NO_ERROR) status = e;
  }
  const lxw_error closed = workbook_close(wb);
  if (status != LXW_NO_ERROR) return fail(std::string("cannot write a cell: ") + lxw_strerror(status));
  if (closed != LXW_NO_ERROR) return fail(std::string("cannot write ") + tmp + ": " + lxw_strerror(closed));
  // Renamed at once; the flush follows on the flushing thread (a failure there is told by
  // the program's teller), so a save from the GUI thread does not wait on the disk.
  const int fd = ::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail("cannot flush " + tmp + ": " + std::strerror(errno));
  try {
    put_in_place_behind(fd, tmp, path);
  } catch (const std::system_error& e) {
    error = e.what();
    return false;
  }
  return true;
}

// The highest row that has a stored cell, not the number of rows in use: cells in rows 1 and 40
// give 40. A coloured cell without text counts too.
int32_t tworkbook_sheet::row_count() const { return cells_.empty() ? 0 : cells_.rbegin()->first.first; }

const sheet_cell* tworkbook_sheet::cell(int32_t row, int32_t column) const {
  auto it = cells_.find({row, column});
  return it == cells_.end() ? nullptr : &it->second;
}

std::string tworkbook_sheet::text(int32_t row, int32_t column) const {
  const sheet_cell* c = cell(row, column);
  return c ? c->text : std::string();
}

// A cell without a fill, a position without a cell and a fill stored as kNoFill all read the same
// here.
color_t tworkbook_sheet::fill_colour(int32_t row, int32_t column) const {
  const sheet_cell* c = cell(row, column);
  return c && c->fill ? *c->fill : kNoFill;
}

// Fill and bold stay as they are. With border set, a thin black one replaces whatever the cell
// had, so a marking border has to be set after the text. The text format keeps a spreadsheet from
// turning an id into a number when the cell is edited.
void tworkbook_sheet::write_text(int32_t row, int32_t column, const std::string& text, bool border) {
  sheet_cell& c = at(row, column);
  c.text = text;
  c.text_format = true;
  if (border) c.border = {2, 0};
}

void tworkbook_sheet::set_fill(int32_t row, int32_t column, color_t colour, bool contrast) {
  sheet_cell& c = at(row, column);
  c.fill = colour;
  // On a coloured cell kNoFill serves as the font colour; setting the fill to kNoFill takes the
  // font colour off again. Without contrast an earlier font colour stays.
  if (contrast) c.font_colour = colour == kNoFill ? std::optional<color_t>() : std::optional<color_t>(kNoFill);
}

void tworkbook_sheet::set_bold(int32_t row, int32_t column, bool bold) { at(row, column).bold = bold; }

// The weight is on border_weight's scale from 0 to 4, and both weight and colour replace the
// cell's previous border.
void tworkbook_sheet::set_border(int32_t row, int32_t column, int32_t weight, color_t colour) {
  at(row, column).border = {weight, colour};
}

}  // namespace vz
