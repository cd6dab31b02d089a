#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "util/json/document.hpp"
#include "util/parallel_pool.hpp"

namespace tarnwick::json {

namespace detail {

// Where a large array document may be cut: the index of its opening bracket and, in increasing
// order, the indices of commas that seem to stand between two of its objects (a "}" before
// them and a "{" after, whitespace aside), about one per `parts`-th of the input. Nothing for
// an input too small to cut or that does not begin with "[". A comma inside a string can be
// given: the reader of the parts finds it out.
struct ArrayCuts {
  std::size_t open = 0;
  std::vector<std::size_t> commas;
};
std::optional<ArrayCuts> cut_array(std::string_view input, std::size_t parts);

// Reads the elements of one part of an array document: elements separated by commas, nothing
// after the last one but whitespace, or, in the last part, the closing bracket and whitespace.
// Nothing when the part is anything else.
template <class T>
std::optional<std::vector<T>> read_array_part(std::string_view part, bool last) {
  // The array's own bracket has used one level of the allowance.
  Reader reader(part, kNestingAllowance - 1);
  std::vector<T> items;
  while (true) {
    auto item = Codec<T>::read(reader);
    if (!item) return std::nullopt;
    items.push_back(std::move(*item));
    const auto next = reader.peek_non_whitespace();
    if (!next) {
      if (last) return std::nullopt;
      return items;
    }
    reader.eat();
    if (*next == ',') continue;
    if (*next != ']' || !last || !reader.end_document()) return std::nullopt;
    return items;
  }
}

}  // namespace detail

// How `parse_array_document` took its answer.
enum class ArrayReading {
  InOneGo,           // the document was not cut
  InParts,           // from its parts, read side by side
  InPartsThenOneGo,  // a part did not read: the whole document was read again
};

// Reads a document that is one array of `T` like `parse_document<std::vector<T>>`, with the
// same answer and errors. A large array of objects is cut between its elements and the parts
// are read on `pool`; where a part does not read, the whole document is read again in one go.
// `reading`, when given, is told which way the answer was taken.
template <class T>
Result<std::vector<T>> parse_array_document(std::string_view input,
                                            ParallelPool& pool = ParallelPool::shared(),
                                            ArrayReading* reading = nullptr) {
  const auto tell = [&](ArrayReading way) {
    if (reading) *reading = way;
  };
  const auto cuts = detail::cut_array(input, pool.concurrency() * 4);
  tell(cuts ? ArrayReading::InPartsThenOneGo : ArrayReading::InOneGo);
  if (!cuts) return parse_document<std::vector<T>>(input);
  const std::size_t count = cuts->commas.size() + 1;
  std::vector<std::optional<std::vector<T>>> parts(count);
  pool.for_each_index(count, [&](std::size_t i) {
    const std::size_t begin = i == 0 ? cuts->open + 1 : cuts->commas[i - 1] + 1;
    const std::size_t end = i + 1 == count ? input.size() : cuts->commas[i];
    parts[i] = detail::read_array_part<T>(input.substr(begin, end - begin), i + 1 == count);
  });
  std::size_t total = 0;
  for (const auto& part : parts) {
    if (!part) return parse_document<std::vector<T>>(input);
    total += part->size();
  }
  std::vector<T> items;
  items.reserve(total);
  for (auto& part : parts) {
    for (T& item : *part) items.push_back(std::move(item));
  }
  tell(ArrayReading::InParts);
  return items;
}

}  // namespace tarnwick::json
