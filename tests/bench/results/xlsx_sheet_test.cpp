// The worksheet file layer against an independent reader: what it writes opens in openpyxl
// with the texts, text format, fills, fonts and borders it was given; what openpyxl writes
// comes back; broken files are refused without touching anything; a save that cannot
// finish leaves the old file whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/results/openpyxl_reader.h"
#include "bench/results/xlsx_sheet.h"
#include "support/file_size_limit.h"
#include "support/held_disk.h"
#include "support/temp_folder.h"

using namespace vz;
using testsupport::run_python;

namespace {

// Red sits in the lowest byte and blue in the highest, the reverse of the ARGB text openpyxl
// prints: kRed 0x0000FF comes out as FFFF0000 and kYellow 0x00FFFF as FFFFFF00.
constexpr color_t kGreen = 0x008000, kRed = 0x0000FF, kYellow = 0x00FFFF;

// One line per cell of the first sheet: ref|value|bold|fill argb|font argb|left border|border argb|format
const char* const kDumpScript = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
for row in ws.iter_rows():
    for c in row:
        if c.value is None and not c.has_style:
            continue
        fill = c.fill.fgColor.rgb if c.fill and c.fill.fill_type == 'solid' else '-'
        font = c.font.color.rgb if c.font and c.font.color is not None and c.font.color.type == 'rgb' else '-'
        b = c.border.left
        bcol = b.color.rgb if b is not None and b.color is not None and b.color.type == 'rgb' else '-'
        print('%s|%s|%s|%s|%s|%s|%s|%s' % (c.coordinate, c.value, c.font.b, fill, font, b.style if b else None, bcol, c.number_format))
)";

// Splits at line feeds. A closing line feed adds no empty entry, so "a\nb\n" and "a\nb" both give
// two lines, which lets the script's output be compared with a plain list.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // A last line without a line feed ends at the end of the text; pos then becomes size + 1 and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

// Two flags show in the dump. With true, write_text gives the cell a thin border, as in B2. With
// true, set_fill turns the font white, as in A2 and B2, except on a white fill, where C2 keeps the
// default font and stays readable.
TEST(xlsx_sheet, what_it_saves_opens_in_an_independent_reader_with_its_formats) {
  SKIP_WITHOUT_OPENPYXL();
  testsupport::temp_folder dir;
  tworkbook_sheet s;
  s.write_text(1, 1, "Date", false);
  s.set_bold(1, 1, true);
  s.write_text(1, 2, "ID of tested device", false);
  s.set_bold(1, 2, true);
  s.write_text(2, 1, "2026_12_15__1840", true);
  s.set_fill(2, 1, kGreen, true);
  // Replaces the thin border that write_text gave this cell: weight 4 is read back as "thick", in
  // yellow.
  s.set_border(2, 1, 4, kYellow);
  s.write_text(2, 2, "A1B2C3", true);
  s.set_fill(2, 2, kRed, true);
  s.write_text(2, 3, "-45 dBm: \"lab\", 2nd floor", true);
  s.set_fill(2, 3, 0xFFFFFF, true);
  s.write_text(3, 2, "=1+1", true);  // a text, never a formula
  s.set_fill(3, 2, kYellow, false);
  std::string error;
  const std::string path = dir.file("book.xlsx");
  ASSERT_TRUE(s.save(path, error)) << error;

  const std::vector<std::string> got = lines_of(run_python(kDumpScript, path));
  // The script walks row by row and skips cells with neither value nor style, so C1, A3 and C3
  // have no line here.
  const std::vector<std::string> want = {
      "A1|Date|True|-|-|None|-|@",
      "B1|ID of tested device|True|-|-|None|-|@",
      "A2|2026_12_15__1840|False|FF008000|FFFFFFFF|thick|FFFFFF00|@",
      "B2|A1B2C3|False|FFFF0000|FFFFFFFF|thin|-|@",
      "C2|-45 dBm: \"lab\", 2nd floor|False|FFFFFFFF|-|thin|-|@",
      "B3|=1+1|False|FFFFFF00|-|thin|-|@",
  };
  EXPECT_EQ(got, want);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(xlsx_sheet, reads_back_what_it_saved) {
  testsupport::temp_folder dir;
  tworkbook_sheet s;
  s.write_text(1, 1, "Title", false);
  s.set_bold(1, 1, true);
  // Quotes, an ampersand and angle brackets have a meaning in XML, so this text comes back whole
  // only if saving escapes them and loading undoes it.
  s.write_text(5, 30, "far cell, with \"quotes\" & <xml>", true);
  s.set_fill(5, 30, kGreen, true);
  s.set_border(5, 30, 1, 0);
  std::string error;
  ASSERT_TRUE(s.save(dir.file("b.xlsx"), error)) << error;
  tworkbook_sheet r;
  ASSERT_TRUE(r.load(dir.file("b.xlsx"), error)) << error;
  // The count is the number of the last used row, not of rows with cells: only rows 1 and 5 hold
  // any.
  EXPECT_EQ(r.row_count(), 5);
  EXPECT_EQ(r.text(1, 1), "Title");
  EXPECT_TRUE(r.cell(1, 1)->bold);
  EXPECT_EQ(r.text(5, 30), "far cell, with \"quotes\" & <xml>");
  EXPECT_EQ(r.fill_colour(5, 30), kGreen);
  // The white font was never set by itself; it came from the true given to set_fill and has to
  // survive the file.
  EXPECT_EQ(r.cell(5, 30)->font_colour, std::optional<color_t>(0xFFFFFF));
  EXPECT_EQ(r.cell(5, 30)->border.weight, 1);
  EXPECT_TRUE(r.cell(5, 30)->text_format);
  // A cell that was never written, though inside the used area, answers with no fill and an empty
  // text.
  EXPECT_EQ(r.fill_colour(4, 4), tworkbook_sheet::kNoFill);
  EXPECT_EQ(r.text(4, 4), "");
}

TEST(xlsx_sheet, reads_a_workbook_the_independent_writer_made) {
  SKIP_WITHOUT_OPENPYXL();
  testsupport::temp_folder dir;
  const std::string path = dir.file("fixture.xlsx");
  const std::string out = run_python(R"(
import sys, openpyxl
from openpyxl.styles import PatternFill, Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Results'
ws['A1'] = 'Date'; ws['A1'].font = Font(bold=True)
ws['B2'] = 'shared text'
ws['C2'] = 42
ws['D2'] = 2.5
ws['E2'] = True
ws['B3'] = 'gray'; ws['B3'].fill = PatternFill('solid', fgColor='FF808080')
ws['C3'] = 'green'; ws['C3'].fill = PatternFill('solid', fgColor='FF008000')
ws['D3'] = 'pattern'; ws['D3'].fill = PatternFill('darkGrid', fgColor='FF0000FF')
wb.save(sys.argv[1])
print('ok')
)",
                                     path);
  // The script prints "ok" as its last step, so anything else means the fixture was not fully
  // written and the checks below would mislead.
  ASSERT_EQ(out, "ok\n");
  tworkbook_sheet s;
  std::string error;
  ASSERT_TRUE(s.load(path, error)) << error;
  EXPECT_EQ(s.name(), "Results");
  EXPECT_EQ(s.text(1, 1), "Date");
  EXPECT_TRUE(s.cell(1, 1)->bold);
  EXPECT_EQ(s.text(2, 2), "shared text");
  // Values that are not text come back as text too: the number 42 as "42", 2.5 as "2.5" and a true
  // value as "TRUE".
  EXPECT_EQ(s.text(2, 3), "42");
  EXPECT_EQ(s.text(2, 4), "2.5");
  EXPECT_EQ(s.text(2, 5), "TRUE");
  EXPECT_EQ(s.fill_colour(3, 2), 0x808080u);
  EXPECT_EQ(s.fill_colour(3, 3), kGreen);
  EXPECT_EQ(s.fill_colour(3, 4), tworkbook_sheet::kNoFill);  // only solid fills are colours
  EXPECT_EQ(s.row_count(), 3);
}

TEST(xlsx_sheet, a_file_that_is_no_workbook_is_refused_and_left_as_it_is) {
  testsupport::temp_folder dir;
  // A good workbook to break.
  tworkbook_sheet good;
  good.write_text(1, 1, "x", false);
  std::string error;
  ASSERT_TRUE(good.save(dir.file("good.xlsx"), error));
  const std::string bytes = testsupport::read_file(dir.file("good.xlsx"));
  struct broken {
    const char* what;
    std::string bytes;
  };
  // A zip file keeps its directory at the end, so the half file loses it while its start still
  // looks right. Thirty bytes are the fixed part of the first entry's header, without the entry's
  // name or data.
  const std::vector<broken> cases = {
      {"empty file", ""},
      {"plain text", "Date,ID of tested device,\r\n"},
      {"cut in half", bytes.substr(0, bytes.size() / 2)},
      {"zip header only", bytes.substr(0, 30)},
  };
  for (const broken& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("broken.xlsx");
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before load opens it. Truncating matters because each case reuses the same path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    tworkbook_sheet s;
    s.write_text(1, 1, "before", false);
    // The string is shared by the cases; without clearing it, the message of the case before would
    // satisfy the check for a message.
    error.clear();
    EXPECT_FALSE(s.load(path, error));
    EXPECT_FALSE(error.empty());
    // A refused load also empties the sheet: the "before" cell is gone. A caller cannot count on
    // the former content after a failure.
    EXPECT_EQ(s.row_count(), 0);
    EXPECT_EQ(testsupport::read_file(path), c.bytes);
  }
  tworkbook_sheet s;
  EXPECT_FALSE(s.load(dir.file("missing.xlsx"), error));
}

// Here the zip package and its relationships are whole, so the refusal has to come from reading
// the sheet's XML.
TEST(xlsx_sheet, a_worksheet_with_broken_xml_is_refused) {
  SKIP_WITHOUT_OPENPYXL();
  testsupport::temp_folder dir;
  const std::string path = dir.file("bad.xlsx");
  // A package whose sheet XML stops in the middle of a cell.
  const std::string out = run_python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('xl/workbook.xml', '<workbook><sheets><sheet name="S" sheetId="1" r:id="rId1" xmlns:r="x"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr('xl/worksheets/sheet1.xml', '<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>cut')
print('ok')
)",
                                     path);
  ASSERT_EQ(out, "ok\n");
  tworkbook_sheet s;
  std::string error;
  EXPECT_FALSE(s.load(path, error));
  // The row and cell begun before the break must not stay behind as a half-loaded sheet.
  EXPECT_EQ(s.row_count(), 0);
}

TEST(xlsx_sheet, a_save_that_cannot_finish_keeps_the_old_file) {
  testsupport::temp_folder dir;
  const std::string path = dir.file("book.xlsx");
  tworkbook_sheet s;
  s.write_text(1, 1, "old", false);
  std::string error;
  ASSERT_TRUE(s.save(path, error));
  const std::string old_bytes = testsupport::read_file(path);
  s.write_text(1, 1, "new", false);
  // Rows 2 to 399 with differing texts make the new file outgrow the 2048 bytes allowed below, so
  // the writer fails after it has begun.
  for (int i = 2; i < 400; ++i) s.write_text(i, 1, "row " + std::to_string(i), true);

  // A full disk: the file size limit stops the writer part way.
  bool saved = true;
  {
    testsupport::file_size_limit full_disk(2048);
    // Without a working limit the save would succeed and the test would say nothing about a full
    // disk.
    ASSERT_TRUE(full_disk.active());
    saved = s.save(path, error);
  }
  EXPECT_FALSE(saved);
  EXPECT_FALSE(error.empty());
  // Byte for byte the old file, so the failed save did not write into it.
  EXPECT_EQ(testsupport::read_file(path), old_bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary file left";

  // A read-only folder (not for root, who writes anyway).
  chmod(dir.path().c_str(), 0555);
  const bool writable = access(dir.path().c_str(), W_OK) == 0;
  if (!writable) {
    error.clear();
    EXPECT_FALSE(s.save(path, error));
    // A read-only folder still lets an existing file be written, but no new one be made. The
    // message "cannot create" therefore shows that saving starts a new file beside the old one.
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(testsupport::read_file(path), old_bytes);
  }
  // The rights come back before the assertion below can leave the test, as the folder's files
  // cannot be deleted without them.
  chmod(dir.path().c_str(), 0755);
  // A fresh sheet is needed, since s still holds "new" in memory. Loading also shows that the old
  // file is still a workbook that opens.
  tworkbook_sheet r;
  ASSERT_TRUE(r.load(path, error));
  EXPECT_EQ(r.text(1, 1), "old");
}

// The workbook is saved from the GUI thread: the new file is in place at once, and its flush
// and the freeing of the file it replaced wait on the flushing thread, in the order of the
// saves.
TEST(xlsx_sheet, a_save_is_in_place_at_once_and_leaves_the_disk_waits_to_the_flushing_thread) {
  testsupport::temp_folder dir;
  const std::string path = dir.file("book.xlsx");
  tworkbook_sheet s;
  s.write_text(1, 1, "old", false);
  std::string error;
  ASSERT_TRUE(s.save(path, error)) << error;
  // Lets the first save's flush finish, so that the flush held further down can only belong to the
  // second save.
  settle_file_flushes();
  struct stat old_file {};
  // Takes the old file's identity while the path still leads to it; after the next save the same
  // path names another file.
  ASSERT_EQ(::stat(path.c_str(), &old_file), 0);
  testsupport::held_disk disk;
  s.write_text(1, 1, "new", false);
  ASSERT_TRUE(s.save(path, error)) << error;
  tworkbook_sheet r;
  // Loads while the disk is still held, so the new content is readable before its flush has
  // finished.
  ASSERT_TRUE(r.load(path, error)) << error;
  EXPECT_EQ(r.text(1, 1), "new");
  ASSERT_TRUE(disk.wait_for_held_flush()) << "no flush left behind";
  // None of the held disk work may fall on the thread that called save, or the window would stall
  // with the disk.
  EXPECT_EQ(disk.on_writer_thread(), 0);
  EXPECT_TRUE(testsupport::file_still_there(old_file, dir.path())) << "the old file was freed by the save";
  // The release has to come before settling, which waits for the flushes that are being held.
  disk.release();
  settle_file_flushes();
  EXPECT_FALSE(testsupport::file_still_there(old_file, dir.path()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary file left";
}

TEST(xlsx_sheet, cells_outside_a_sheet_are_passed_over_and_an_oversized_part_is_refused) {
  SKIP_WITHOUT_OPENPYXL();
  testsupport::temp_folder dir;
  const std::string out = testsupport::run_python(R"(
import sys, zipfile
def book(path, sheet):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('xl/worksheets/sheet1.xml', sheet)
cells = ''.join('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (r, r) for r in
                ['B2', 'XFE2', 'A1048577', 'A0', '2B', 'ZZZZZZZZZZZZZZZZZZZZ1', 'A99999999999999999999'])
book(sys.argv[1] + '/edges.xlsx', '<worksheet><sheetData><row r="2">' + cells + '<c t="inlineStr"><is><t>next</t></is></c></row></sheetData></worksheet>')
# A part that unpacks to more than the reader holds (it compresses to almost nothing).
book(sys.argv[1] + '/bomb.xlsx', '<worksheet><sheetData>' + ' ' * (65 << 20) + '</sheetData></worksheet>')
print('ok')
)",
                                                  dir.path());
  ASSERT_EQ(out, "ok\n");
  tworkbook_sheet s;
  std::string error;
  // This package holds a sheet part and nothing else, so loading also works without a workbook
  // part or relationships. A bad cell reference does not fail the load.
  ASSERT_TRUE(s.load(dir.file("edges.xlsx"), error)) << error;
  EXPECT_EQ(s.text(2, 2), "B2");
  // A1048577 lies one row past the last row of a sheet, 1048576, and the row number with twenty
  // digits would overflow an integer. Neither may raise the count above 2.
  EXPECT_EQ(s.row_count(), 2);
  // XFE is column 16385, one past the last, XFD. Its text must be dropped, not moved into column
  // 16384.
  EXPECT_EQ(s.text(2, 16384), "");
  // A cell without a reference takes the column after the one before it.
  EXPECT_EQ(s.text(2, 5), "next");
  // The part unpacks to a little over 65 MiB of spaces, so the limit has to look at the unpacked
  // size and not at the small file.
  EXPECT_FALSE(s.load(dir.file("bomb.xlsx"), error));
  // Spaces between the tags are well-formed XML, so the message has to name the size as the reason
  // for the refusal.
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}
