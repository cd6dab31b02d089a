/*
 * A hash set of string views that probes a power-of-two table linearly. Both insert and contains
 * go through slot_of, whose loop is sure to end because insert grows the table before more than
 * half of its slots are taken.
 */
#include "helpers/text_view_set.hpp"

#include <algorithm>
#include <bit>
#include <functional>

namespace vv {
namespace {

// At most half the slots are used.
std::size_t slots_for(std::size_t count) { return std::bit_ceil(std::max<std::size_t>(8, 2 * count)); }

}  // namespace

TextViewSet::TextViewSet(std::size_t count) : slots_(slots_for(count)) {}

std::size_t TextViewSet::slot_of(std::string_view text) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(text) & mask;
  while (slots_[slot].data() != nullptr && slots_[slot] != text) slot = (slot + 1) & mask;
  return slot;
}

void TextViewSet::insert(std::string_view text) {
  if (text.empty()) {
    size_ += has_empty_ ? 0 : 1;
    has_empty_ = true;
    return;
  }
  // Growing comes before probing, since a slot number found in the old table means nothing in the
  // new one. With 8 slots and 4 texts, 2 * 5 exceeds 8, so the new table is made for 10 texts and
  // gets 32 slots.
  if (2 * (size_ + 1) > slots_.size()) {
    TextViewSet larger(2 * (size_ + 1));
    for (const std::string_view kept : slots_) {
      if (kept.data() != nullptr) larger.insert(kept);
    }
    // The loop skips the empty text, which size_ counts too, so both fields are carried over by
    // hand.
    larger.has_empty_ = has_empty_;
    larger.size_ = size_;
    *this = std::move(larger);
  }
  const std::size_t slot = slot_of(text);
  if (slots_[slot].data() != nullptr) return;
  slots_[slot] = text;
  ++size_;
}

bool TextViewSet::contains(std::string_view text) const {
  if (text.empty()) return has_empty_;
  return slots_[slot_of(text)].data() != nullptr;
}

}  // namespace vv
