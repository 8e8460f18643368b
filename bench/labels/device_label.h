// The identity label of a tested unit: a 240 x 80 picture with the QR code of its CPU-id
// text at the left and three text lines beside it, printed as the top-left 240 x 80
// printer dots of one page per copy. Any bench prints a label the same way:
//
//   label_content c{cpu_text, {model, band, "S/N: " + cpu_text}};
//   if (!ask_first || confirm_label_printer(window)) print_device_label(c, label_printer());
//
// GUI thread only.
#pragma once

#include <QImage>

#include <vector>

#include "bench/label_content.h"

class QPrinter;
class QWidget;

namespace vz {

constexpr int kLabelWidth = 240, kLabelHeight = 80;
constexpr int kLabelModulePixels = 3;
constexpr int kLabelQrTop = 5;       // the code's first module row starts 5 pixels down
constexpr int kLabelTextLeft = 80;
constexpr int kLabelLineTops[3] = {9, 31, 52};
constexpr int kLabelCopies = 2;      // the print dialog's preset
constexpr const char* kLabelJobTitle = "Korvane barcode";

// The QR code of a text in byte mode with a quiet zone of one module: true for a dark
// module, rows of columns, the quiet zone included. Empty when the text cannot be encoded.
std::vector<std::vector<bool>> label_qr_matrix(const std::string& text);

// The label picture: 24-bit, white, the code's dark modules as 3 x 3 black blocks at
// (3 * column, 3 * row + 5) (modules beyond the picture are left out), the lines in a
// 19-pixel Courier New at (80, 9), (80, 31) and (80, 52).
QImage draw_device_label(const label_content& content);

// The printer labels go to, kept for the program's run as the print dialog leaves it.
QPrinter& label_printer();
// The print dialog with two copies preset; false when the operator cancels it.
bool confirm_label_printer(QWidget* parent);
// Prints the picture of the label as one job: each copy a page with the picture stretched
// over its top-left 240 x 80 dots (pages drawn here when the printer cannot repeat a job
// itself). False when the printer could not start the job.
bool print_device_label(const label_content& content, QPrinter& printer);

}  // namespace vz
