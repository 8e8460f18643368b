// The label picture and its print job, read back by independent tools: the QR code of the
// picture decodes to the unit's CPU-id text, its modules sit on the 3-pixel grid 5 pixels
// down, and a job of two copies printed to PDF holds two pages whose rendering decodes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrinter>

#include <cstdlib>
#include <string>

#include "bench/labels/device_label.h"
#include "support/label_reader.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

label_content beacon_label(const std::string& cpu) {
  return {cpu, {"Beacon HW v2.7", "915-25k-IMU", "S/N: " + cpu}};
}

bool dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

}  // namespace

TEST(device_label, the_picture_decodes_to_the_cpu_text_for_any_id) {
  testsupport::qt_app();
  testsupport::temp_folder folder;
  for (const std::string cpu : {"0A1B2C", "FFFFFF", "000000", "C0FFEE"}) {
    const QImage image = draw_device_label(beacon_label(cpu));
    EXPECT_EQ(image.size(), QSize(240, 80));
    EXPECT_EQ(image.depth(), 24);
    const std::string file = folder.file(cpu + ".png");
    ASSERT_TRUE(image.save(QString::fromStdString(file)));
    EXPECT_EQ(testsupport::decode_qr_codes(file), std::vector<std::string>{cpu});
  }
  // The picture in docs/, at four times its size for the eye.
  if (const char* root = std::getenv("VZ_SAVE_PICTURES"))
    draw_device_label(beacon_label("0A1B2C"))
        .scaled(960, 320)
        .save(QString(root) + "/docs/device_label.png", "PNG");
}

// The finder pattern's top-left module is module (1, 1) after the quiet zone: pixels
// (3..5, 8..10); the quiet zone's column 0 and the rows above stay white, and the text
// stands right of x = 80.
TEST(device_label, modules_sit_on_the_three_pixel_grid_below_a_five_pixel_margin) {
  testsupport::qt_app();
  const std::vector<std::vector<bool>> m = label_qr_matrix("0A1B2C");
  ASSERT_EQ(m.size(), 23u);  // version 1 and its quiet zone
  const QImage image = draw_device_label(beacon_label("0A1B2C"));
  for (size_t row = 0; row < m.size(); ++row)
    for (size_t column = 0; column < m.size(); ++column)
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx)
          ASSERT_EQ(dark(image, 3 * int(column) + dx, 3 * int(row) + 5 + dy), bool(m[row][column]))
              << "module " << column << "," << row;
  for (int x = 0; x < 80; ++x)
    for (int y = 0; y < 8; ++y) ASSERT_FALSE(dark(image, x, y)) << x << "," << y;
  int text_pixels = 0;
  for (int x = 80; x < 240; ++x)
    for (int y = 9; y < 80; ++y) text_pixels += dark(image, x, y);
  EXPECT_GT(text_pixels, 100);
}

TEST(device_label, nothing_to_encode_leaves_the_code_out) {
  testsupport::qt_app();
  EXPECT_TRUE(label_qr_matrix("").empty());
  const QImage image = draw_device_label({"", {"", "", ""}});
  for (int x = 0; x < 240; ++x)
    for (int y = 0; y < 80; ++y) ASSERT_FALSE(dark(image, x, y));
}

// A long text needs a larger code: modules beyond the picture's 80 rows are left out
// rather than drawn outside.
TEST(device_label, a_code_taller_than_the_picture_is_cut_at_its_edge) {
  testsupport::qt_app();
  const std::string text(60, 'x');
  ASSERT_GT(label_qr_matrix(text).size() * 3 + 5, 80u);
  const QImage image = draw_device_label({text, {"", "", ""}});
  EXPECT_EQ(image.size(), QSize(240, 80));
}

TEST(device_label, a_job_of_two_copies_prints_two_pages_that_decode) {
  testsupport::qt_app();
  testsupport::temp_folder folder;
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(folder.file("label.pdf")));
  printer.setCopyCount(2);
  ASSERT_TRUE(print_device_label(beacon_label("5A6B7C"), printer));
  EXPECT_EQ(printer.docName(), "Korvane barcode");
  ASSERT_EQ(testsupport::pdf_page_count(folder.file("label.pdf")), 2);
  for (int page = 1; page <= 2; ++page) {
    const std::string png =
        testsupport::render_pdf_page(folder.file("label.pdf"), page, 300, folder.file("page" + std::to_string(page)));
    EXPECT_EQ(testsupport::decode_qr_codes(png), std::vector<std::string>{"5A6B7C"}) << "page " << page;
  }
}
