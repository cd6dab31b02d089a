/*
 * Checks ZIP extraction and reading against archives that the tests build in a temporary
 * directory. A typical test passes entry specs to `archive()`, hands the path to an extraction or
 * read function, then compares the error's kind and text and lists the destination with `tree()`.
 * The listing shows what was written before a failure, which folders were made, and that no stray
 * file remains. Table-driven extraction tests give each case its own destination, so files of one
 * case cannot appear in another's listing.
 */
#include "util/zip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>

#include "support/samples.hpp"
#include "support/zip_builder.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::ZipEntrySpec;

constexpr std::uint64_t kAnySize = std::numeric_limits<std::uint64_t>::max();
using testing::ZipMethod;

// Every file and folder below `root`, relative to it with "/" separators, sorted.
std::vector<std::string> tree(const fs::path& root) {
  // `recursive_directory_iterator` throws if `root` does not exist, so an expected empty list also
  // states that the destination folder was created.
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    names.push_back(entry.path().lexically_relative(root).generic_string() + (entry.is_directory() ? "/" : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Gives the same letters for the same size, so extracted bytes can be compared with a second call.
// Index 0 yields 'a', index 1 yields 'p' (7919 % 26 is 15). Without the `i / 13` term the text
// would repeat after 26 letters; with it, after 338.
std::string pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7919 + i / 13) % 26);
  return text;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own `dir_` and the
// fixed file names cannot clash between tests.
class ZipTest : public ::testing::Test {
 protected:
  fs::path archive(const std::vector<ZipEntrySpec>& entries, const std::string& name = "archive.jar") {
    const auto path = dir_.path() / name;
    testing::write_zip(path, entries);
    return path;
  }
  // Only forms the path and creates nothing, which lets tests check the folders an extraction
  // makes.
  fs::path out(const std::string& name = "out") const { return dir_.path() / name; }

  testing::TempDir dir_;
};

TEST_F(ZipTest, EverySupportedMethodExtractsAndReads) {
  const std::string big = pattern(300'000);  // several copy pieces
  const ZipMethod methods[] = {ZipMethod::Stored, ZipMethod::Deflate, ZipMethod::Bzip2,
                               ZipMethod::Lzma,   ZipMethod::Xz,      ZipMethod::Zstd};
  for (const auto method : methods) {
    const std::string label = std::to_string(static_cast<int>(method));
    const auto path = archive({{"META-INF/", ""},
                               {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n", method},
                               {"lwjgl.dll", big, method},
                               {"empty.txt", "", method}},
                              "m" + label + ".jar");
    const auto destination = out("m" + label);
    const auto extracted = extract_zip_to_dir(path, destination);
    ASSERT_TRUE(extracted) << label << ": " << extracted.error().debug();
    EXPECT_EQ(tree(destination), (std::vector<std::string>{"META-INF/", "META-INF/MANIFEST.MF", "empty.txt", "lwjgl.dll"}))
        << label;
    EXPECT_EQ(testing::read_file(destination / "lwjgl.dll"), big) << label;
    EXPECT_EQ(testing::read_file(destination / "empty.txt"), "") << label;

    const auto manifest = read_zip_entry(path, "META-INF/MANIFEST.MF", kAnySize);
    ASSERT_TRUE(manifest) << label << ": " << manifest.error().debug();
    EXPECT_EQ(*manifest, "Manifest-Version: 1.0\n");
  }
}

TEST_F(ZipTest, Deflate64IsAnArchiveError) {
  const auto path = archive({{"a.bin", "data", ZipMethod::Deflate64}});
  const auto read = read_zip_entry(path, "a.bin", kAnySize);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), TarnwickError::Kind::Zip);
  EXPECT_EQ(read.error().display(), "Unsupported ZIP compression method (9: deflation-64-bit)");

  const auto extracted = extract_zip_to_dir(path, out());
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().kind(), TarnwickError::Kind::Zip);
  // The destination was made before the entry was refused, and no partial a.bin stays in it.
  EXPECT_EQ(tree(out()), std::vector<std::string>{});
}

// Neither entry has a folder entry before it, and the destination "a/b" lacks its parent too, so
// extraction has to create each level itself.
TEST_F(ZipTest, FileEntriesWithoutFolderEntriesGetTheirFolders) {
  const auto path = archive({{"META-INF/MANIFEST.MF", "m"}, {"org/lwjgl/windows/x64/lwjgl.dll", "dll"}});
  ASSERT_TRUE(extract_zip_to_dir(path, out("a/b")));
  EXPECT_EQ(tree(out("a/b")), (std::vector<std::string>{"META-INF/", "META-INF/MANIFEST.MF", "org/", "org/lwjgl/",
                                                        "org/lwjgl/windows/", "org/lwjgl/windows/x64/",
                                                        "org/lwjgl/windows/x64/lwjgl.dll"}));
}

// Names are cut down to their plain parts instead of being refused: drive prefixes, leading
// slashes and ".." parts drop out, and a backslash separates like a slash. The ".." is dropped,
// not resolved against the part before it: "a\..\..\evil4.dll" becomes a/evil4.dll, and
// "C:\Windows\evil7.dll" becomes Windows/evil7.dll.
TEST_F(ZipTest, EntryNamesNeverLeaveTheDestination) {
  const auto path = archive({
      {"../evil1.dll", "1"},
      {"C:/evil2.dll", "2"},
      {"/evil3.dll", "3"},
      {"a\\..\\..\\evil4.dll", "4"},
      {"..\\..\\evil5.dll", "5"},
      {"./../x/../../evil6.dll", "6"},
      {"C:\\Windows\\evil7.dll", "7"},
      {"../../up/", ""},
  });
  // The listing starts one level above the destination, so a file that climbed out by one step
  // would show up beside "dest/".
  const auto root = out("root");
  ASSERT_TRUE(extract_zip_to_dir(path, root / "dest"));
  EXPECT_EQ(tree(root), (std::vector<std::string>{"dest/", "dest/Windows/", "dest/Windows/evil7.dll", "dest/a/",
                                                  "dest/a/evil4.dll", "dest/evil1.dll", "dest/evil2.dll",
                                                  "dest/evil3.dll", "dest/evil5.dll", "dest/up/",
                                                  "dest/x/", "dest/x/evil6.dll"}))
      << "./../x/../../evil6.dll keeps x/evil6.dll";
}

// The folder prefix comes off and the rest is cut down in the same way: "maven/../../evil.dll"
// lands as evil.dll and "maven/net/../../../x.jar" as net/x.jar. Had the ".." parts been resolved,
// both would end outside the destination.
TEST_F(ZipTest, FolderExtractionNeverLeavesTheDestination) {
  const auto path = archive({{"maven/../../evil.dll", "e"}, {"maven/net/../../../x.jar", "x"}});
  const auto root = out("root");
  ASSERT_TRUE(extract_zip_dir(path, "maven", root / "dest"));
  EXPECT_EQ(tree(root), (std::vector<std::string>{"dest/", "dest/evil.dll", "dest/net/", "dest/net/x.jar"}));
}

// No case folding takes part in the lookup, so a lower-case manifest is not found under its
// upper-case name. The lone byte 0x82 matches although that entry does not declare its name as
// UTF-8.
TEST_F(ZipTest, NamesAreComparedAsRawBytes) {
  const auto path = archive({{"meta-inf/manifest.mf", "lower"},
                             {"caf\xc3\xa9.txt", "utf8"},
                             {"raw\x82.txt", "raw", ZipMethod::Stored, /*utf8_flag=*/false}});
  const auto lower = read_zip_entry(path, "META-INF/MANIFEST.MF", kAnySize);
  ASSERT_FALSE(lower);
  EXPECT_EQ(lower.error().kind(), TarnwickError::Kind::NotFound);
  EXPECT_EQ(lower.error().display(), "File 'META-INF/MANIFEST.MF' in the ZIP archive not found");

  EXPECT_EQ(read_zip_entry(path, "caf\xc3\xa9.txt", kAnySize).value_or("?"), "utf8");
  EXPECT_EQ(read_zip_entry(path, "raw\x82.txt", kAnySize).value_or("?"), "raw");
}

TEST_F(ZipTest, ReadEntryRequiresUtf8Content) {
  const auto path = archive({{"bin", std::string("\xff\xfe", 2)}});
  const auto read = read_zip_entry(path, "bin", kAnySize);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), TarnwickError::Kind::IO);
  EXPECT_EQ(read.error().display(), "stream did not contain valid UTF-8");
}

TEST_F(ZipTest, DamagedEntryIsAnIoErrorAndLeavesNoFile) {
  const auto path = archive({{"good.txt", "good", ZipMethod::Deflate}, {"bad.txt", pattern(1000), ZipMethod::Deflate,
                                                                        true, /*corrupt_crc=*/true}});
  // A failure does not undo earlier entries: good.txt stays. The checksum of bad.txt can be judged
  // only after its last byte, so its data must not remain under the final name when the check
  // fails.
  const auto extracted = extract_zip_to_dir(path, out());
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().kind(), TarnwickError::Kind::IO);
  EXPECT_TRUE(extracted.error().display().starts_with("ZIP bad CRC")) << extracted.error().display();
  EXPECT_EQ(tree(out()), std::vector<std::string>{"good.txt"});

  // The folder exists by now from the extraction above; `ofstream` would not create it. The
  // unnamed stream closes at the end of the statement, so "previous" is written before the next
  // extraction runs.
  std::ofstream(out("target.txt")) << "previous";
  ASSERT_FALSE(extract_zip_file(path, "bad.txt", out("target.txt")));
  // An existing target keeps its content when the replacement fails, so the new data cannot be
  // written straight over it.
  EXPECT_EQ(testing::read_file(out("target.txt")), "previous");
}

// Success when `error` is empty, else the Zip error of that text.
void expect_zip_outcome(const Result<>& result, const std::string& error) {
  // A failing `ASSERT` here returns from this helper alone, not from the calling test, so the
  // caller still compares the files written.
  if (error.empty()) {
    ASSERT_TRUE(result) << result.error().debug();
  } else {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), TarnwickError::Kind::Zip);
    EXPECT_EQ(result.error().display(), error);
  }
}

// A small archive that unpacks large: the limits stop it before anything beyond them is written.
TEST_F(ZipTest, ExtractionStopsAtItsLimits) {
  const std::string zeros(200'000, '\0');
  const auto path = archive({{"first.so", "0123456789"}, {"dir/", ""}, {"bomb.so", zeros, ZipMethod::Deflate}});
  // The byte limit counts unpacked bytes: 10 of first.so and 200,000 of bomb.so make 200,010. The
  // folder adds no bytes but does count as an entry.
  const std::uint64_t total = 10 + zeros.size();
  const std::string name = path.string();
  // Both limits are inclusive: 200,010 bytes and 3 entries pass, 200,009 bytes or 2 entries do
  // not. With 5 bytes the first file already fails, so nothing is written; with 2 entries,
  // first.so and dir/ use up the allowance before bomb.so is reached.
  const struct {
    const char* name;
    ExtractLimits limits;
    std::string error;  // empty: it succeeds
    std::vector<std::string> written;
  } cases[] = {
      {"exactly at both limits", {total, 3}, "", {"bomb.so", "dir/", "first.so"}},
      {"one byte short", {total - 1, 3}, "Archive " + name + " unpacks to more than " + std::to_string(total - 1) + " bytes",
       {"dir/", "first.so"}},
      {"short before the first entry's end", {5, 3}, "Archive " + name + " unpacks to more than 5 bytes", {}},
      {"one entry short", {total, 2}, "Archive " + name + " holds more than 2 entries", {"dir/", "first.so"}},
      {"no entries allowed", {total, 0}, "Archive " + name + " holds more than 0 entries", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path destination = out(c.name);
    expect_zip_outcome(extract_zip_to_dir(path, destination, c.limits), c.error);
    // No temporary file of the entry that passed a limit stays.
    EXPECT_EQ(tree(destination), c.written);
  }
}

// An entry read whole is refused once past its size, whether its header states that size or
// understates it; nothing past the size is held.
TEST_F(ZipTest, AnEntryReadIntoMemoryStopsAtItsSize) {
  const std::string spaces(5 << 20, ' ');  // a few KiB deflated
  const auto path = archive({{"small.txt", "0123456789"},
                             {"stated.txt", spaces, ZipMethod::Deflate},
                             {"understated.txt", spaces, ZipMethod::Deflate, true, false, /*declared_size=*/100}});
  const auto too_large = [&](const std::string& name, std::uint64_t size) {
    return "Entry '" + name + "' of archive " + path.string() + " is larger than " + std::to_string(size) + " bytes";
  };
  // A limit equal to the size is accepted: small.txt holds 10 bytes and reads with 10, not with 9.
  // The header of understated.txt claims 100 bytes, which is below the limit, so its refusal can
  // come only from counting the bytes as they are unpacked.
  const struct {
    std::string name;
    std::uint64_t max_size;
    std::string error;  // empty: it reads
  } cases[] = {
      {"small.txt", 10, ""},
      {"small.txt", 9, too_large("small.txt", 9)},
      {"stated.txt", 4 << 20, too_large("stated.txt", 4 << 20)},
      {"understated.txt", 4 << 20, too_large("understated.txt", 4 << 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " within " + std::to_string(c.max_size));
    const auto read = read_zip_entry(path, c.name, c.max_size);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error().debug();
      EXPECT_EQ(*read, "0123456789");
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind(), TarnwickError::Kind::Zip);
      EXPECT_EQ(read.error().display(), c.error);
    }
  }
}

// The extractions of single files and folders keep the same limits as a whole archive's, by
// default those of every archive the engine unpacks.
TEST_F(ZipTest, FileAndFolderExtractionsStopAtTheirLimits) {
  const std::string spaces(5 << 20, ' ');
  const auto path = archive({{"install_profile.json", spaces, ZipMethod::Deflate},
                             {"maven/", ""},
                             {"maven/a.jar", "aaaa"},
                             {"maven/b.jar", "bbbb"}});
  std::vector<ZipEntrySpec> many;
  // `i` runs up to and including the default maximum, which makes one entry more than it allows.
  for (std::uint64_t i = 0; i <= kArchiveLimits.max_entries; ++i) many.push_back({"x/" + std::to_string(i), ""});
  const auto crowded = archive(many, "crowded.jar");
  const auto bytes = [](const fs::path& archive, std::uint64_t limit) {
    return "Archive " + archive.string() + " unpacks to more than " + std::to_string(limit) + " bytes";
  };
  const auto entries = [](const fs::path& archive, std::uint64_t limit) {
    return "Archive " + archive.string() + " holds more than " + std::to_string(limit) + " entries";
  };
  // Switches off the limit that a case is not about.
  const std::uint64_t any = std::numeric_limits<std::uint64_t>::max();
  // The byte limit counts only what is extracted: with 7 bytes the folder case passes over the 5
  // MiB profile, writes a.jar (4) and stops at b.jar (8). The entry limit counts entries looked
  // at, matching or not: maven/b.jar is the fourth, so 3 is too few. In crowded.jar no entry lies
  // under "maven", yet the limit is reported and not a missing folder.
  const struct {
    const char* name;
    std::function<Result<>(const fs::path& destination)> extract;
    std::string error;  // empty: it succeeds
    std::vector<std::string> written;
  } cases[] = {
      {"a file within both limits",
       [&](const fs::path& d) { return extract_zip_file(path, "maven/b.jar", d / "b.jar", {4, 4}); }, "", {"b.jar"}},
      {"a file past the bytes",
       [&](const fs::path& d) { return extract_zip_file(path, "install_profile.json", d / "p.json", {4 << 20, any}); },
       bytes(path, 4 << 20), {}},
      {"a file past the entries looked at",
       [&](const fs::path& d) { return extract_zip_file(path, "maven/b.jar", d / "b.jar", {any, 3}); },
       entries(path, 3), {}},
      {"a folder past the bytes",
       [&](const fs::path& d) { return extract_zip_dir(path, "maven", d, {7, any}); }, bytes(path, 7), {"a.jar"}},
      {"a folder past the entries looked at",
       [&](const fs::path& d) { return extract_zip_dir(path, "maven", d, {any, 3}); }, entries(path, 3), {"a.jar"}},
      {"a folder within the default limits",
       [&](const fs::path& d) { return extract_zip_dir(path, "maven", d); }, "", {"a.jar", "b.jar"}},
      {"a folder past the default entries",
       [&](const fs::path& d) { return extract_zip_dir(crowded, "maven", d); },
       entries(crowded, kArchiveLimits.max_entries), {}},
      {"a file past the default entries",
       [&](const fs::path& d) { return extract_zip_file(crowded, "x/10000", d / "x"); },
       entries(crowded, kArchiveLimits.max_entries), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path destination = out(c.name);
    // `tree()` needs an existing root even when a refused extraction wrote nothing.
    fs::create_directories(destination);
    expect_zip_outcome(c.extract(destination), c.error);
    EXPECT_EQ(tree(destination), c.written);
  }
}

TEST_F(ZipTest, UnopenableArchives) {
  const auto missing = extract_zip_to_dir(out("missing.jar"), out());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), TarnwickError::Kind::IO);
  EXPECT_EQ(missing.error().display(), "No such file or directory");

  std::ofstream(out("text.jar")) << "<html>not found</html>";
  std::ofstream(out("empty.jar")).close();
  for (const auto* name : {"text.jar", "empty.jar"}) {
    const auto read = read_zip_entry(out(name), "x", kAnySize);
    ASSERT_FALSE(read) << name;
    EXPECT_EQ(read.error().kind(), TarnwickError::Kind::Zip) << name;
  }
}

TEST_F(ZipTest, ExtractFile) {
  const auto path = archive({{"data/client.lzma", "lzma bytes"}, {"install_profile.json", "{}"}});
  const auto target = out("deep/er/client.lzma");
  ASSERT_TRUE(extract_zip_file(path, "data/client.lzma", target));
  EXPECT_EQ(testing::read_file(target), "lzma bytes");

  // The old content is 30 bytes and the new 10, so writing over it without truncation would leave
  // a visible tail.
  std::ofstream(target) << "a much longer previous content";
  ASSERT_TRUE(extract_zip_file(path, "data/client.lzma", target));
  EXPECT_EQ(testing::read_file(target), "lzma bytes");
  EXPECT_EQ(tree(out("deep")), (std::vector<std::string>{"er/", "er/client.lzma"}));

  const auto missing = extract_zip_file(path, "data/server.lzma", out("made/for/server.lzma"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "File 'data/server.lzma' in the ZIP archive not found");
  // The parent folders are made even though the entry turns out to be missing, but no empty file
  // appears.
  EXPECT_TRUE(fs::is_directory(out("made/for")));
  EXPECT_FALSE(fs::exists(out("made/for/server.lzma")));
}

TEST_F(ZipTest, ExtractFolder) {
  const auto path = archive({{"maven/", ""}, {"maven/net/x/1/x-1.jar", "jar"}, {"data/y.lzma", "y"}});
  // Leading slashes in the folder name are ignored. The name's length gives each run its own
  // destination: libs5, libs6 and libs7.
  for (const auto* folder : {"maven", "/maven", "//maven"}) {
    const auto destination = out(std::string("libs") + std::to_string(std::char_traits<char>::length(folder)));
    ASSERT_TRUE(extract_zip_dir(path, folder, destination)) << folder;
    EXPECT_EQ(tree(destination), (std::vector<std::string>{"net/", "net/x/", "net/x/1/", "net/x/1/x-1.jar"})) << folder;
  }

  const auto absent = extract_zip_dir(path, "/nothing", out("absent"));
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind(), TarnwickError::Kind::NotFound);
  EXPECT_EQ(absent.error().display(), "Directory '/nothing' in the ZIP archive not found");
  EXPECT_TRUE(fs::is_directory(out("absent")));

  // A folder name ending in "/" matches only the folder entry of exactly that name.
  const auto without_entry = extract_zip_dir(path, "data/", out("data1"));
  ASSERT_FALSE(without_entry);
  EXPECT_EQ(without_entry.error().display(), "Directory 'data/' in the ZIP archive not found");
  const auto with_entry = archive({{"data/", ""}, {"data/y.lzma", "y"}}, "with_entry.jar");
  ASSERT_TRUE(extract_zip_dir(with_entry, "data/", out("data2")));
  // Success here means that the folder entry was found; data/y.lzma is not extracted because its
  // name is not exactly "data/".
  EXPECT_EQ(tree(out("data2")), std::vector<std::string>{});

  // A prefix of a name is no folder.
  EXPECT_FALSE(extract_zip_dir(path, "mav", out("mav")));
}

// The file entry "maven" matches the folder name with nothing left after it, so its target is the
// destination folder itself, which a file cannot replace. The folder was created before that and
// stays.
TEST_F(ZipTest, FileNamedLikeTheFolderFailsOnTheDestinationItself) {
  const auto path = archive({{"maven", "a file"}});
  const auto extracted = extract_zip_dir(path, "maven", out("libs"));
  ASSERT_FALSE(extracted);
  EXPECT_EQ(extracted.error().kind(), TarnwickError::Kind::IO);
  EXPECT_TRUE(fs::is_directory(out("libs")));
  EXPECT_EQ(tree(dir_.path()), (std::vector<std::string>{"archive.jar", "libs/"}));
}

}  // namespace
}  // namespace tarnwick
