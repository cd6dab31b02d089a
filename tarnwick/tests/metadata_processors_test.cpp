/*
 * Fixes the JSON form of install processors and of the client/server data pairs they come with.
 * Field rules are checked first, then tables compare written text and error messages, and the last
 * test parses a map of data pairs straight into memory. A point running through the tests is that
 * repeated keys are an error in a record but not in a map, where the later value wins.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "minecraft/metadata/processors.hpp"
#include "support/json_cases.hpp"
#include "util/json/document.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

TEST(ProcessorRecords, FieldRules) {
  // Braces, brackets and quotes inside these values are ordinary text to the parser, which does
  // not resolve them.
  check_field_rules<Processor>("Processor",
                               {{"classpath", R"(["net.minecraftforge:binarypatcher:1.1.1"])", Kind::Required},
                                {"args", R"(["--clean", "{MC_SLIM}", "[net.minecraft:client:1.20.1:slim]"])",
                                 Kind::Required},
                                {"sides", R"(["client"])", Kind::Optional},
                                {"outputs", R"({"{MC_SLIM}": "{MC_SLIM_SHA}"})", Kind::Optional},
                                {"jar", R"("net.minecraftforge:installertools:1.3.0")", Kind::Required},
                                {"success", "true", Kind::Defaulted}});
  check_field_rules<Data>("Data", {{"client", R"("[de.oceanlabs.mcp:mcp_config:1.20.1@zip]")", Kind::Required},
                                   {"server", R"("'server'")", Kind::Required}});
}

TEST(ProcessorRecords, WrittenForms) {
  // Absent sides and outputs are written as null, unlike the optional parts of a library. Outputs
  // is a map: its repeated `b` keeps `"2"`, and the keys come out sorted, `a` before `b`.
  // Repeating the field `outputs` itself fails. `{"args": []}` lacks both classpath and jar, and
  // the error names classpath because it comes first in field order. A single string is not taken
  // as a one-element `sides` list.
  testing::expect_rewritten<Processor>({
      {R"({"classpath": [], "args": [], "jar": "g:a:1"})",
       R"({"classpath":[],"args":[],"sides":null,"outputs":null,"jar":"g:a:1","success":false})"},
      {R"({"classpath": [], "args": [], "sides": null, "outputs": null, "jar": "g:a:1"})",
       R"({"classpath":[],"args":[],"sides":null,"outputs":null,"jar":"g:a:1","success":false})"},
      {R"({"classpath": [], "args": [], "sides": [], "outputs": {}, "jar": "g:a:1", "success": true})",
       R"({"classpath":[],"args":[],"sides":[],"outputs":{},"jar":"g:a:1","success":true})"},
      {R"({"jar": "j", "outputs": {"b": "1", "b": "2", "a": "0"}, "args": ["x"], "classpath": ["c"]})",
       R"({"classpath":["c"],"args":["x"],"sides":null,"outputs":{"a":"0","b":"2"},"jar":"j","success":false})"},
      {R"([["c"], ["x"], null, null, "j"])",
       R"({"classpath":["c"],"args":["x"],"sides":null,"outputs":null,"jar":"j","success":false})"},
      {R"([["c"], ["x"], ["server"], null, "j", true])",
       R"({"classpath":["c"],"args":["x"],"sides":["server"],"outputs":null,"jar":"j","success":true})"},
      // Errors.
      {R"({"classpath": [], "args": []})", "error: missing field `jar`"},
      {R"({"args": []})", "error: missing field `classpath`"},
      {R"([["c"], ["x"], null, null])", "error: invalid length 4, expected struct Processor with 6 elements"},
      {R"({"classpath": [], "args": [], "jar": "j", "outputs": null, "outputs": {}})",
       "error: duplicate field `outputs`"},
      {R"({"classpath": [], "args": [], "jar": "j", "outputs": {"a": 1}})",
       "error: invalid type: integer `1`, expected a string"},
      {R"({"classpath": [], "args": [], "jar": "j", "outputs": []})", "error: invalid type: sequence, expected a map"},
      {R"({"classpath": [], "args": [], "jar": "j", "sides": "client"})",
       "error: invalid type: string \"client\", expected a sequence"},
      {R"({"classpath": [1], "args": [], "jar": "j"})", "error: invalid type: integer `1`, expected a string"},
      {R"({"classpath": [], "args": [], "jar": "j", "success": "yes"})",
       "error: invalid type: string \"yes\", expected a boolean"},
  });
  // Both halves are required, and an unknown key such as `extra` is ignored.
  testing::expect_rewritten<Data>({
      {R"({"server": "s", "client": "c", "extra": 1})", R"({"client":"c","server":"s"})"},
      {R"(["c", "s"])", R"({"client":"c","server":"s"})"},
      {R"({"client": "c"})", "error: missing field `server`"},
      {R"(["c"])", "error: invalid length 1, expected struct Data with 2 elements"},
  });
}

TEST(ProcessorRecords, DataMapKeepsTheLaterValue) {
  using DataMap = std::map<std::string, Data>;
  // SIDE appears twice, first as an object and then as an array, so one input shows both forms
  // mixing in a map and the second value replacing the first entirely.
  auto data = json::parse_document<DataMap>(
      R"({"SIDE": {"client": "client", "server": "server"}, "ROOT": ["r", ""], "SIDE": ["second", ""]})");
  // The streamed part is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(data) << data.error().display();
  // Each inner pair is a Data given as client, then server.
  EXPECT_EQ(*data, (DataMap{{"ROOT", {"r", ""}}, {"SIDE", {"second", ""}}}));
}

}  // namespace
}  // namespace tarnwick
