/*
 * Runs the sample documents through the metadata parsers twice: in this process, and through the
 * json_probe tool, whose output and exit status must agree with the library. The list of files is
 * built from disk before the tests run and becomes the parameters of both Reads and Probe, so a
 * new file in a listed folder is tested without a change here. A sample's kind picks the parser,
 * and its readable flag picks between a successful read and an expected error. KnownContent then
 * checks single values in three named files, which must therefore stay in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "minecraft/metadata/asset_index.hpp"
#include "minecraft/metadata/java_runtime.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "support/samples.hpp"

namespace tarnwick {
namespace {

struct Sample {
  std::string kind;  // json_probe's document kind
  std::filesystem::path path;
  bool readable = true;
};

void PrintTo(const Sample& sample, std::ostream* out) { *out << sample.kind << ' ' << sample.path.string(); }

// Every sample of the documents this model reads, by the kind folder it lies in.
std::vector<Sample> samples() {
  // The folder and the kind are separate because two folders hold the same kind: files in
  // version_meta_unreadable go to the version_meta parser too, but are expected to fail there.
  const struct {
    const char* folder;
    const char* kind;
    bool readable;
  } folders[] = {
      {"version_meta", "version_meta", true},
      {"version_meta_unreadable", "version_meta", false},
      {"asset_index", "asset_index", true},
      {"java_runtime_index", "java_runtime_index", true},
  };
  std::vector<Sample> found;
  for (const auto& folder : folders) {
    const auto dir = testing::samples_dir() / folder.folder;
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // The error_code overloads report failure through `error` instead of throwing. The condition
    // tests it after opening and after each step, so a listing that breaks off halfway also ends
    // up as the missing case.
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
      paths.push_back(it->path());
    }
    // A missing folder becomes one case that fails, never an abort while tests are listed.
    if (error || paths.empty()) {
      found.push_back({"missing", dir, false});
      continue;
    }
    // Directory order is unspecified; sorting keeps the order of the cases the same from run to
    // run.
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) found.push_back({folder.kind, path, folder.readable});
  }
  return found;
}

std::string test_name(const ::testing::TestParamInfo<Sample>& info) {
  // The folder is part of the name because test names must be unique and two folders may hold
  // equal file names. Only the last extension goes: version_meta/1.8.9.json becomes
  // version_meta_1.8.9, and then version_meta_1_8_9 once the dots are replaced.
  std::string name = info.param.path.parent_path().filename().string() + "_" + info.param.path.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class MetadataSample : public ::testing::TestWithParam<Sample> {};

template <class T, class Parse, class Serialize>
void expect_round_trip(const std::string& text, Parse parse, Serialize serialize) {
  // The original text is not compared with the written one, since layout or unknown fields may
  // differ. Instead the value must survive a write and a read, and a second write must give the
  // same bytes as the first.
  auto first = parse(text);
  ASSERT_TRUE(first) << first.error().display();
  std::string written;
  serialize(*first, written);
  auto second = parse(written);
  ASSERT_TRUE(second) << second.error().display();
  EXPECT_TRUE(*second == *first);
  std::string again;
  serialize(*second, again);
  EXPECT_EQ(again, written);
}

TEST_P(MetadataSample, Reads) {
  const Sample& sample = GetParam();
  if (sample.kind == "missing") FAIL() << "no test documents in " << sample.path;
  const std::string text = testing::read_file(sample.path);
  if (sample.kind == "version_meta" && sample.readable) {
    expect_round_trip<VersionMeta>(text, parse_version_meta, serialize_version_meta);
  } else if (sample.kind == "version_meta") {
    auto meta = parse_version_meta(text);
    ASSERT_FALSE(meta);
    // `message` is the bare text; the form that display() gives also names the line, which Probe
    // checks.
    EXPECT_EQ(meta.error().message, "missing field `server`");
  } else if (sample.kind == "asset_index") {
    expect_round_trip<AssetIndexFile>(text, parse_asset_index_file, serialize_asset_index_file);
  } else {
    auto index = parse_java_runtime_index(text);
    ASSERT_TRUE(index) << index.error().display();
    ASSERT_TRUE(index->contains("windows-x64"));
    const auto& gamma = index->at("windows-x64").at("java-runtime-gamma");
    ASSERT_FALSE(gamma.empty());
    EXPECT_EQ(gamma.front().manifest.url.rfind("https://", 0), 0u);
  }
}

// The probe tool gives the same answers from the command line.
TEST_P(MetadataSample, Probe) {
  const Sample& sample = GetParam();
  if (sample.kind == "missing") FAIL() << "no test documents in " << sample.path;
  // The single quotes keep the shell from splitting paths at spaces.
  const std::string command = std::string("'") + TARNWICK_TOOLS_DIR + "/json_probe' " + sample.kind + " '" +
                              sample.path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 65536> buffer;
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_FALSE(output.empty());
  ASSERT_EQ(output.back(), '\n');
  // The tool ends its output with a newline that the serializers do not write, so one is taken off
  // before comparing.
  output.pop_back();

  const std::string text = testing::read_file(sample.path);
  if (!sample.readable) {
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // popen captures standard output alone, so this also requires the tool to print its error
    // there. Files marked unreadable are of kind version_meta, which is why that parser supplies
    // the expected text.
    EXPECT_EQ(output, parse_version_meta(text).error().display());
    EXPECT_EQ(output.rfind("missing field `server` at line ", 0), 0u);
    return;
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  if (sample.kind == "version_meta") {
    std::string expected;
    serialize_version_meta(*parse_version_meta(text), expected);
    EXPECT_EQ(output, expected);
  } else if (sample.kind == "asset_index") {
    std::string expected;
    serialize_asset_index_file(*parse_asset_index_file(text), expected);
    EXPECT_EQ(output, expected);
  } else {
    EXPECT_EQ(output, "ok");
  }
}

INSTANTIATE_TEST_SUITE_P(All, MetadataSample, ::testing::ValuesIn(samples()), test_name);

TEST(MetadataSamples, KnownContent) {
  auto legacy = parse_asset_index_file(testing::read_file(testing::samples_dir() / "asset_index" / "legacy.json"));
  ASSERT_TRUE(legacy);
  EXPECT_EQ(legacy->virtual_, true);
  EXPECT_FALSE(legacy->map_to_resources);

  auto old = parse_version_meta(testing::read_file(testing::samples_dir() / "version_meta" / "1.8.9.json"));
  ASSERT_TRUE(old);
  // Old documents carry one `minecraft_arguments` string and newer ones a structured `arguments`;
  // the absent one must read as empty.
  EXPECT_FALSE(old->arguments);
  ASSERT_TRUE(old->minecraft_arguments);
  EXPECT_EQ(old->minecraft_arguments->rfind("--username ${auth_player_name}", 0), 0u);
  EXPECT_FALSE(old->data);

  auto modern = parse_version_meta(testing::read_file(testing::samples_dir() / "version_meta" / "1.20.1.json"));
  ASSERT_TRUE(modern);
  ASSERT_TRUE(modern->java_version);
  EXPECT_EQ(*modern->java_version, (JavaVersion{"java-runtime-gamma", 17}));
  EXPECT_EQ(modern->asset_index.id, "5");
  EXPECT_EQ(modern->libraries.size(), 88u);
}

}  // namespace
}  // namespace tarnwick
