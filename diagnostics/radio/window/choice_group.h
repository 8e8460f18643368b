// A titled group of radio buttons read and set by index, as the radio windows use them.
#pragma once

#include <QGroupBox>
#include <functional>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace vz {

class choice_group : public QGroupBox {
 public:
  choice_group(const QString& title, const std::vector<QString>& items, int index, QWidget* parent);

  int index() const;
  // Sets the choice without running on_click.
  void set_index(int index);
  QRadioButton* item(int index) const;
  // Runs after the operator's click on an item.
  std::function<void()> on_click;

 private:
  QButtonGroup* buttons_;
};

}  // namespace vz
