// The position averaging window ("Rovik position averaging"): the mean place of one
// mobile beacon standing still and the spread of its positions. Created once at start-up,
// opened for a device from the map's device popup; it takes live positions while shown.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "diagnostics/rovikstat/rovik_stat.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vz {

class tfloatedit_wrap;

class Trovik_stat_form : public QWidget {
  Q_OBJECT
 public:
  explicit Trovik_stat_form(QWidget* parent = nullptr);
  ~Trovik_stat_form() override;

  // Follows the address from zero, unfrozen, and shows the window.
  void open_for_device(int32_t address);
  // A live position in metres; ignored while hidden, for other devices and while frozen.
  void add_position(int32_t address, double x, double y, double z);
  void clear_buttonClick();
  void freeze_buttonClick();
  void update_display();

  const trovik_position_stats& stats() const { return stats_; }

  QWidget* Panel1 = nullptr;
  QLineEdit* xav_edit = nullptr;
  QLineEdit* yav_edit = nullptr;
  QLineEdit* zav_edit = nullptr;
  QLineEdit* sigma_edit = nullptr;
  QPushButton* close_button = nullptr;
  QLabel* update_label = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;

 private:
  void update_freeze_caption();

  trovik_position_stats stats_;
  std::array<std::unique_ptr<tfloatedit_wrap>, 4> wraps_;
  bool placed_ = false;
};

}  // namespace vz
