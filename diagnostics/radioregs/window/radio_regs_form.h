// The radio registers window ("Radio registers"): the raw register block of the device
// whose radio block was read last, refreshed by every successful read, shown or not. The
// map window's check box shows and hides it; it stays above the other windows.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "diagnostics/radioregs/radioregs_links.h"

class QPushButton;
class QTableWidget;

namespace vz {

class Tradio_regs_form : public QWidget, public radio_register_view {
  Q_OBJECT
 public:
  explicit Tradio_regs_form(QWidget* parent = nullptr);

  void show_registers(const std::array<uint8_t, kRadioChipRegisters>& registers) override;
  // Puts the whole grid on the clipboard and answers the text.
  std::string copy_buttonClick();
  grid_rows grid() const;

  QTableWidget* regs_grid = nullptr;
  QPushButton* copy_button = nullptr;

 private:
  void fill(const grid_rows& rows);
};

}  // namespace vz
