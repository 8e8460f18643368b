/*
 * Turns a label's texts into a picture and sends it to a printer. The QR matrix is computed first,
 * the drawing paints it with the text lines, and printing redraws the picture for each job. The
 * dialog and the jobs share one printer object, so the choices made in the dialog reach the job
 * only when that object is passed on.
 */
#include "bench/labels/device_label.h"

#include <QFont>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace vz {

namespace {

constexpr int kLabelFontPixels = 19;

// The size is in pixels, not points, so the text keeps its height whatever resolution the picture
// reports.
QFont label_font() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(kLabelFontPixels);
  return f;
}

}  // namespace

std::vector<std::vector<bool>> label_qr_matrix(const std::string& text) {
  if (text.empty()) return {};
  // Byte mode keeps the text's bytes as they are (ISO-8859-1 for a reader).
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
      QRcode_free);
  // The encoder gives null on failure, for instance when the text is too long for a QR code.
  if (!code || code->width <= 0) return {};
  const int width = code->width;
  const int with_quiet = width + 2;
  std::vector<std::vector<bool>> m(size_t(with_quiet), std::vector<bool>(size_t(with_quiet), false));
  // Only the lowest bit of each byte is the colour; the others mark the module's role and must be
  // masked off. The shift by one leaves the border light.
  for (int row = 0; row < width; ++row)
    for (int column = 0; column < width; ++column)
      m[size_t(row + 1)][size_t(column + 1)] = (code->data[row * width + column] & 1) != 0;
  return m;
}

QImage draw_device_label(const label_content& content) {
  QImage image(kLabelWidth, kLabelHeight, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  const std::vector<std::vector<bool>> m = label_qr_matrix(content.qr_text);
  for (size_t row = 0; row < m.size(); ++row) {
    for (size_t column = 0; column < m[row].size(); ++column) {
      if (!m[row][column]) continue;
      const int x = kLabelModulePixels * int(column), y = kLabelModulePixels * int(row) + kLabelQrTop;
      // Row 24 is the last that fits: 3 * 24 + 5 + 3 = 80.
      if (x + kLabelModulePixels > kLabelWidth || y + kLabelModulePixels > kLabelHeight) continue;
      p.fillRect(x, y, kLabelModulePixels, kLabelModulePixels, Qt::black);
    }
  }
  p.setFont(label_font());
  p.setPen(Qt::black);
  for (size_t i = 0; i < content.lines.size(); ++i) {
    const QRect line(kLabelTextLeft, kLabelLineTops[i], kLabelWidth - kLabelTextLeft, kLabelHeight - kLabelLineTops[i]);
    p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(content.lines[i]));
  }
  return image;
}

QPrinter& label_printer() {
  static QPrinter printer;
  return printer;
}

bool confirm_label_printer(QWidget* parent) {
  QPrinter& printer = label_printer();
  // Set again before each dialog, so an earlier copy count does not carry over.
  printer.setCopyCount(kLabelCopies);
  QPrintDialog dialog(&printer, parent);
  dialog.setObjectName("PrintDialog1");
  return dialog.exec() == QDialog::Accepted;
}

bool print_device_label(const label_content& content, QPrinter& printer) {
  const QImage image = draw_device_label(content);
  printer.setDocName(QString::fromLatin1(kLabelJobTitle));
  // A printer that cannot repeat the job gets every copy as a page of its own.
  const int pages = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  QPainter p;
  if (!p.begin(&printer)) return false;
  for (int page = 0; page < pages; ++page) {
    // Starting the painter already opens the first page, so a new one is requested only from the
    // second copy on.
    if (page > 0 && !printer.newPage()) break;
    // The rectangle is in printer dots, so the printed size depends on the resolution: at 203 dpi,
    // 240 dots are about 30 mm.
    p.drawImage(QRect(0, 0, image.width(), image.height()), image);
  }
  return p.end();
}

}  // namespace vz
