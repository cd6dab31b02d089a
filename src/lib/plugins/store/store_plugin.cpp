/*
 * Exposes store files as plugin commands that address an open store by a numeric id. The load
 * command turns a name into a resolved path, opens the file at most once and answers with its id;
 * the other commands, get_store aside, pass that id as `rid` and go through on_store or on_key,
 * which check the arguments before the action runs. The handlers and the shutdown hook share one
 * Stores object, so it lives as long as any of them, and shutdown writes what is still unsaved.
 */
#include "lib/plugins/store/store_plugin.hpp"

#include <map>
#include <mutex>

#include "lib/plugins/command_args.hpp"
#include "lib/plugins/store/store_file.hpp"
#include "lib/plugins/store/store_path.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kSaveDelay(100);

Json load_answer(std::uint64_t id, Json set_aside) { return Json{{"rid", id}, {"setAside", std::move(set_aside)}}; }

// Registry of the open stores, with one map from resolved path to id and one from id to store.
// Entries are added together and not removed, so an id stays valid for the registry's lifetime.
// Its mutex guards the maps and the id counter; each StoreFile does its own locking.
class Stores {
 public:
  explicit Stores(fs::path folder) : folder_(std::move(folder)) {}

  // The load answer for `name`: the id of its store, opening it when it is not open yet, and
  // the damaged file that this opening set aside (told once: null for a store already open).
  std::expected<Json, std::string> load(const std::string& name, bool auto_save) {
    auto path = store_path(folder_, name);
    if (!path) return std::unexpected(path.error());
    // Held through the opening of the file, so that two loads of one name cannot create two stores
    // that overwrite each other's saves.
    std::lock_guard lock(mutex_);
    // A store that is already open keeps the automatic saving it was opened with; `auto_save` has
    // no effect here.
    if (const auto open = ids_.find(*path); open != ids_.end()) return load_answer(open->second, nullptr);
    auto store = StoreFile::open(*path, auto_save, kSaveDelay, folder_);
    if (!store) return std::unexpected(store.error());
    // Taken only after a successful opening, so a failed load uses up no id and leaves no entry.
    const std::uint64_t id = next_id_++;
    const auto& set_aside = (*store)->set_aside();
    Json answered = load_answer(id, set_aside ? Json(set_aside->string()) : Json(nullptr));
    stores_.emplace(id, std::move(*store));
    ids_.emplace(*path, id);
    return answered;
  }

  // Looks up without opening anything. A name that is not allowed gives the same empty result as a
  // store that is not open.
  std::optional<std::uint64_t> id_of(const std::string& name) {
    auto path = store_path(folder_, name);
    if (!path) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto it = ids_.find(*path);
    return it == ids_.end() ? std::nullopt : std::optional(it->second);
  }

  std::shared_ptr<StoreFile> find(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    const auto it = stores_.find(id);
    return it == stores_.end() ? nullptr : it->second;
  }

  void flush_all() {
    std::vector<std::shared_ptr<StoreFile>> open;
    {
      std::lock_guard lock(mutex_);
      // Copies the pointers under the lock and flushes after releasing it, so that disk writes do
      // not block commands looking up their store.
      for (const auto& [id, store] : stores_) open.push_back(store);
    }
    for (const auto& store : open) store->flush();
  }

 private:
  const fs::path folder_;
  std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, std::shared_ptr<StoreFile>> stores_;
  // Keyed by the resolved path, so two names that lead to the same file through a link share one
  // store and one id.
  std::map<fs::path, std::uint64_t> ids_;
};

using StoreAction = std::function<Answer(StoreFile&, const Json& args)>;

// A command on the store that the argument `rid` names.
CommandHandler on_store(const std::shared_ptr<Stores>& stores, StoreAction action) {
  // The store is looked up on each call, and the local shared pointer keeps it alive while the
  // action runs.
  return [stores, action = std::move(action)](const Json& args, CommandContext&) -> Answer {
    auto id = required_arg<std::uint64_t>(args, "rid");
    if (!id) return reject(id.error());
    const auto store = stores->find(*id);
    if (!store) return reject("store not found: " + std::to_string(*id));
    return action(*store, args);
  };
}

// Adds a required text argument `key` on top of on_store, so an unknown `rid` is reported before a
// missing key.
CommandHandler on_key(const std::shared_ptr<Stores>& stores,
                      std::function<Answer(StoreFile&, const std::string& key, const Json& args)> action) {
  return on_store(stores, [action = std::move(action)](StoreFile& store, const Json& args) -> Answer {
    auto key = required_arg<std::string>(args, "key");
    if (!key) return reject(key.error());
    return action(store, *key, args);
  });
}

Answer settled(std::expected<void, std::string> outcome) {
  return outcome ? resolve() : reject(outcome.error());
}

}  // namespace

Plugin make_store_plugin(fs::path folder) {
  auto stores = std::make_shared<Stores>(std::move(folder));
  Plugin plugin{"store", {}};
  plugin.commands = {
      {"load",
       [stores](const Json& args, CommandContext&) -> Answer {
         auto name = required_arg<std::string>(args, "path");
         if (!name) return reject(name.error());
         auto auto_save = optional_arg<bool>(args, "autoSave");
         // A value of the wrong type is rejected, while an absent one turns automatic saving on.
         if (!auto_save) return reject(auto_save.error());
         auto loaded = stores->load(*name, auto_save->value_or(true));
         return loaded ? resolve(std::move(*loaded)) : reject(loaded.error());
       }},
      {"get_store",
       [stores](const Json& args, CommandContext&) -> Answer {
         auto name = required_arg<std::string>(args, "path");
         if (!name) return reject(name.error());
         const auto id = stores->id_of(*name);
         // A store that is not open is no error: the command resolves without an id.
         return id ? resolve(*id) : resolve();
       }},
      {"get", on_key(stores, [](StoreFile& store, const std::string& key, const Json&) {
         const auto value = store.get(key);
         // `exists` tells a stored null from a missing key, since `value` is null in both cases.
         return resolve(Json{{"exists", value.has_value()}, {"value", value.value_or(nullptr)}});
       })},
      {"set", on_key(stores, [](StoreFile& store, const std::string& key, const Json& args) {
         // A call without `value` stores null under the key.
         store.set(key, args.value("value", Json()));
         return resolve();
       })},
      {"has", on_key(stores, [](StoreFile& store, const std::string& key, const Json&) {
         return resolve(store.has(key));
       })},
      {"delete", on_key(stores, [](StoreFile& store, const std::string& key, const Json&) {
         return resolve(store.remove(key));
       })},
      {"keys", on_store(stores, [](StoreFile& store, const Json&) { return resolve(store.keys()); })},
      {"values", on_store(stores, [](StoreFile& store, const Json&) { return resolve(store.values()); })},
      {"entries", on_store(stores, [](StoreFile& store, const Json&) { return resolve(store.entries()); })},
      {"length", on_store(stores, [](StoreFile& store, const Json&) { return resolve(store.length()); })},
      {"clear", on_store(stores, [](StoreFile& store, const Json&) {
         store.clear();
         return resolve();
       })},
      {"reset", on_store(stores, [](StoreFile& store, const Json&) {
         store.reset();
         return resolve();
       })},
      {"reload", on_store(stores, [](StoreFile& store, const Json&) { return settled(store.reload()); })},
      {"save", on_store(stores, [](StoreFile& store, const Json&) { return settled(store.save()); })},
  };
  // Flushing does not look at the automatic saving setting, so unsaved changes in stores opened
  // with `autoSave` false are written here too.
  plugin.shutdown = [stores] { stores->flush_all(); };
  return plugin;
}

}  // namespace vv
