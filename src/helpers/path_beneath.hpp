#pragma once

#include <expected>
#include <string_view>

#include "util/unique_fd.hpp"

namespace vv {

// Paths resolved below a folder without ever leaving it: every component, the targets of
// symbolic links included, must be the folder or lie below it. An absolute link, or a ".." that
// climbs above the folder (in a link's target), leaves it, wherever it would end up.

// How the resolution is made: by the system (openat2 with RESOLVE_BENEATH) where the kernel has
// it, else by a walk of one component at a time that opens nothing without O_NOFOLLOW and checks
// each link's target before going on. `Walk` takes the walk in any case.
enum class BeneathResolution { Best, Walk };

// Opens `relative` ("/" between components, not beginning with "/", no NUL) below the folder
// open at `root` with the open(2) `flags` (O_CLOEXEC added; neither O_CREAT nor O_NOFOLLOW), a
// link in the last component followed like the others. The empty text is the folder itself. The
// errno code when it fails: EXDEV when the resolution would leave the folder, ELOOP after 40
// links.
std::expected<tarnwick::UniqueFd, int> open_beneath(
    int root, std::string_view relative, int flags,
    BeneathResolution resolution = BeneathResolution::Best);

// Where a folder below another one is.
enum class FolderReach {
  Inside,    // it resolves below the folder, or its missing part would be made there
  LeadsOut,  // a link on its way leaves the folder
  Unknown,   // something else is in the way (a file, a loop of links, no access)
};

// Where the folder `relative` below the folder open at `root` is, as it stands.
FolderReach folder_reach(int root, std::string_view relative,
                         BeneathResolution resolution = BeneathResolution::Best);

// Makes the folder `relative` below the folder open at `root` with its missing ancestors, each
// made in its parent as resolved below `root`: Inside once it is there, LeadsOut when a link on its
// way leaves the folder (nothing is made past it), Unknown when it cannot be made.
FolderReach make_folders_beneath(int root, std::string_view relative,
                                 BeneathResolution resolution = BeneathResolution::Best);

}  // namespace vv
