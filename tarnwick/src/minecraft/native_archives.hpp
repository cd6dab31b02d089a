#pragma once

#include <filesystem>
#include <vector>

#include "error.hpp"
#include "http/client.hpp"
#include "http/downloader.hpp"
#include "minecraft/download_planning.hpp"
#include "util/zip.hpp"

namespace tarnwick {

// Fetches every archive once more (one attempt each, checked against its SHA-1 when it has one)
// and unpacks them, in order, into a new folder beside `natives_folder` that then takes the
// place of the empty `natives_folder`. An archive that unpacks past `limits` (each archive on its
// own) fails with the `Zip` error naming it. A failure leaves `natives_folder` as it was and
// removes the new folder, so a later install unpacks again.
Result<> install_native_archives(const std::vector<NativeArchive>& archives,
                                 const std::filesystem::path& natives_folder,
                                 const http::DownloadContext& context,
                                 const ExtractLimits& limits = kArchiveLimits);

}  // namespace tarnwick
