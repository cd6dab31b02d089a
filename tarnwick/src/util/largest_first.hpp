#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace tarnwick {

// The indices of `items`, the largest `size_of(item)` first; items of equal size keep their
// order. A pass over many files in this order does not end with one large file handled alone.
template <class Item, class SizeOf>
std::vector<std::size_t> indices_largest_first(const std::vector<Item>& items, SizeOf size_of) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return size_of(items[a]) > size_of(items[b]); });
  return order;
}

}  // namespace tarnwick
