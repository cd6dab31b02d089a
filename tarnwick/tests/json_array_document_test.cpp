#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json/array_document.hpp"

namespace tarnwick::json {

struct Item {
  std::string path;
  std::int64_t size = 0;
  std::vector<Item> children;
  bool operator==(const Item&) const = default;
};

template <>
struct RecordSchema<Item> {
  static constexpr std::string_view name = "Item";
  static constexpr auto fields = std::tuple{
      required("path", &Item::path),
      required("size", &Item::size),
      defaulted("children", &Item::children),
  };
};

namespace {

// `count` compact elements, `element(n)` for the n-th, between brackets: a document large
// enough to be cut.
template <class Element>
std::string array_of(int count, Element element, std::string_view comma = ",") {
  std::string document = "[";
  for (int n = 0; n < count; ++n) {
    if (n != 0) document += comma;
    document += element(n);
  }
  return document + "]";
}

std::string item(int n) {
  return R"({"path":"config/part-)" + std::to_string(n % 97) + "/options-" + std::to_string(n) +
         R"(.toml","size":)" + std::to_string(n) + "}";
}

constexpr int kCount = 20'000;

// `text` put in place of the `n`-th element of the plain document.
std::string with_element(int n, const std::string& text) {
  return array_of(kCount, [&](int i) { return i == n ? text : item(i); });
}

// An element whose children nest `depth` times.
std::string nested_item(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"path":"a","size":1,"children":[)";
  text += R"({"path":"a","size":1})";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text;
}

std::string describe(const Result<std::vector<Item>>& result) {
  if (!result) return "error: " + result.error().display();
  return std::to_string(result->size()) + " items";
}

}  // namespace

TEST(JsonArrayDocumentTest, LargeArraysOfObjectsAreCutBetweenElements) {
  const std::string document = array_of(kCount, item);
  ASSERT_GT(document.size(), 512u * 1024);
  const auto cuts = detail::cut_array(document, 8);
  ASSERT_TRUE(cuts);
  EXPECT_EQ(cuts->open, 0u);
  EXPECT_GE(cuts->commas.size(), 4u);
  for (const std::size_t comma : cuts->commas) {
    EXPECT_EQ(document.substr(comma - 1, 3), "},{") << comma;
  }
  EXPECT_FALSE(detail::cut_array(array_of(100, item), 8)) << "a small document is read in one go";
  EXPECT_FALSE(detail::cut_array("{\"a\":" + document + "}", 8)) << "not an array";
  EXPECT_FALSE(detail::cut_array(array_of(kCount, [](int n) { return std::to_string(n); }), 8))
      << "no objects to cut between";
}

// Whatever the document, the answer is the one the reader in one go gives, errors and their
// positions included.
TEST(JsonArrayDocumentTest, AnswersAsTheReaderInOneGo) {
  const std::string spaced_items =
      " \n" + array_of(kCount, item, " ,\n\t ").insert(1, "\r\n  ") + "\n ";
  // Strings that hold "},{" in every part, so that cuts fall inside them.
  const std::string braces_in_strings = array_of(kCount, [](int n) {
    return R"({"path":"},{},{\"path\":\"x\",\"size\":1},{},{)" + std::to_string(n) +
           R"(","size":1})";
  });
  const std::string plain = array_of(kCount, item);
  // The way the answer was taken, where the document fixes it: from the parts when they all
  // read, again in one go when one does not, in one go when there is nothing to cut.
  constexpr auto kParts = ArrayReading::InParts;
  constexpr auto kAgain = ArrayReading::InPartsThenOneGo;
  constexpr auto kOneGo = ArrayReading::InOneGo;
  struct Case {
    std::string name;
    std::string document;
    std::optional<ArrayReading> reading = std::nullopt;  // nothing: where the cuts fall decides
  };
  std::vector<Case> cases = {
      {"plain", plain, kParts},
      {"whitespace around everything", spaced_items, kParts},
      {"braces in strings", braces_in_strings},
      {"unknown fields and nested children", with_element(9'000, nested_item(3).insert(1, R"("x":[{},{}],)"))},
      {"a wrong type in the middle", with_element(10'000, R"({"path":"a","size":"7"})"), kAgain},
      {"a wrong type in the last element", with_element(kCount - 1, R"({"path":1,"size":7})"), kAgain},
      {"a number among the objects", with_element(12'345, "17"), kAgain},
      {"a duplicate field", with_element(7'000, R"({"path":"a","path":"b","size":7})"), kAgain},
      {"a missing field", with_element(15'000, R"({"path":"a"})"), kAgain},
      {"no comma between two elements", with_element(5'000, R"({"path":"a","size":1}{"path":"b","size":2})"), kAgain},
      {"an element left open", with_element(11'000, R"({"path":"a","size":1)"), kAgain},
      {"invalid UTF-8 in a path", with_element(3'000, "{\"path\":\"\xFF\",\"size\":1}"), kAgain},
      {"a trailing comma", plain.substr(0, plain.size() - 1) + ",]", kAgain},
      {"no closing bracket", plain.substr(0, plain.size() - 1), kAgain},
      {"a closing bracket too many", plain + "]", kAgain},
      {"text after the array", plain + " x", kAgain},
      {"cut short in a string", plain.substr(0, plain.size() / 2), kAgain},
      {"an empty array among spaces", "[" + std::string(600'000, ' ') + "]", kOneGo},
      // Runs of whitespace longer than the cutter's window between the elements.
      {"two elements and 320,000 spaces after the comma",
       "[" + item(0) + "," + std::string(320'000, ' ') + item(1) + "]", kParts},
      {"spaces on both sides of the comma",
       "[" + item(0) + std::string(200'000, '\n') + "," + std::string(200'000, ' ') + item(1) + "]", kParts},
      {"ten elements 100,000 spaces apart", array_of(10, item, "," + std::string(100'000, ' ')), kParts},
      {"a long run of spaces then a wrong element",
       "[" + item(0) + "," + std::string(320'000, ' ') + R"({"path":1,"size":1})" + "]", kAgain},
      {"an object", "{\"a\":" + plain + "}", kOneGo},
  };
  // Around the nesting allowance: some of these are read, the deeper ones refused.
  bool some_read = false;
  bool some_refused = false;
  for (int depth = 60; depth <= 64; ++depth) {
    const std::string document = with_element(8'000, nested_item(depth));
    const bool read = parse_document<std::vector<Item>>(document).has_value();
    some_read |= read;
    some_refused |= !read;
    cases.push_back({"children nested " + std::to_string(depth) + " times", document});
  }
  EXPECT_TRUE(some_read && some_refused) << "the nesting cases do not straddle the allowance";

  ParallelPool pool(3);
  for (const Case& c : cases) {
    const auto expected = parse_document<std::vector<Item>>(c.document);
    ArrayReading reading{};
    const auto parallel = parse_array_document<Item>(c.document, pool, &reading);
    EXPECT_EQ(describe(parallel), describe(expected)) << c.name;
    EXPECT_TRUE(parallel == expected) << c.name;
    if (c.reading) {
      EXPECT_EQ(reading, *c.reading) << c.name;
    }
  }
}

}  // namespace tarnwick::json
