/*
 * Checks how Maven coordinates are split and joined into repository paths, and which ones are
 * refused.
 */
#include "minecraft/maven.hpp"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(MavenPathTest, CoordinatesGiveRepositoryPaths) {
  struct Case {
    std::string coordinate;
    std::string path;
  };
  // Dots become slashes in the group alone, so asm-9.7 stays whole. The extension is read from the
  // classifier if there is one, otherwise from the version: in g:a:1.0@zip:natives the zip is
  // dropped and jar is used. Text after a second @ and a fifth part are ignored. Empty parts count
  // as parts, so "::" is accepted.
  const Case cases[] = {
      {"net.fabricmc:fabric-loader:0.16.10", "net/fabricmc/fabric-loader/0.16.10/fabric-loader-0.16.10.jar"},
      {"de.oceanlabs.mcp:mcp_config:1.21.1@zip", "de/oceanlabs/mcp/mcp_config/1.21.1/mcp_config-1.21.1.zip"},
      {"net.minecraft:client:1.21.1:mappings@txt", "net/minecraft/client/1.21.1/client-1.21.1-mappings.txt"},
      {"g:a:1.0@zip:natives", "g/a/1.0/a-1.0-natives.jar"},
      {"g:a:1.0:c:extra", "g/a/1.0/a-1.0-c.jar"},
      {"g:a:1.0@", "g/a/1.0/a-1.0."},
      {"g:a:1.0@zip@tar", "g/a/1.0/a-1.0.zip"},
      {"g:a:1.0:c@zip@tar", "g/a/1.0/a-1.0-c.zip"},
      {"g::1.0", "g//1.0/-1.0.jar"},
      {"::", "///-.jar"},
      {"org.ow2.asm:asm-9.7:9.7", "org/ow2/asm/asm-9.7/9.7/asm-9.7-9.7.jar"},
  };
  for (const auto& c : cases) {
    const auto path = maven_path_of(c.coordinate);
    ASSERT_TRUE(path) << c.coordinate << ": " << path.error().debug();
    EXPECT_EQ(*path, c.path) << c.coordinate;
  }
}

TEST(MavenPathTest, FewerThanThreePartsFailWithTheWholeCoordinate) {
  struct Case {
    std::string coordinate;
    std::string display;
  };
  // The error repeats the whole input, even when it is empty.
  const Case cases[] = {
      {"a:b", "Could not parse: Invalid artifact format: a:b"},
      {"", "Could not parse: Invalid artifact format: "},
      {"net.fabricmc", "Could not parse: Invalid artifact format: net.fabricmc"},
  };
  for (const auto& c : cases) {
    const auto path = maven_path_of(c.coordinate);
    // Fatal, because reading the error of a successful result is not valid.
    ASSERT_FALSE(path) << c.coordinate;
    EXPECT_EQ(path.error().kind(), TarnwickError::Kind::Parse);
    EXPECT_EQ(path.error().display(), c.display);
  }
}

}  // namespace
}  // namespace tarnwick
