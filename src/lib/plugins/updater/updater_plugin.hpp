#pragma once

#include "lib/base/updater_config.hpp"
#include "lib/plugins/plugin.hpp"
#include "lib/plugins/updater/self_update.hpp"

namespace vv {

// The updater plugin: `check` answers null or {rid, version, currentVersion, date, body};
// `download` and `download_and_install` report the download as "updater-download" events
// ({event: "Started", data: {contentLength}}, {event: "Progress", data: {chunkLength}},
// {event: "Finished"}); `install` and `download_and_install` answer null once the program's file
// has been replaced. Calls on one offered update run one after another.
//
// `settings` are the application context's, which outlives the plugin.
Plugin make_updater_plugin(const UpdaterConfig& settings, UpdateTarget target);

}  // namespace vv
