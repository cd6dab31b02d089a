/*
 * Pins down how library entries and their nested parts (files, classifiers, natives, extract
 * lists) are read from JSON and written back. The first test declares for each record which fields
 * are required, optional or defaulted; the others feed tables of JSON through a parse and a write
 * and compare the result, or the error, as exact text. The tables matter most for absent values,
 * since some records write them as null and others drop the key. The single shared sample is
 * constant, so the tests do not depend on one another.
 */
#include <gtest/gtest.h>

#include "minecraft/metadata/library.hpp"
#include "support/json_cases.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// Includes `path`, so this sample sets all four fields of a File.
constexpr const char* kFile = R"({"sha1": "ab", "size": 5, "url": "https://x/a.jar", "path": "a/a.jar"})";

TEST(LibraryRecords, FieldRules) {
  // A negative size is used on purpose: the reader checks the integer type and range, not whether
  // the size makes sense.
  check_field_rules<File>("File", {{"sha1", R"("ab")", Kind::Required},
                                   {"size", "-3", Kind::Required},
                                   {"url", R"("https://x/a.jar")", Kind::Required},
                                   {"path", R"("a/a.jar")", Kind::Optional}});
  // One operand of each + must be a std::string, hence the conversion of kFile before the closing
  // brace is added.
  check_field_rules<LibraryDownloads>("LibraryDownloads",
                                      {{"artifact", kFile, Kind::Optional},
                                       {"classifiers", R"({"natives-windows": )" + std::string(kFile) + "}",
                                        Kind::Optional}});
  // `natives-osx` and `natives-macos` are separate fields, not two spellings of one. An entry may
  // carry both, and both are written back.
  check_field_rules<Classifiers>("Classifiers", {{"natives-linux", kFile, Kind::Optional},
                                                 {"natives-osx", kFile, Kind::Optional},
                                                 {"natives-macos", kFile, Kind::Optional},
                                                 {"natives-windows", kFile, Kind::Optional}});
  // There is no field for `osx-arm64` or `macos`, so such keys are ignored in the Library table
  // below. The values are plain text, and a placeholder such as `${arch}` needs no special form to
  // be read.
  check_field_rules<Natives>("Natives", {{"linux", R"("natives-linux")", Kind::Optional},
                                         {"linux-arm64", R"("natives-linux-arm64")", Kind::Optional},
                                         {"linux-arm32", R"("natives-linux-arm32")", Kind::Optional},
                                         {"osx", R"("natives-osx")", Kind::Optional},
                                         {"windows", R"("natives-windows-${arch}")", Kind::Optional}});
  check_field_rules<Extract>("Extract", {{"exclude", R"(["META-INF/"])", Kind::Required}});
  // `name` is the one field an entry cannot do without. `skip_args` may be missing but not null,
  // while the other four accept either.
  check_field_rules<Library>("Library", {{"downloads", R"({"artifact": )" + std::string(kFile) + "}", Kind::Optional},
                                         {"name", R"("g:a:1")", Kind::Required},
                                         {"rules", R"([{"action": "allow"}])", Kind::Optional},
                                         {"extract", R"({"exclude": []})", Kind::Optional},
                                         {"natives", R"({"linux": "n"})", Kind::Optional},
                                         {"skip_args", "true", Kind::Defaulted}});
}

TEST(LibraryRecords, FileForms) {
  // A missing `path` is written as null rather than dropped. Size covers the whole signed 64-bit
  // range, and both ends are tried along with the first value past the upper one. What counts is
  // how the number is spelled: `12.0` and `1e3` are floating point although their values are
  // whole, and `-0` is read as `-0.0` and refused too. With several fields gone, as in `{"path":
  // "p"}`, the error names `sha1`, the first in field order. Text is kept as given, including
  // upper case and empty strings.
  testing::expect_rewritten<File>({
      {R"({"sha1": "AB", "size": -1, "url": "u"})", R"({"sha1":"AB","size":-1,"url":"u","path":null})"},
      {R"({"sha1": "", "size": 0, "url": "", "path": null})", R"({"sha1":"","size":0,"url":"","path":null})"},
      {R"({"path": "C:/full/a.jar", "url": "u", "size": 7, "sha1": "s"})",
       R"({"sha1":"s","size":7,"url":"u","path":"C:/full/a.jar"})"},
      {R"(["s", 7, "u", null])", R"({"sha1":"s","size":7,"url":"u","path":null})"},
      {R"({"sha1": "s", "size": 9223372036854775807, "url": "u"})",
       R"({"sha1":"s","size":9223372036854775807,"url":"u","path":null})"},
      {R"({"sha1": "s", "size": -9223372036854775808, "url": "u"})",
       R"({"sha1":"s","size":-9223372036854775808,"url":"u","path":null})"},
      {R"({"path": "p"})", "error: missing field `sha1`"},
      {R"({"sha1": "s", "url": "u"})", "error: missing field `size`"},
      {R"(["s", 7, "u"])", "error: invalid length 3, expected struct File with 4 elements"},
      {R"({"sha1": "s", "size": 12.0, "url": "u"})", "error: invalid type: floating point `12.0`, expected i64"},
      {R"({"sha1": "s", "size": 1e3, "url": "u"})", "error: invalid type: floating point `1000.0`, expected i64"},
      {R"({"sha1": "s", "size": -0, "url": "u"})", "error: invalid type: floating point `-0.0`, expected i64"},
      {R"({"sha1": "s", "size": 9223372036854775808, "url": "u"})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"sha1": "s", "size": "5", "url": "u"})", "error: invalid type: string \"5\", expected i64"},
      {R"({"sha1": "s", "size": 5, "url": "u", "path": 1})", "error: invalid type: integer `1`, expected a string"},
  });
}

TEST(LibraryRecords, DownloadsForms) {
  // Here absent and null values are dropped on writing, so `{}` and `[null, null]` both give `{}`.
  // An empty `classifiers` object is different from a missing one and survives the round trip.
  // Keys are case-sensitive, which makes `Artifact` an unknown key that is skipped without an
  // error.
  testing::expect_rewritten<LibraryDownloads>({
      {R"({})", R"({})"},
      {R"({"artifact": null, "classifiers": null})", R"({})"},
      {R"({"Artifact": {"sha1": "s", "size": 1, "url": "u"}})", R"({})"},
      {R"({"classifiers": {}})", R"({"classifiers":{}})"},
      {R"({"artifact": {"sha1": "s", "size": 1, "url": "u", "path": "p"}})",
       R"({"artifact":{"sha1":"s","size":1,"url":"u","path":"p"}})"},
      {R"([null, null])", R"({})"},
      {R"([null])", "error: invalid length 1, expected struct LibraryDownloads with 2 elements"},
  });
  // Input keys come in the reverse of the field order to show that the output order is fixed by
  // the record. A key must match in full: `natives-windows-64` does not count as
  // `natives-windows`.
  testing::expect_rewritten<Classifiers>({
      {R"({"natives-windows": ["w", 1, "u", "w.jar"], "natives-macos": ["m", 2, "u", null],)"
       R"( "natives-osx": ["o", 3, "u", null], "natives-linux": ["l", 4, "u", null]})",
       R"({"natives-linux":{"sha1":"l","size":4,"url":"u","path":null},)"
       R"("natives-osx":{"sha1":"o","size":3,"url":"u","path":null},)"
       R"("natives-macos":{"sha1":"m","size":2,"url":"u","path":null},)"
       R"("natives-windows":{"sha1":"w","size":1,"url":"u","path":"w.jar"}})"},
      {R"({"natives-windows-64": ["w", 1, "u", null]})", R"({})"},
  });
}

TEST(LibraryRecords, LibraryForms) {
  // Absent `downloads` is written as null, while absent rules, extract and natives are left out,
  // and `skip_args` is written even when false. Empty lists and objects stay distinct from absent
  // ones. In array form five elements are enough, because the sixth, `skip_args`, has a default;
  // four are refused since `natives` is optional but not defaulted. Natives reacts to unknown
  // system names by ignoring the key, whereas a rule's `os` name is a value from a closed list, so
  // `macos` there fails the whole library.
  testing::expect_rewritten<Library>({
      {R"({"name": "g:a:1"})", R"({"downloads":null,"name":"g:a:1","skip_args":false})"},
      {R"({"name": "g:a:1", "downloads": null, "rules": null, "extract": null, "natives": null})",
       R"({"downloads":null,"name":"g:a:1","skip_args":false})"},
      {R"({"name": "g:a:1", "downloads": {}})", R"({"downloads":{},"name":"g:a:1","skip_args":false})"},
      {R"({"name": "g:a:1", "rules": []})", R"({"downloads":null,"name":"g:a:1","rules":[],"skip_args":false})"},
      {R"({"name": "g:a:1", "natives": {}})", R"({"downloads":null,"name":"g:a:1","natives":{},"skip_args":false})"},
      {R"({"name": "g:a:1", "natives": {"linux": null, "osx": null}})",
       R"({"downloads":null,"name":"g:a:1","natives":{},"skip_args":false})"},
      {R"({"name": "g:a:1", "natives": {"osx-arm64": "x", "macos": "m", "windows": "natives-windows"}})",
       R"({"downloads":null,"name":"g:a:1","natives":{"windows":"natives-windows"},"skip_args":false})"},
      {R"({"name": "g:a:1", "extract": {"exclude": []}})",
       R"({"downloads":null,"name":"g:a:1","extract":{"exclude":[]},"skip_args":false})"},
      {R"({"skip_args": true, "natives": {"windows": "w"}, "extract": {"exclude": ["META-INF/"]},)"
       R"( "rules": [{"action": "allow", "os": {"name": "windows"}}], "name": "g:a:1",)"
       R"( "downloads": {"artifact": ["s", 1, "u", "g/a/1/a-1.jar"]}, "url": "https://maven"})",
       R"({"downloads":{"artifact":{"sha1":"s","size":1,"url":"u","path":"g/a/1/a-1.jar"}},"name":"g:a:1",)"
       R"("rules":[{"action":"allow","os":{"name":"windows"}}],"extract":{"exclude":["META-INF/"]},)"
       R"("natives":{"windows":"w"},"skip_args":true})"},
      {R"([null, "g:a:1", null, null, null])", R"({"downloads":null,"name":"g:a:1","skip_args":false})"},
      {R"([null, "g:a:1", null, null, null, true])", R"({"downloads":null,"name":"g:a:1","skip_args":true})"},
      // Errors.
      {R"({})", "error: missing field `name`"},
      {R"({"name": "g:a:1", "skip_args": null})", "error: invalid type: null, expected a boolean"},
      {R"({"name": null})", "error: invalid type: null, expected a string"},
      {R"([null, "g:a:1", null, null])", "error: invalid length 4, expected struct Library with 6 elements"},
      {R"({"downloads": null, "name": "g:a:1", "downloads": null})", "error: duplicate field `downloads`"},
      {R"({"name": "g:a:1", "extract": {}})", "error: missing field `exclude`"},
      {R"({"name": "g:a:1", "extract": {"exclude": null}})", "error: invalid type: null, expected a sequence"},
      {R"({"name": "g:a:1", "extract": {"exclude": [null]}})", "error: invalid type: null, expected a string"},
      {R"({"name": "g:a:1", "extract": []})", "error: invalid length 0, expected struct Extract with 1 element"},
      {R"({"name": "g:a:1", "natives": ["l", null, null, null]})",
       "error: invalid length 4, expected struct Natives with 5 elements"},
      {R"({"name": "g:a:1", "rules": [{"action": "allow", "os": {"name": "macos"}}]})",
       "error: unknown variant `macos`, expected one of `linux`, `osx`, `osx-arm64`, `windows`, `linux-arm64`, "
       "`linux-arm32`"},
  });
}

}  // namespace
}  // namespace tarnwick
