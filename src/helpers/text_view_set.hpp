#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vv {

// A set of texts that live elsewhere, kept as views in one open-addressed table: one block of
// memory however many texts it holds, so making and dropping a set of hundreds of thousands of
// paths costs little.
class TextViewSet {
 public:
  // Room for `count` texts without growing.
  explicit TextViewSet(std::size_t count = 0);

  // Adds `text`, which must outlive the set; a text already there is not added again.
  void insert(std::string_view text);
  bool contains(std::string_view text) const;
  std::size_t size() const { return size_; }

 private:
  // The slot that holds `text`, or the empty slot where it would go.
  std::size_t slot_of(std::string_view text) const;

  // An empty slot is a view without data; the empty text is kept apart.
  std::vector<std::string_view> slots_;
  std::size_t size_ = 0;
  bool has_empty_ = false;
};

}  // namespace vv
