/*
 * Offers the self-update steps as plugin commands that a page calls one by one. A check that finds
 * an update stores the offer in a shared registry and answers with its `rid`; the download and
 * install commands take that `rid` to find the offer again. The downloaded package stays in memory
 * with its offer until an install writes it. The command handlers share the registry and the
 * target through shared pointers, so both live as long as a handler does.
 */
#include "lib/plugins/updater/updater_plugin.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "lib/plugins/command_args.hpp"

namespace vv {
namespace {

constexpr std::string_view kDownloadEvent = "updater-download";

// An offered update and its package. `operation` is held for the whole of a download or an
// install, so that the package checked by the signature is the package written.
struct OfferedUpdate {
  explicit OfferedUpdate(UpdateOffer found) : offer(std::move(found)) {}

  const UpdateOffer offer;
  std::mutex operation;
  std::optional<std::string> package;  // once downloaded; under `operation`
};

// Hands out ids from 1 upwards and keeps each offer under its id, so a `rid` stays valid for later
// calls and two checks give two separate entries. `mutex_` guards just the map and the counter; a
// long download holds the offer's own `operation` instead and does not block other lookups.
class Updates {
 public:
  std::uint64_t add(UpdateOffer offer) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_id_++;
    updates_.emplace(id, std::make_shared<OfferedUpdate>(std::move(offer)));
    return id;
  }
  std::shared_ptr<OfferedUpdate> find(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = updates_.find(id);
    return it == updates_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::shared_ptr<OfferedUpdate>> updates_;
};

// The callbacks hold `app` by reference, so they must not outlive it. An unknown content length is
// sent as null.
DownloadProgress events_to(App& app) {
  return DownloadProgress{
      .started =
          [&app](std::optional<std::uint64_t> length) {
            app.emit(kDownloadEvent, Json{{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json()}}}});
          },
      .chunk = [&app](std::uint64_t length) {
        app.emit(kDownloadEvent, Json{{"event", "Progress"}, {"data", {{"chunkLength", length}}}});
      },
      .finished = [&app] { app.emit(kDownloadEvent, Json{{"event", "Finished"}}); },
  };
}

}  // namespace

Plugin make_updater_plugin(const UpdaterConfig& settings, UpdateTarget target) {
  auto updates = std::make_shared<Updates>();
  const auto shared = std::make_shared<const UpdateTarget>(std::move(target));
  // Kept as a pointer so that the handlers can copy it; `settings` itself is not copied and must
  // outlive them.
  const UpdaterConfig* config = &settings;

  // Runs `action` on the update named by `rid`, alone among the calls on that update.
  const auto with_update = [updates](auto action) -> CommandHandler {
    return [updates, action](const Json& args, CommandContext& context) -> Answer {
      auto id = required_arg<std::uint64_t>(args, "rid");
      if (!id) return reject(id.error());
      const auto update = updates->find(*id);
      if (!update) return reject("update not found: " + std::to_string(*id));
      // A second call on the same `rid` waits here until the first has ended. The actions must not
      // lock `operation` again, as std::mutex is not recursive.
      std::lock_guard lock(update->operation);
      return action(*update, context);
    };
  };
  const auto download = [shared](OfferedUpdate& update, CommandContext& context) -> std::expected<void, std::string> {
    auto package = download_update(update.offer, *shared, events_to(context.app), context.stop);
    if (!package) return std::unexpected(package.error());
    // Assigned on success only: after a failed repeat download, the earlier package is still there
    // to install.
    update.package = std::move(*package);
    return {};
  };
  const auto install = [shared, config](OfferedUpdate& update) -> Answer {
    if (!update.package) return reject(std::string("the update has not been downloaded"));
    auto installed = install_update(*update.package, update.offer, *config, *shared);
    return installed ? resolve() : reject(installed.error());
  };

  return Plugin{
      "updater",
      {
          {"check",
           [updates, shared, config](const Json&, CommandContext& context) -> Answer {
             auto offer = check_for_update(*config, *shared, context.stop);
             if (!offer) return reject(offer.error());
             if (!*offer) return resolve();
             const UpdateOffer& found = **offer;
             Json answer{{"version", found.version}, {"currentVersion", shared->current_version},
                         {"date", found.date}, {"body", found.notes}};
             answer["rid"] = updates->add(found);
             return resolve(std::move(answer));
           }},
          {"download", with_update([download](OfferedUpdate& update, CommandContext& context) -> Answer {
             auto done = download(update, context);
             return done ? resolve() : reject(done.error());
           })},
          {"install", with_update([install](OfferedUpdate& update, CommandContext&) { return install(update); })},
          {"download_and_install", with_update([download, install](OfferedUpdate& update, CommandContext& context) -> Answer {
             // Both steps run under the one lock taken by `with_update`, so no other call can
             // replace the package between them.
             if (auto done = download(update, context); !done) return reject(done.error());
             return install(update);
           })},
      }};
}

}  // namespace vv
