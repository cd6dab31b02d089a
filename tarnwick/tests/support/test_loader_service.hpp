#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "minecraft/config.hpp"
#include "minecraft/loader/profile.hpp"
#include "support/samples.hpp"
#include "support/test_mirror.hpp"
#include "support/test_server.hpp"

namespace tarnwick::testing {

// A Fabric or Quilt metadata service on a loopback server, below "/<type>/" ("/fabric/v2/...",
// "/quilt/v3/..."), with the loader libraries its profiles name below "/<type>-maven/".
//
//   TestLoaderService fabric(server, "fabric");
//   auto published = fabric.publish("1.20.1", "0.16.9");
//   fabric.add_to(config.endpoints);
class TestLoaderService {
 public:
  // `type` is "fabric" or "quilt".
  TestLoaderService(TestServer& server, std::string type);

  // The service's base address, and that address set in `endpoints`.
  std::string base() const;
  void add_to(Endpoints& endpoints) const;

  struct Published {
    CustomMeta profile;
    ExpectedFiles files;  // what the profile's libraries put into the data folder
  };

  // Lists both versions and serves their profile: `profile_main_class` (the loader's own by
  // default), one JVM and one game argument, and three libraries (small jars): the loader, a
  // library of its own and "org.lwjgl:lwjgl:3.4.0", which replaces the game's LWJGL. The libraries
  // carry their SHA-1 and size.
  Published publish(const std::string& game_version, const std::string& loader_version,
                    std::string profile_main_class = {});

  // The loader's own main class.
  std::string main_class() const;

  // The requests made to the service so far (libraries not counted).
  std::size_t request_count() const;

 private:
  void serve_lists();

  TestServer& server_;
  std::string type_;
  TempDir scratch_;
  std::vector<std::string> loader_versions_;
  std::vector<std::string> game_versions_;
};

}  // namespace tarnwick::testing
