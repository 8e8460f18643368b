// Messages panels: the program's warnings and notices as coloured lines in list boxes.
// Every message the program can show has a slot made at start-up; any part sets a slot's
// text, colour and lifetime and puts it into a list (shown at once) or posts it (shown at
// the next rebuild). A list keeps its slots ordered by the slots' order numbers, drops the
// expired ones and renders them into its list box, wrapping lines wider than the box.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vz {

// A colour in the window system's 0x00BBGGRR form (255 is red).
using tcolor = uint32_t;

class tmessages_list_item {
 public:
  tmessages_list_item(int32_t kind, int32_t order, bool marked)
      : kind(kind), order(order), marked(marked) {}

  // Stores text (cut to 255 characters), colour and expiry (0 seconds: none); `changed`
  // tells whether the text or the colour differs from before.
  void set(const std::string& text, double seconds, tcolor colour);

  int32_t kind;
  std::string text;
  tcolor colour = 0;
  double expiry = 0;  // day-based date-time; 0 = never
  bool in_list = false;
  int32_t order;      // smaller stands higher
  bool marked;
  bool changed = false;
};

// What a list needs of the list box it renders into.
class message_list_box {
 public:
  virtual ~message_list_box() = default;
  virtual int client_width() const = 0;
  virtual int text_width(const QString& text) const = 0;
  virtual QString selected_line() const = 0;  // null when no line is selected
  virtual void clear_lines() = 0;
  virtual void add_line(const QString& text, tcolor colour) = 0;
  virtual int line_count() const = 0;
  virtual QString line(int index) const = 0;
  virtual void select_line(int index) = 0;
};

constexpr int kMaxPanelLines = 100;

class tmessages_list {
 public:
  explicit tmessages_list(const std::string& prefix);

  void set_partner(tmessages_list* partner) { partner_ = partner; }

  // Shown at once.
  void put_message(tmessages_list_item* slot, const std::string& text, double seconds, tcolor colour);
  // Shown at the next rebuild; a null slot is ignored.
  void post_message(tmessages_list_item* slot, const std::string& text, double seconds, tcolor colour);
  void show_message(bool on, tmessages_list_item* slot, const std::string& text, double seconds,
                    tcolor colour);
  // Expires the slot, so the next rebuild drops it.
  void clear_message(tmessages_list_item* slot);
  // Takes the slot out of this list or, failing that, out of the partner.
  bool remove(tmessages_list_item* slot);
  int index_of(const tmessages_list_item* slot) const;

  void rebuild();
  void render(message_list_box& box, int max_messages);

  const std::vector<tmessages_list_item*>& visible() const { return visible_; }
  bool changed() const { return changed_; }
  const std::array<tcolor, kMaxPanelLines>& line_colours() const { return line_colours_; }

 private:
  bool insert(tmessages_list_item* slot);
  bool remove_from(tmessages_list_item* slot);
  void drop_expired();
  void add_line(message_list_box& box, const QString& text, tcolor colour, int& count);
  void add_wrapped(message_list_box& box, const QString& line, tcolor colour, int width, int& count);

  std::vector<tmessages_list_item*> visible_;  // ascending by order
  std::vector<tmessages_list_item*> queue_;    // posted since the last rebuild
  void mark_changed() { changed_ = undrawn_ = true; }
  bool changed_ = false;
  bool undrawn_ = false;  // changed since the last render refilled the box
  std::string prefix_;
  int last_width_ = 0;
  tmessages_list* partner_ = nullptr;
  std::array<tcolor, kMaxPanelLines> line_colours_{};
};

// The day-based "now" of expiries; tests replace it.
std::function<double()>& messages_clock();

}  // namespace vz
