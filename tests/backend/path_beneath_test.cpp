/*
 * Checks opening files and making folders relative to a descriptor of a root folder, where links
 * may be followed only as long as they stay below it. Layout builds the root with its links and a
 * neighbouring folder that must remain untouched. Every case runs once for each way of resolving a
 * path, and both must give the same result, down to the errno value.
 */
#include "helpers/path_beneath.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/profile_files.hpp"
#include "support/samples.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using tarnwick::testing::TempDir;
using testing::Files;
using testing::read_files;
using testing::write_files;

constexpr BeneathResolution kResolutions[] = {BeneathResolution::Best, BeneathResolution::Walk};

const char* name_of(BeneathResolution resolution) {
  return resolution == BeneathResolution::Best ? "best" : "walk";
}

// A folder with links that stay in it and links that leave it, beside a folder outside it.
struct Layout {
  // dir must come first, since root and outside are initialized from its path.
  TempDir dir;
  fs::path root = dir.path() / "root";
  fs::path outside = dir.path() / "outside";
  tarnwick::UniqueFd root_fd;

  Layout() {
    write_files(root, {{"sub/file.txt", "F"}, {"sub/deeper/d.txt", "D"}});
    write_files(outside, {{"o.txt", "O"}, {"dir/f", "old"}});
    // A relative target counts from the folder that holds the link. The text "../.." therefore
    // leads from sub/deeper to the root itself, which is allowed, but from sub to the root's
    // parent, which is outside.
    const std::pair<const char*, fs::path> links[] = {
        {"inside", "sub"},
        {"sub/back", "../sub"},
        {"sub/deeper/up", "../.."},  // the folder itself
        {"file_link", "sub/file.txt"},
        {"out_rel", "../outside"},
        {"out_abs", outside},
        {"abs_in", root / "sub"},  // absolute, even where it points inside
        {"sub/climb", "../.."},
        {"out_file", "../outside/o.txt"},
        {"loop_a", "loop_b"},
        {"loop_b", "loop_a"},
        {"dangling", "missing"},
    };
    // The files are written before this because sub and sub/deeper must exist to hold links. The
    // targets need not exist, which makes the loop and the dangling link possible.
    for (const auto& [name, target] : links) fs::create_symlink(target, root / name);
    // O_PATH gives a descriptor that serves as a starting point for lookups but cannot be read
    // from.
    root_fd = tarnwick::UniqueFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
};

std::string read_all(int fd) {
  std::string text;
  char buffer[64];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

TEST(PathBeneath, OpensOnlyWhatStaysBelowTheFolder) {
  // One layout serves all cases, since opening for reading changes nothing.
  const Layout layout;
  ASSERT_TRUE(layout.root_fd);
  struct Case {
    std::string_view path;
    int error;  // 0: opened, with `content`
    std::string_view content = {};
  };
  // Leaving the root gives EXDEV, and so does an absolute link that points back inside, as abs_in
  // does. Going up is fine while it stays within: sub/deeper/up/sub/file.txt climbs to the root
  // and comes down again. loop_a and loop_b lead to each other without end, hence ELOOP.
  const Case cases[] = {
      {"sub/file.txt", 0, "F"},
      {"./sub//file.txt", 0, "F"},
      {"inside/file.txt", 0, "F"},
      {"sub/back/back/file.txt", 0, "F"},
      {"sub/deeper/up/sub/file.txt", 0, "F"},
      {"file_link", 0, "F"},
      {"out_rel/o.txt", EXDEV},
      {"out_abs/o.txt", EXDEV},
      {"abs_in/file.txt", EXDEV},
      {"sub/climb/outside/o.txt", EXDEV},
      {"out_file", EXDEV},
      {"loop_a/x", ELOOP},
      {"dangling/x", ENOENT},
      {"missing/x", ENOENT},
      {"sub/file.txt/x", ENOTDIR},
  };
  for (const BeneathResolution resolution : kResolutions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name_of(resolution)) + " " + std::string(c.path));
      auto fd = open_beneath(layout.root_fd.get(), c.path, O_RDONLY, resolution);
      if (c.error == 0) {
        ASSERT_TRUE(fd) << std::strerror(fd.error());
        EXPECT_EQ(read_all(fd->get()), c.content);
      } else {
        ASSERT_FALSE(fd);
        EXPECT_EQ(fd.error(), c.error) << std::strerror(fd.error());
      }
    }
  }
}

TEST(PathBeneath, TellsWhereAFolderIsAndMakesItOnlyInside) {
  struct Case {
    std::string_view folder;
    FolderReach reach;
    std::string_view made_at = {};  // below the folder, where it is once made
  };
  // The empty path is the root itself. Parts that do not exist yet do not change the verdict:
  // sub/back/new is Inside and is made at sub/new, because back leads to sub. A loop or a file in
  // the middle of the path gives Unknown, as the place cannot be determined.
  const Case cases[] = {
      {"", FolderReach::Inside, "."},
      {"sub", FolderReach::Inside, "sub"},
      {"sub/new/newer", FolderReach::Inside, "sub/new/newer"},
      {"inside/new", FolderReach::Inside, "sub/new"},
      {"sub/back/new", FolderReach::Inside, "sub/new"},
      {"sub/deeper/up/new", FolderReach::Inside, "new"},
      {"out_rel", FolderReach::LeadsOut},
      {"out_rel/new", FolderReach::LeadsOut},
      {"out_rel/dir/new", FolderReach::LeadsOut},
      {"out_abs/new", FolderReach::LeadsOut},
      {"abs_in/new", FolderReach::LeadsOut},
      {"sub/climb/outside/new", FolderReach::LeadsOut},
      {"loop_a/new", FolderReach::Unknown},
      {"sub/file.txt/new", FolderReach::Unknown},
  };
  for (const BeneathResolution resolution : kResolutions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name_of(resolution)) + " " + std::string(c.folder));
      // Built anew for each case, because folders made by one would already exist for the next.
      const Layout layout;
      const Files outside = read_files(layout.outside);
      // Asked before anything is made, so it has to judge folders that do not exist yet. The
      // making call below must return the same verdict.
      EXPECT_EQ(folder_reach(layout.root_fd.get(), c.folder, resolution), c.reach);
      EXPECT_EQ(make_folders_beneath(layout.root_fd.get(), c.folder, resolution), c.reach);
      if (!c.made_at.empty()) {
        // symlink_status does not follow a link in the last component, so a real folder must stand
        // there.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(layout.root / c.made_at)));
      }
      EXPECT_EQ(read_files(layout.outside), outside);
      // read_files reports files only, so a new empty folder outside would escape the comparison
      // above. Counting the entries catches it.
      std::size_t outside_entries = 0;
      for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(layout.outside))
        ++outside_entries;
      EXPECT_EQ(outside_entries, 3u);  // o.txt, dir, dir/f
    }
  }
}

}  // namespace
}  // namespace vv
