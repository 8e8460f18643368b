/*
 * Builds a fixed table of message list items by message kind and hands out pointers to them. A
 * kind has a single item, a block of items per device address, or both, as 156 does.
 * create_message_slots must run before the lookups, which otherwise return null. The table owns
 * the items, so callers must not delete them.
 */
#include "base/messages/message_slots.h"

#include <map>
#include <memory>
#include <vector>

namespace vz {

namespace {

constexpr int kAddresses = 256;

struct kind_slots {
  std::unique_ptr<tmessages_list_item> single;
  std::vector<std::unique_ptr<tmessages_list_item>> per_address;  // set * 256 + address
};

std::map<int32_t, kind_slots> g_slots;

bool is_marked(int32_t kind) {
  switch (kind) {
    case 24: case 39: case 40: case 41: case 42: case 43: case 44: case 45: case 47:
    case 49: case 50: case 85: case 180: case 182: case 183: case 192:
      return true;
    default:
      return false;
  }
}

void single(int32_t kind, int32_t order) {
  g_slots[kind].single = std::make_unique<tmessages_list_item>(kind, order, is_marked(kind));
}

// Appends, unlike single(), which replaces: naming a kind twice here would add another set.
void per_address(int32_t kind, int32_t order, int sets = 1) {
  auto& v = g_slots[kind].per_address;
  for (int i = 0; i < sets * kAddresses; ++i)
    v.push_back(std::make_unique<tmessages_list_item>(kind, order, is_marked(kind)));
}

void singles(int32_t order, std::initializer_list<int32_t> kinds) {
  for (int32_t k : kinds) single(k, order);
}

void single_range(int32_t order, int32_t first, int32_t last) {
  for (int32_t k = first; k <= last; ++k) single(k, order);
}

}  // namespace

void create_message_slots() {
  // Frees the items of an earlier call, so pointers obtained before it become invalid.
  g_slots.clear();
  singles(-7, {149, 150, 153, 154, 155, 164, 165, 166, 167, 169, 170, 178, 192});
  singles(-6, {138});
  singles(-1, {122, 125, 156});
  per_address(156, -1);
  per_address(1, 0);
  singles(0, {3, 6, 7, 36, 37, 44, 72, 85, 157, 162, 180, 182, 193, 194});
  per_address(133, 0);
  per_address(184, 0);
  single(4, 1);
  per_address(5, 1);
  single_range(1, 8, 21);
  per_address(22, 1, 2);
  single_range(1, 24, 32);
  singles(1, {34, 35});
  single_range(1, 39, 43);
  single_range(1, 45, 52);
  single_range(1, 54, 57);
  for (int32_t k : {58, 59, 60, 63, 65, 68, 69, 70, 81, 84, 86, 93, 99, 102}) per_address(k, 1);
  singles(1, {61, 62, 64, 66, 67, 71, 73, 80, 82, 83, 100, 101, 103, 104, 124, 126, 127, 141, 158,
              163, 168, 181, 183, 190, 191});
  single_range(1, 75, 79);
  single_range(1, 87, 92);
  single_range(1, 95, 98);
  single_range(1, 112, 114);
  single_range(1, 195, 197);
  single_range(1, 200, 205);
  single(33, 2);
}

// Uses find, since operator[] would add an entry for an unknown kind. A kind with only per-address
// items also gives null.
tmessages_list_item* message_slot(int32_t kind) {
  auto it = g_slots.find(kind);
  return it == g_slots.end() ? nullptr : it->second.single.get();
}

tmessages_list_item* message_slot(int32_t kind, int address, int set) {
  auto it = g_slots.find(kind);
  // The address needs its own check: 300 in set 0 of kind 22 would otherwise reach address 44 of
  // set 1.
  if (it == g_slots.end() || address < 0 || address >= kAddresses || set < 0) return nullptr;
  // For kind 22 with its two sets, set 1 and address 5 give index 261; set 2 falls beyond the 512
  // items and returns null.
  const size_t i = size_t(set) * kAddresses + size_t(address);
  auto& v = it->second.per_address;
  return i < v.size() ? v[i].get() : nullptr;
}

}  // namespace vz
