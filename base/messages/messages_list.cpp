/*
 * Puts message slots in display order and writes them, wrapped, into a list box. Putting or
 * posting fills the slot, takes it out if its text or colour changed, then inserts it at once or
 * queues it for rebuild(). An owner calls rebuild() to drop expired slots and admit queued ones,
 * then render(), which refills the box only after a change or a new width. Lists hold bare
 * pointers and never free slots, so slots must outlive them; the slot's single in_list flag keeps
 * it in one list at a time.
 */
#include "base/messages/messages_list.h"

#include <algorithm>

#include "base/strings/short_text.h"
#include "base/util/file_stamps.h"

namespace vz {

namespace {

constexpr int kMatchChars = 20;  // a selection is found again by its first characters
constexpr int kMaxPieces = 6;    // wrapped pieces of one message before the rest goes whole
const QString kIndent = QStringLiteral("    ");

bool g_posting = false;  // one flag for all lists

QString trimmed_right(QString s) {
  while (!s.isEmpty() && s.back() == QLatin1Char(' ')) s.chop(1);
  return s;
}

QString trimmed_left(const QString& s) {
  int i = 0;
  while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
  return s.mid(i);
}

}  // namespace

std::function<double()>& messages_clock() {
  static std::function<double()> clock = &now_local_days;
  return clock;
}

void tmessages_list_item::set(const std::string& new_text, double seconds, tcolor new_colour) {
  const std::string cut = cut_text(new_text);
  // Compared before the fields are overwritten, and on the cut text, so a difference beyond the
  // cut doesn't count as a change.
  changed = new_colour != colour || cut != text;
  text = cut;
  colour = new_colour;
  // Expiries count in days: 43200 seconds adds 0.5.
  expiry = seconds != 0 ? messages_clock()() + seconds / 86400.0 : 0;
}

tmessages_list::tmessages_list(const std::string& prefix) : prefix_(cut_text(prefix)) {
  line_colours_.fill(255);
}

int tmessages_list::index_of(const tmessages_list_item* slot) const {
  auto it = std::find(visible_.begin(), visible_.end(), slot);
  return it == visible_.end() ? -1 : int(it - visible_.begin());
}

bool tmessages_list::insert(tmessages_list_item* slot) {
  if (slot->in_list) {
    // Only a slot standing in the partner moves over; one already here keeps its place.
    if (!partner_ || partner_->index_of(slot) < 0) return false;
    partner_->remove_from(slot);
  }
  // Stops at the first order not below the slot's, so among equals the newest stands on top: a 0
  // put into -7, 0, 2 lands at index 1.
  auto pos = std::find_if(visible_.begin(), visible_.end(),
                          [&](const tmessages_list_item* s) { return s->order >= slot->order; });
  visible_.insert(pos, slot);
  mark_changed();
  slot->in_list = true;
  return true;
}

bool tmessages_list::remove_from(tmessages_list_item* slot) {
  if (!slot->in_list) return false;
  auto it = std::find(visible_.begin(), visible_.end(), slot);
  if (it == visible_.end()) return false;
  visible_.erase(it);
  mark_changed();
  slot->in_list = false;
  return true;
}

bool tmessages_list::remove(tmessages_list_item* slot) {
  if (!slot) return false;
  if (remove_from(slot)) return true;
  return partner_ ? partner_->remove_from(slot) : false;
}

void tmessages_list::put_message(tmessages_list_item* slot, const std::string& text, double seconds,
                                 tcolor colour) {
  if (!slot) return;
  slot->set(text, seconds, colour);
  // An unchanged message keeps its place and only has its expiry renewed; a changed one is taken
  // out so that insert() places it afresh and marks the list for redrawing.
  if (slot->changed) remove(slot);
  insert(slot);
}

void tmessages_list::post_message(tmessages_list_item* slot, const std::string& text, double seconds,
                                  tcolor colour) {
  if (!slot || g_posting) return;
  g_posting = true;
  slot->set(text, seconds, colour);
  if (slot->changed) remove(slot);
  // The queue holds the slot, not its text, so of several posts before a rebuild the last text
  // shows; insert() turns away the repeats.
  queue_.push_back(slot);
  g_posting = false;
}

void tmessages_list::show_message(bool on, tmessages_list_item* slot, const std::string& text,
                                  double seconds, tcolor colour) {
  if (on)
    put_message(slot, text, seconds, colour);
  else
    remove(slot);
}

void tmessages_list::clear_message(tmessages_list_item* slot) {
  if (slot) slot->expiry = messages_clock()() - 1.0;
}

void tmessages_list::drop_expired() {
  const double now = messages_clock()();
  // The index stays put after an erase, since the next slot has moved into that position.
  for (size_t i = 0; i < visible_.size();) {
    tmessages_list_item* s = visible_[i];
    if (s->expiry != 0 && s->expiry < now) {
      visible_.erase(visible_.begin() + long(i));
      s->in_list = false;
      mark_changed();
    } else {
      ++i;
    }
  }
}

void tmessages_list::rebuild() {
  // Cleared first, so that changed() afterwards tells whether this rebuild altered the list.
  changed_ = false;
  drop_expired();
  for (tmessages_list_item* slot : queue_) insert(slot);
  queue_.clear();
}

void tmessages_list::add_line(message_list_box& box, const QString& text, tcolor colour, int& count) {
  // Lines past the limit are dropped; count keeps line_colours_ in step with the box's line
  // indexes.
  if (count >= kMaxPanelLines) return;
  line_colours_[size_t(count)] = colour;
  box.add_line(text, colour);
  ++count;
}

void tmessages_list::add_wrapped(message_list_box& box, const QString& line, tcolor colour,
                                 int width, int& count) {
  const int a = width - 6;
  // A box narrower than 46 gets its lines unwrapped.
  if (a < 40 || box.text_width(line) <= a) {
    add_line(box, line, colour, count);
    return;
  }
  auto fits = [&](const QString& s) { return box.text_width(s) <= a; };
  QString rest = line;
  QString lead;
  int pieces = 0;
  while (!rest.isEmpty() && pieces < kMaxPieces) {
    if (fits(lead + rest)) {
      add_line(box, lead + rest, colour, count);
      rest.clear();
      break;
    }
    // Shrinks by about an eighth a turn (80, 69, 60), then grows by single characters to the
    // longest fit. n never falls below 1, so each piece uses up some text.
    int n = int(rest.size());
    while (n > 1 && !fits(lead + rest.left(n))) n = n - n / 8 - 1;
    while (n < rest.size() && fits(lead + rest.left(n + 1))) ++n;
    // Back to the last blank within the piece; a piece without one is cut where it ends.
    int cut = n;
    while (cut > 1 && rest[cut - 1] != QLatin1Char(' ')) --cut;
    if (cut <= 1) cut = n;
    add_line(box, trimmed_right(lead + rest.left(cut)), colour, count);
    rest = trimmed_left(rest.mid(cut));
    lead = kIndent;
    ++pieces;
  }
  if (!rest.isEmpty()) add_line(box, lead + rest, colour, count);
}

void tmessages_list::render(message_list_box& box, int max_messages) {
  const int w = box.client_width();
  // A change since the last refill shows, also one made before a rebuild (a slot put
  // between two ticks of the list's owner), whose changed mark the rebuild cleared.
  const bool refill = changed_ || undrawn_ || w != last_width_;
  last_width_ = w;
  if (!refill) return;
  undrawn_ = false;
  const QString selected = box.selected_line();
  const QString remembered = selected.isNull() ? QString() : selected.left(kMatchChars);
  box.clear_lines();
  int count = 0;
  const QString prefix = QString::fromStdString(prefix_);
  // A negative maximum shows nothing.
  const size_t shown = std::min(size_t(std::max(max_messages, 0)), visible_.size());
  for (size_t i = 0; i < shown; ++i) {
    const tmessages_list_item* s = visible_[i];
    add_wrapped(box, prefix + QString::fromStdString(s->text), s->colour, w, count);
  }
  // Refilling loses the selection, so the first line with the same 20 leading characters, prefix
  // included, is selected again.
  if (!selected.isNull())
    for (int i = 0; i < box.line_count(); ++i)
      if (box.line(i).left(kMatchChars) == remembered) {
        box.select_line(i);
        break;
      }
}

}  // namespace vz
