/*
 * Grabs the window, looks for an unused numbered name and saves the picture there.
 */
#include "app/widgets/window_picture.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "base/util/file_stamps.h"
#include "base/util/text_format.h"

namespace vz {

std::string save_window_picture(QWidget& window, const std::string& stem, int& counter) {
  const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB888).copy(
      0, 0, std::max(1, window.width() - 1), std::max(1, window.height() - 1));
  const std::string dated = stem + file_stamp_date() + "_";
  std::string file;
  std::error_code ec;
  // With counter 7 and the name for 007 taken, 008 is used and counter ends at 9, even if saving
  // fails. An error in the existence check reads as not existing and ends the loop.
  do {
    file = dated + int_to_str_pad3(counter++) + ".png";
  } while (std::filesystem::exists(file, ec));
  return picture.save(QString::fromStdString(file), "PNG") ? file : std::string();
}

}  // namespace vz
