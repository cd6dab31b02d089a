/*
 * Tests how the download address of a Java runtime is picked from an index of platforms,
 * components and builds. The lookup goes through these three levels in turn, and each has its own
 * error when nothing is found there.
 */
#include "minecraft/java_runtime_selection.hpp"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Only the address matters to these tests; the hash and size are filler.
Gamecore build(std::string url) { return Gamecore{{}, FileMap{"sha1", 1, std::move(url)}, {}}; }

TEST(JavaRuntimeSelectionTest, PicksTheFirstBuildOfThePlatformsComponent) {
  const JavaRuntimeIndex index{
      {"windows-x64", {{"java-runtime-gamma", {build("https://w/gamma-1"), build("https://w/gamma-2")}},
                       {"jre-legacy", {build("https://w/legacy")}},
                       {"minecraft-java-exe", {}}}},
      {"windows-arm64", {{"java-runtime-gamma", {build("https://arm/gamma")}}}},
      {"linux", {{"java-runtime-gamma", {build("https://l/gamma")}}}},
      {"mac-os", {}},
  };
  struct Case {
    const Platform* platform;
    std::string component;
    std::string result;  // the address, or the error's display text
  };
  // Component names must match in case. The last case names a component that exists but has no
  // builds, which is a different error from an unknown one.
  const Case cases[] = {
      {&Platform::windows(), "java-runtime-gamma", "https://w/gamma-1"},
      {&Platform::windows(), "jre-legacy", "https://w/legacy"},
      {&Platform::linux(), "java-runtime-gamma", "https://l/gamma"},
      {&Platform::windows(), "", "Unknown Java version"},
      {&Platform::windows(), "Java-Runtime-Gamma", "Unknown Java version"},
      {&Platform::linux(), "jre-legacy", "Unknown Java version"},
      {&Platform::windows(), "minecraft-java-exe", "Java gamecore not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform->os_name) + " " + c.component);
    auto url = select_java_component(index, c.component, *c.platform);
    EXPECT_EQ(url ? *url : url.error().display(), c.result);
  }

  // An arm64 entry does not stand in for the x64 one that Platform::windows() looks up.
  const JavaRuntimeIndex arm_only{{"windows-arm64", {{"jre-legacy", {build("https://arm")}}}}};
  auto missing = select_java_component(arm_only, "jre-legacy", Platform::windows());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), TarnwickError::Kind::NotFound);
  EXPECT_EQ(missing.error().display(), "Java map by operating system not found");
  // Here the platform is present but has no components, so the error comes from the second level.
  const JavaRuntimeIndex empty_platform{{"linux", {}}};
  EXPECT_EQ(select_java_component(empty_platform, "jre-legacy", Platform::linux()).error().display(),
            "Unknown Java version");
}

}  // namespace
}  // namespace tarnwick
