// The tray icon as a status-notifier host sees it over the session bus: its picture, its menu
// (StatusNotifierItem and com.canonical.dbusmenu) and a click on an item.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "window/support/program.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;

// GDBus checks incoming calls against this description before the handlers run, so these can rely
// on the names and argument types given here.
constexpr const char* kWatcherXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// A stand-in status-notifier watcher (what a desktop's tray provides), on a thread of its own.
class StatusNotifierWatcher {
 public:
  // Waits until serve() has gained the bus name or failed, at most 10 seconds, so ready() has its
  // answer when the constructor returns. The thread starts in the body, after all members exist:
  // thread_ is declared first, and starting it in an initializer would let serve() use a mutex not
  // yet constructed.
  StatusNotifierWatcher() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return owned_ || failed_; });
  }
  // Quitting the loop lets serve() clean up and return. The join must come before the members go,
  // because serve() and its callbacks use them through `this`.
  ~StatusNotifierWatcher() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  // False after a failure and also when the constructor's wait ran out.
  bool ready() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  // The bus names and object paths of the items registered so far (other tests' launchers on
  // the same bus register too).
  std::vector<std::pair<std::string, std::string>> items() {
    // The caller gets a copy, so it can walk through the list while the watcher's thread adds to
    // it.
    std::lock_guard lock(mutex_);
    return items_;
  }

 private:
  void serve() {
    GMainContext* context = g_main_context_new();
    // GDBus delivers callbacks to the context that is the thread's default at registration. It
    // must be pushed before the object and the name are registered, or the calls would not reach
    // the loop run below.
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    // The handlers are plain C function pointers, so the lambdas capture nothing and the watcher
    // comes in as the user data.
    static const GDBusInterfaceVTable vtable{
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
          auto* watcher = static_cast<StatusNotifierWatcher*>(self);
          if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            const gchar* service = nullptr;
            // "&s" borrows the text from `parameters` without a copy; the strings made below keep
            // it beyond the call.
            g_variant_get(parameters, "(&s)", &service);
            // The item names either its object path (on the sender's connection) or its bus name.
            std::string name = service[0] == '/' ? sender : service;
            // From sender ":1.42", the argument "/my/item" is stored as (":1.42", "/my/item"), and
            // the argument "org.example.Item" as ("org.example.Item", "/StatusNotifierItem").
            std::string path = service[0] == '/' ? service : "/StatusNotifierItem";
            std::lock_guard lock(watcher->mutex_);
            watcher->items_.emplace_back(std::move(name), std::move(path));
          }
          // Each method here gets an empty reply, RegisterStatusNotifierHost included; without one
          // the caller would wait for its timeout.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
           GError**, gpointer) -> GVariant* {
          // Tells programs that a host is present to show their icons.
          if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0)
            return g_variant_new_boolean(TRUE);
          if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
          // What remains is RegisteredStatusNotifierItems, which reads as an empty array; the test
          // takes its list from items() instead.
          return g_variant_new_strv(nullptr, 0);
        },
        nullptr,
        {}};
    // The object is registered before the name is requested, so a program that sees the name
    // appear can call it at once. Without a session bus the check on `bus` short-circuits and the
    // failure branch runs.
    bool registered =
        bus && g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0],
                                                 &vtable, this, nullptr, nullptr) > 0;
    guint owner = 0;
    if (registered) {
      // The first callback runs when the name is gained. The second runs when it is lost, or
      // cannot be had because another process owns it, and spares the constructor its full 10
      // seconds.
      owner = g_bus_own_name_on_connection(
          bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, gpointer self) {
            auto* watcher = static_cast<StatusNotifierWatcher*>(self);
            {
              std::lock_guard lock(watcher->mutex_);
              watcher->owned_ = true;
            }
            watcher->changed_.notify_all();
          },
          [](GDBusConnection*, const gchar*, gpointer self) {
            auto* watcher = static_cast<StatusNotifierWatcher*>(self);
            {
              std::lock_guard lock(watcher->mutex_);
              watcher->failed_ = true;
            }
            watcher->changed_.notify_all();
          },
          this, nullptr);
    } else {
      std::lock_guard lock(mutex_);
      failed_ = true;
      changed_.notify_all();
    }
    // Also runs after a failure, so the thread stays until the destructor quits the loop.
    g_main_loop_run(loop_);
    // An owner id of 0 means that no name was requested.
    if (owner) g_bus_unown_name(owner);
    g_dbus_node_info_unref(node);
    if (bus) g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Both flags are set on the watcher's thread and read on the test's, always under mutex_;
  // changed_ announces them.
  bool owned_ = false;
  bool failed_ = false;
  std::vector<std::pair<std::string, std::string>> items_;
};

// Takes over the floating `parameters`, as GDBus does. The caller must unref the reply, which is
// null after an error or the 5 second timeout; the failure is then recorded in the test, which
// goes on.
GVariant* call(GDBusConnection* bus, const std::string& name, const std::string& path,
               const char* interface, const char* method, GVariant* parameters) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), interface, method, parameters,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (error) {
    ADD_FAILURE() << method << ": " << error->message;
    g_error_free(error);
  }
  return reply;
}

// Properties.Get wraps its answer in a variant, which has to be opened first. Object paths are
// accepted beside strings because a menu is published as a path; a failed call or another type
// gives "". The text is copied before the variants that own it are released.
std::string string_property(GDBusConnection* bus, const std::string& name, const std::string& path,
                            const char* key) {
  GVariant* reply = call(bus, name, path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.kde.StatusNotifierItem", key));
  if (!reply) return {};
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                             g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                         ? g_variant_get_string(value, nullptr)
                         : "";
  g_variant_unref(value);
  g_variant_unref(reply);
  return text;
}

// A menu sends only properties that differ from their defaults, so `enabled` and `visible` start
// as true and stay so when absent. The id is what a click event has to name.
struct MenuEntry {
  int id = 0;
  std::string label;
  bool enabled = true;
  bool visible = true;
};

std::vector<MenuEntry> menu_entries(GDBusConnection* bus, const std::string& name,
                                    const std::string& menu_path) {
  // Asks for the menu from the root (0), to any depth (-1), with all properties (an empty list of
  // names). Only the root's direct children are read below, in menu order.
  GVariant* reply = call(bus, name, menu_path, "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  std::vector<MenuEntry> entries;
  if (!reply) return entries;
  GVariant* layout = g_variant_get_child_value(reply, 1);  // (ia{sv}av)
  GVariant* children = g_variant_get_child_value(layout, 2);
  for (gsize i = 0; i < g_variant_n_children(children); ++i) {
    // Each child is boxed in a variant of its own and opens to the same (ia{sv}av) form as the
    // root.
    GVariant* boxed = g_variant_get_child_value(children, i);
    GVariant* child = g_variant_get_variant(boxed);
    MenuEntry entry;
    g_variant_get_child(child, 0, "i", &entry.id);
    GVariant* properties = g_variant_get_child_value(child, 1);
    const gchar* label = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &label)) entry.label = label;
    // "b" writes a gboolean, which is as large as an int, so it cannot go straight into a bool
    // field. A lookup that finds nothing leaves the entry's default alone.
    gboolean flag = TRUE;
    if (g_variant_lookup(properties, "enabled", "b", &flag)) entry.enabled = flag;
    if (g_variant_lookup(properties, "visible", "b", &flag)) entry.visible = flag;
    g_variant_unref(properties);
    g_variant_unref(child);
    g_variant_unref(boxed);
    // Hidden entries are left out, so the test counts what a user would see.
    if (entry.visible) entries.push_back(entry);
  }
  g_variant_unref(children);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return entries;
}

// The item that the process `pid` registered.
std::optional<std::pair<std::string, std::string>> item_of(GDBusConnection* bus,
                                                           StatusNotifierWatcher& watcher,
                                                           pid_t pid,
                                                           std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    // The list is read anew in each round, since the launcher may register late. The bus itself
    // says which process owns each connection, which tells this launcher from others on the same
    // bus.
    for (const auto& item : watcher.items()) {
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "GetConnectionUnixProcessID", g_variant_new("(s)", item.first.c_str()), nullptr,
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      // A program that has left the bus has no pid to give. The request avoids call(), which would
      // record that as a test failure.
      if (!reply) continue;
      guint32 owner = 0;
      g_variant_get(reply, "(u)", &owner);
      g_variant_unref(reply);
      if (static_cast<pid_t>(owner) == pid) return item;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

TEST(TrayTest, TheTrayShowsTheIconAndTheTwoItemsAndAClickReachesTheHandler) {
  // The watcher comes first, so the launcher finds a tray when it starts.
  StatusNotifierWatcher watcher;
  ASSERT_TRUE(watcher.ready()) << "cannot own org.kde.StatusNotifierWatcher on the session bus";

  // Declared before the launcher and so destroyed after it: the folder is removed once the program
  // has been killed.
  TempDir home;
  std::filesystem::create_directories(home.path() / "runtime");
  // The three variables are added to the inherited environment, so the launcher uses folders of
  // its own but still the test's session bus. When an ASSERT leaves the test early, the destructor
  // ends it.
  RunningProgram launcher(launcher_binary(), {},
                          {{"XDG_DATA_HOME", (home.path() / "data").string()},
                           {"XDG_CACHE_HOME", (home.path() / "cache").string()},
                           {"XDG_RUNTIME_DIR", (home.path() / "runtime").string()}});
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_TRUE(bus);
  const auto item = item_of(bus, watcher, launcher.pid(), 30s);
  ASSERT_TRUE(item) << "no tray item registered; " << launcher.error();
  const auto& [name, path] = *item;
  // The picture: the default window icon, written where the host can read it.
  const std::string icon = string_property(bus, name, path, "IconName");
  const std::string theme_path = string_property(bus, name, path, "IconThemePath");
  // The icon may be given as an absolute path or as a name within the theme folder: "x" in "/t"
  // means "/t/x.png".
  const std::filesystem::path icon_file = icon.starts_with("/")
                                              ? std::filesystem::path(icon)
                                              : std::filesystem::path(theme_path) / (icon + ".png");
  ASSERT_TRUE(std::filesystem::exists(icon_file)) << icon << " in " << theme_path;
  const std::string png = read_file(icon_file);
  // A PNG starts with 8 signature bytes, a 4 byte length and the type "IHDR" at offset 12, then
  // width and height at 16 and 20. The reads below need those 24 bytes.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // Both numbers are 4 bytes, highest first: 0, 0, 1, 0 is 256. The explicit length 8 is needed
  // because the text would otherwise end at its first NUL.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\1\0\0\0\1\0", 8));  // 256 x 256

  const std::string menu_path = string_property(bus, name, path, "Menu");
  ASSERT_FALSE(menu_path.empty());
  const auto entries = menu_entries(bus, name, menu_path);
  // Stops the test here on another count, since both entries are indexed below.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].label, "Close launcher. (Game also closes)");
  EXPECT_EQ(entries[1].label, "Close game.");
  EXPECT_TRUE(entries[0].enabled && entries[1].enabled);

  // A click on "Close game." reaches the handler, which writes a record of its own.
  const std::filesystem::path log =
      home.path() / "data" / kIdentifier / "logs" / "VovivereVU.log";
  // Read before the click, so a later difference shows a new record. A log that does not exist yet
  // reads as "".
  const std::string before = read_file(log);
  // The event carries the entry's id, its kind, unused data and a timestamp of 0.
  GVariant* done =
      call(bus, name, menu_path, "com.canonical.dbusmenu", "Event",
           g_variant_new("(isvu)", entries[1].id, "clicked", g_variant_new_int32(0), 0u));
  if (done) g_variant_unref(done);
  std::string after = before;
  // The reply may come before the record is written, so the log is read again for up to about 5
  // seconds (100 times 50ms).
  for (int i = 0; i < 100 && after == before; ++i) {
    std::this_thread::sleep_for(50ms);
    after = read_file(log);
  }
  EXPECT_NE(after, before) << "the click wrote no record";
  // Even at 0ms wait() checks the process once. An exit code of 0 would fail here too, because the
  // optional would hold a value.
  EXPECT_FALSE(launcher.wait(0ms)) << "closing the game does not end the launcher";
  g_object_unref(bus);
}

}  // namespace
}  // namespace vv::test
