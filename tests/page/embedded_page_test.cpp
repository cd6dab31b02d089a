// The page that the program embeds (voviverevu_page) against the page's build in dist/: every
// file with its exact bytes, and every script that the page fetches, the ones it fetches when
// first needed included, served as a script of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lib/assets/asset_lookup.hpp"
#include "lib/assets/asset_table.hpp"
#include "lib/assets/serve_asset.hpp"

namespace vv {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page's files as its build left them: key ("/assets/x.js") to bytes.
std::map<std::string, std::string> built_files() {
  std::map<std::string, std::string> files;
  const std::filesystem::path dir = VOVIVEREVU_PAGE_DIR;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files["/" + entry.path().lexically_relative(dir).generic_string()] = read_file(entry.path());
  }
  return files;
}

TEST(EmbeddedPageTest, TheTableHoldsExactlyTheBuiltFiles) {
  const auto files = built_files();
  ASSERT_TRUE(files.contains("/index.html"));
  std::set<std::string> keys;
  for (const AssetEntry& entry : embedded_assets()) keys.insert(std::string(entry.key));
  std::set<std::string> built;
  for (const auto& [key, bytes] : files) built.insert(key);
  EXPECT_EQ(keys, built);
  for (const auto& [key, bytes] : files) {
    const auto decoded = lookup_asset(embedded_assets(), key);
    ASSERT_TRUE(decoded) << key;
    EXPECT_TRUE(*decoded == bytes) << key << " differs (" << decoded->size() << " bytes embedded, "
                                   << bytes.size() << " built)";
  }
}

// The scripts named by `text`: "/assets/NAME.js" in the page's HTML, "./NAME.js" (next to
// itself) in a script, whether imported at once or when first needed.
std::vector<std::string> scripts_named(const std::string& text) {
  static const std::regex kNamed(R"re(["'](?:/assets/|\./)([\w.-]+\.js)["'])re");
  std::vector<std::string> names;
  for (std::sregex_iterator at(text.begin(), text.end(), kNamed), end; at != end; ++at)
    names.push_back("/assets/" + (*at)[1].str());
  return names;
}

TEST(EmbeddedPageTest, EveryScriptThePageLoadsIsServedAsAScript) {
  std::set<std::string> reached;
  std::vector<std::string> pending = scripts_named(lookup_asset(embedded_assets(), "/index.html").value_or(""));
  ASSERT_FALSE(pending.empty()) << "the page names no script";
  while (!pending.empty()) {
    const std::string path = pending.back();
    pending.pop_back();
    if (!reached.insert(path).second) continue;
    const auto served = serve_asset(embedded_assets(), path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->key, path) << "no file of its own: the page came instead";
    EXPECT_EQ(served->media_type, "text/javascript") << path;
    for (std::string& named : scripts_named(served->bytes)) pending.push_back(std::move(named));
  }
  // The page is split: the entry fetches the others, and every script of the build is reached.
  std::set<std::string> built_scripts;
  for (const auto& [key, bytes] : built_files()) {
    if (key.ends_with(".js")) built_scripts.insert(key);
  }
  EXPECT_GT(reached.size(), 1u);
  EXPECT_EQ(reached, built_scripts);
}

}  // namespace
}  // namespace vv
