// Every outside service of the launcher on one loopback server: the launcher server (remote
// configuration, news, profile files, update keys), the website API (accounts, skins, faces) and
// the game's services (version documents, assets, Java runtime, Fabric and NeoForge), with the
// probe game standing in for the game.
//
//   fixture_services [--port N] [--settings-out FILE] [--game-exit CODE] [--record-dir DIR]
//                    [--game-seconds S]
//                    [--update-version V --update-package FILE --update-signature FILE]
//
// Prints "ready <base address>" once it serves, then runs until it is interrupted (port 48620
// unless told); a port that another server holds ends it at once with 1 and the reason.
// --settings-out writes the launcher's build settings for these addresses (the JSON object that
// -DVOVIVEREVU_SETTINGS takes). The Java runtime's bin/java, with --record-dir,
// first stores its arguments there ("arguments", each followed by a NUL byte) and its working
// folder ("working_dir"); with --game-seconds it waits that long before it starts the game.
// --update-signature names a minisign signature file, which the update document carries in Base64.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "command_line/options.hpp"
#include "lib/json.hpp"
#include "lib/plugins/base64.hpp"
#include "lib/plugins/updater/update_platform.hpp"
#include "support/installer_jar.hpp"
#include "support/java_fixture.hpp"
#include "support/test_loader_service.hpp"
#include "support/test_mirror.hpp"
#include "util/sha1_hasher.hpp"

namespace {

using tarnwick::testing::Reply;
using tarnwick::testing::Request;
using vv::Json;

// The settings file gives out only "/www" as launcherUrl, so its reader has to add the last folder
// to reach the routes under this prefix.
constexpr std::string_view kLauncher = "/www/BrinmoorLauncherV2";
// The settings written in main spell this prefix out again for apiUrl; change both together.
constexpr std::string_view kApi = "/api";

// The initial values here are what applies when an option is not given; an empty string or a zero
// game_seconds turns its feature off.
struct Options {
  int port = 48620;
  std::string settings_out;
  int game_exit = 0;
  std::string record_dir;
  int game_seconds = 0;
  std::string update_version = "1.0.0";
  std::string update_package;
  std::string update_signature;
};

// A file that cannot be opened, or an empty path, gives an empty string and no error. Main relies
// on this when no signature file is named.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The table holds pointers to the fields of `o`, and parsing writes through them, so `o` must
// outlive the table and stay where it is.
std::vector<tarnwick::command_line::Option> option_table(Options& o) {
  return {
      {"--port", &o.port, "N", "the loopback port to serve on"},
      {"--settings-out", &o.settings_out, "FILE", "write the launcher's build settings there"},
      {"--game-exit", &o.game_exit, "CODE", "the stand-in game's exit status"},
      {"--record-dir", &o.record_dir, "DIR", "where bin/java stores its arguments and folder"},
      {"--game-seconds", &o.game_seconds, "S", "how long bin/java waits before the game starts"},
      {"--update-version", &o.update_version, "V"},
      {"--update-package", &o.update_package, "FILE"},
      {"--update-signature", &o.update_signature, "FILE"},
  };
}

// The generator is one static object shared by all callers, so the mutex keeps two logins at the
// same time from corrupting its state.
std::string random_token() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard lock(mutex);
  // Two 64-bit numbers of 16 hexadecimal digits, zero-padded so the length is constant, and the
  // closing NUL: 16 + 16 + 1 = 33.
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(generator()),
                static_cast<unsigned long long>(generator()));
  return text;
}

// The website: two sample accounts, tokens in memory, uploaded skins by user name. Its answers
// let any origin read them, so the page's own fetches (the skin viewer's texture) get them.
class Website {
 public:
  // The handlers registered here capture `this`, so the object must stay at its address for as
  // long as the server may call them.
  Website(tarnwick::testing::TestServer& server, std::string default_skin) : skin_(std::move(default_skin)) {
    // Filled before the first route exists and not changed afterwards, which is why authenticate()
    // can read the accounts without the lock.
    accounts_ = {{"alice@example.org", {"motdepasse", "Alice"}}, {"bob@example.org", {"motdepasse", "Bob"}}};
    const std::string api(kApi);
    using Handler = std::function<Reply(const Request&)>;
    // Wraps a handler so that the header is added to whatever it answers, refusals such as 401 and
    // 404 included; a page could not read those either without it.
    const auto readable = [](Handler answer) {
      return [answer](const Request& r) { return answer(r).with_header("Access-Control-Allow-Origin", "*"); };
    };
    server.handle(api + "/auth/authenticate", readable([this](const Request& r) { return authenticate(r); }));
    // A body without a token reads as the empty string, which is no key of tokens_, so it gets 401
    // just like an unknown token.
    server.handle(api + "/auth/verify", readable([this](const Request& r) {
      return Reply::json("{}", user_of(token_in(r)) ? 200 : 401);
    }));
    // Erasing an unknown token does nothing, so logging out twice gives the same answer as once.
    // token_in() takes no lock and may run while mutex_ is held.
    server.handle(api + "/auth/logout", readable([this](const Request& r) {
      std::lock_guard lock(mutex_);
      tokens_.erase(token_in(r));
      return Reply::json("{}");
    }));
    server.handle(api + "/skin-api/skins", readable([this](const Request& r) { return upload(r); }));
    // The marker handed to skin() must be the end of the prefix registered here, because skin()
    // takes the user name from what follows it.
    server.handle_prefix(api + "/skin-api/skins/", readable([this](const Request& r) { return skin(r, "/skins/"); }));
    server.handle_prefix(api + "/skin-api/avatars/face/", readable([this](const Request& r) { return skin(r, "/face/"); }));
    // The sign-up page is the site's own page, beside its API (the page links to it).
    server.handle("/user/register", readable([](const Request&) {
      return Reply::html(200, "<h1>Inscription</h1>");
    }));
  }

 private:
  // The accounts are initialised by position, so the password has to stay before the user name.
  struct Account {
    std::string password, username;
  };

  // Parsing is told not to throw: malformed JSON gives a discarded value, which is not an object.
  // That case, a missing key and a value that is not a string all end as an empty string.
  static std::string token_in(const Request& request) {
    auto body = Json::parse(request.body, nullptr, false);
    return body.is_object() && body.value("access_token", Json()).is_string() ? body["access_token"].get<std::string>()
                                                                              : std::string();
  }

  // Takes mutex_ itself, and the mutex is not recursive, so a caller must not hold it. The name is
  // returned as a copy because a logout may erase the entry as soon as the lock is released.
  std::optional<std::string> user_of(const std::string& token) {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(token);
    if (it == tokens_.end()) return std::nullopt;
    return it->second;
  }

  // An unknown address and a wrong password get the same 401 answer. Missing fields read as empty
  // strings and match no account. A further login adds a token and leaves the user's earlier ones
  // valid until they are logged out.
  Reply authenticate(const Request& request) {
    auto body = Json::parse(request.body, nullptr, false);
    const auto text = [&](const char* key) {
      return body.is_object() && body.value(key, Json()).is_string() ? body[key].get<std::string>() : std::string();
    };
    auto it = accounts_.find(text("email"));
    if (it == accounts_.end() || it->second.password != text("password")) {
      return Reply::json(R"({"reason":"invalid_credentials"})", 401);
    }
    const std::string token = random_token();
    std::lock_guard lock(mutex_);
    tokens_[token] = it->second.username;
    return Reply::json(Json{{"access_token", token}, {"username", it->second.username}}.dump());
  }

  // The form's parts may come in either order; if a name is repeated, the last one counts. The
  // image is stored without a check that it is a picture, a case face_of() handles.
  Reply upload(const Request& request) {
    std::string token, image;
    for (const auto& part : request.form) {
      if (part.name == "access_token") token = part.content;
      if (part.name == "skin") image = part.content;
    }
    // Looked up before the lock below is taken, since user_of() locks the same mutex.
    auto user = user_of(token);
    if (!user || image.empty()) return Reply::json(R"({"reason":"refused"})", 403);
    std::lock_guard lock(mutex_);
    // Replaces the user's earlier skin; the new one lasts until the process ends.
    skins_[*user] = image;
    return Reply::json("{}");
  }

  // Answers both the whole skin and the face. A name without an account gets 404, while an account
  // that has uploaded nothing gets the default skin.
  Reply skin(const Request& request, std::string_view marker) {
    std::string name = request.path.substr(request.path.find(marker) + marker.size());
    // For "/api/skin-api/skins/Alice.png" the name is first "Alice.png", 9 characters, and is cut
    // to the 5 of "Alice". A name without the ending is taken as it is.
    if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
    std::lock_guard lock(mutex_);
    bool known = false;
    // The accounts are keyed by e-mail address, so a user name has to be searched for among the
    // values. The comparison is case-sensitive.
    for (const auto& [email, account] : accounts_) known = known || account.username == name;
    if (!known) return Reply::error(404);
    auto it = skins_.find(name);
    // This is a reference into skins_ or to skin_, not a copy, so the lock must be held until the
    // reply is built; an upload could otherwise replace the bytes while they are read.
    const std::string& png = it == skins_.end() ? skin_ : it->second;
    return Reply::ok(marker == "/face/" ? face_of(png) : png, "image/png");
  }

  // The front of the skin's head (8 x 8 pixels at 8, 8) drawn at 64 x 64; the skin itself when it
  // is not a picture.
  static std::string face_of(const std::string& skin_png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // The write fails on data that is no known picture, the close on a picture that is cut short;
    // both must succeed before the result is used.
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(skin_png.data()),
                                              skin_png.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    // The picture belongs to the loader: it is not released here, and the loader must live until
    // the drawing below is done.
    GdkPixbuf* skin = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The answer unless all steps below succeed: an unreadable picture, one that is too small or a
    // failed encoding leaves the input bytes in place.
    std::string face = skin_png;
    // The head's square starts at 8 and is 8 pixels wide, so it ends at 8 + 8 = 16; a smaller
    // picture does not contain it.
    if (skin && gdk_pixbuf_get_width(skin) >= 16 && gdk_pixbuf_get_height(skin) >= 16) {
      // Shares the skin's pixels instead of copying them, but is an object of its own that has to
      // be released.
      GdkPixbuf* head = gdk_pixbuf_new_subpixbuf(skin, 8, 8, 8, 8);
      // Nearest-neighbour scaling turns each source pixel into a sharp block of 64 / 8 = 8 by 8
      // pixels, where a smoothing filter would blur them.
      GdkPixbuf* scaled = gdk_pixbuf_scale_simple(head, 64, 64, GDK_INTERP_NEAREST);
      gchar* buffer = nullptr;
      gsize size = 0;
      // The first nullptr declines error details, the second ends the variable list of save
      // options. On success the buffer belongs to this function and is released with g_free.
      if (scaled && gdk_pixbuf_save_to_buffer(scaled, &buffer, &size, "png", nullptr, nullptr)) {
        face.assign(buffer, size);
        g_free(buffer);
      }
      if (scaled) g_object_unref(scaled);
      g_object_unref(head);
    }
    // When the write failed, the && above skipped the close, and a loader should be closed before
    // its last reference is dropped.
    if (!read) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return face;
  }

  // E-mail address -> account.
  std::map<std::string, Account> accounts_;
  std::string skin_;
  // Guards tokens_ and skins_, which requests change; accounts_ and skin_ keep the values set in
  // the constructor.
  std::mutex mutex_;
  std::map<std::string, std::string> tokens_;  // token -> user name
  std::map<std::string, std::string> skins_;   // user name -> PNG
};

// One profile's files on the launcher server.
void serve_profile(tarnwick::testing::TestServer& server, const std::string& profile,
                   const std::map<std::string, std::string>& files) {
  for (const auto& [path, content] : files) {
    // For example "mods/core-mod.jar" of the profile "fabric" is served at
    // "/www/BrinmoorLauncherV2/files/game/fabric/mods/core-mod.jar".
    server.serve(std::string(kLauncher) + "/files/game/" + profile + "/" + path, Reply::ok(content));
  }
}

Json server_entry(const std::string& profile, const std::string& title, const std::string& version,
                  const std::string& loader, const std::string& loader_version, Json optional_mods) {
  Json minecraft = {{"version", version},
                    {"loader", {{"type", loader}, {"version", loader_version}}},
                    {"exclude", Json::array({"options.txt", "screenshots/"})}};
  // Callers without optional mods pass nullptr, which becomes a JSON null; the key is then left
  // out rather than written as null.
  if (!optional_mods.is_null()) minecraft["optionalMods"] = std::move(optional_mods);
  return {{"icon", "/images/logo.png"},
          {"title", title},
          {"profile", profile},
          {"description", "Serveur de test " + title + " (Minecraft " + version + ")."},
          {"version", "1.0.0"},
          {"serverName", title},
          {"ip", "127.0.0.1"},
          {"port", 25565},
          {"directConnect", true},
          {"minecraft", std::move(minecraft)}};
}

// The text in single quotes for a POSIX shell.
std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
  // added and the quoting opened again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The runtime's launcher: records what it was given when asked to, waits, then runs Java.
std::string java_launcher_script(const Options& options) {
  std::string script = "#!/bin/sh\n";
  if (!options.record_dir.empty()) {
    const std::filesystem::path dir = options.record_dir;
    // The shell's printf repeats its format for each argument, so arguments with spaces or line
    // breaks stay apart. Without arguments it still writes one NUL byte.
    script += "printf '%s\\0' \"$@\" > " + shell_quoted((dir / "arguments").string()) + "\n";
    script += "pwd -P > " + shell_quoted((dir / "working_dir").string()) + "\n";
  }
  // Comes after the recording, so the recorded files can be read while the game is still waiting
  // to start.
  if (options.game_seconds > 0) script += "sleep " + std::to_string(options.game_seconds) + "\n";
  // With exec, Java takes over the shell's process: it keeps the process id, receives signals
  // directly, and its exit status is the one the parent sees. The command is found through PATH,
  // so a java must be installed there.
  return script + "exec java \"$@\"\n";
}

// A signal handler may interrupt the program at any point; this type can be written there and read
// in main's loop.
volatile std::sig_atomic_t stop_requested = 0;

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const auto table = option_table(options);
  if (auto parsed = tarnwick::command_line::parse(table, argc, argv); !parsed) {
    std::cerr << parsed.error() << '\n' << tarnwick::command_line::usage("fixture_services", table);
    return tarnwick::command_line::kUsageError;
  }
  using namespace tarnwick;
  using namespace tarnwick::testing;
  // This value owns the server, and the reference taken below points into it, so it has to live
  // until the end of main.
  auto serving = TestServer::on_port(options.port);
  if (!serving) {
    std::cerr << "fixture_services cannot serve: " << serving.error() << "\n";
    return 1;
  }
  TestServer& server = **serving;
  TestMirror mirror(server, Platform::host());
  const std::string probe_jar = file_bytes(probe_game_jar().string());
  // These go into the version documents as JVM arguments, so --game-exit reaches the probe game
  // through the command line that the launcher builds.
  const std::vector<std::string> probe_arguments = {"-Dprobe.mode=args",
                                                    "-Dprobe.exit=" + std::to_string(options.game_exit)};

  // Game versions: 1.20.1 (vanilla and Fabric) and 1.21.1 (NeoForge); the client is the probe game.
  for (const std::string id : {"1.20.1", "1.21.1"}) {
    // The document is changed here first and handed to put_version() only when its main class,
    // arguments and client are in place.
    auto version = mirror.modern_version(id);
    version.meta.main_class = "ProbeGame";
    for (const auto& argument : probe_arguments) version.meta.arguments->jvm.push_back(Element{argument});
    mirror.set_client_jar(version, probe_jar);
    mirror.put_version(version);
    const std::string component = version.meta.java_version->component;
    auto runtime = mirror.standard_runtime(component);
    const std::string script = java_launcher_script(options);
    // The version in the path keeps the two scripts at separate addresses even if both versions
    // name the same Java component.
    const File java = mirror.serve_file("/runtime-launchers/" + component + "/" + id + "/java", script);
    // The hash, size and address come from the script as served. They must describe the same bytes
    // as runtime.files below, or a client that checks its downloads would reject the file.
    runtime.manifest.files["bin/java"] = JavaRuntimeFile{
        "file", JavaRuntimeFileDownloads{std::nullopt, FileMap{java.sha1, static_cast<std::uint64_t>(java.size), java.url}},
        true, std::nullopt};
    runtime.files["bin/java"] = script;
    mirror.put_runtime(component, runtime);
  }
  TestLoaderService fabric(server, "fabric");
  // The game and loader versions must match the "fabric" server entry of the configuration below.
  fabric.publish("1.20.1", "0.16.9", "ProbeGame");

  // A NeoForge installer whose loader profile keeps the probe game as the main class.
  const std::string neoforge_profile = Json{
      {"id", "neoforge-21.1.77"}, {"inheritsFrom", "1.21.1"}, {"releaseTime", "2024-10-01T00:00:00Z"},
      {"time", "2024-10-01T00:00:00Z"}, {"mainClass", "ProbeGame"},
      {"arguments", {{"game", {"--launchTarget", "neoforgeclient"}}}}, {"libraries", Json::array()}}.dump();
  // With no processors and no libraries listed, the installer gives nothing to run or download
  // beyond its profile.
  const std::string neoforge_install = Json{{"data", Json::object()}, {"processors", Json::array()},
                                            {"libraries", Json::array()}}.dump();
  // The version 21.1.77 also appears in the profile's id and in the "neoforge" server entry; the
  // three have to agree.
  server.serve(neoforge_installer_path("21.1.77"), Reply::ok(installer_jar(neoforge_install, neoforge_profile)));

  // The launcher server: profiles with their files, the remote configuration, the news.
  const std::string launcher(kLauncher);
  // The outer keys serve as the folder in the file addresses, as the listing's "directory" value
  // and as "profile" in the server entries, so a renamed profile must change in the entries too.
  const std::map<std::string, std::map<std::string, std::string>> profiles = {
      {"vanilla", {{"config/server.txt", "vanilla settings\n"}}},
      {"fabric",
       {{"mods/core-mod.jar", "core mod\n"}, {"mods/extra-mod.jar", "extra mod\n"},
        {"mods/shader-mod.jar", "shader mod\n"}, {"config/core.toml", "speed = 1\n"}}},
      {"neoforge", {{"mods/forge-mod.jar", "forge mod\n"}}},
  };
  for (const auto& [profile, files] : profiles) serve_profile(server, profile, files);
  // Holds its own copy of the profiles. A request without "directory" gets 400, while an unknown
  // profile gets an empty list with the normal status.
  server.handle(launcher + "/files/", [profiles](const Request& request) {
    auto directory = request.params.find("directory");
    if (directory == request.params.end()) return Reply::error(400);
    auto profile = profiles.find(directory->second);
    if (profile == profiles.end()) return Reply::json("[]");
    Json listing = Json::array();
    for (const auto& [path, content] : profile->second) {
      // "mods/core-mod.jar" has its last slash at 4, so the name starts at 5: "core-mod.jar".
      // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
      listing.push_back({{"path", path}, {"name", path.substr(path.rfind('/') + 1)}, {"hash", sha1_hex(content)}});
    }
    return Reply::json(listing.dump());
  });

  // The file names must be those of files under "mods/" in the "fabric" profile above, given
  // without the folder.
  const Json optional_mods = Json::array(
      {{{"fileName", "extra-mod.jar"}, {"name", "Extra Mod"}, {"default", true}},
       {{"fileName", "shader-mod.jar"}, {"name", "Shader Mod"}, {"default", false}}});
  Json config = {
      {"discordRpc",
       {{"clientId", ""}, {"stateText", "Sur le launcher"}, {"largeImage", "logo_512x512"},
        {"largeText", "VovivereVU"}, {"details", "Serveurs de test"}}},
      {"servers", Json::array({server_entry("vanilla", "Vanilla", "1.20.1", "none", "", nullptr),
                               server_entry("fabric", "Fabric", "1.20.1", "fabric", "0.16.9", optional_mods),
                               server_entry("neoforge", "NeoForge", "1.21.1", "neoforge", "21.1.77", nullptr)})},
      {"about", {{"title", "Services de test"}, {"description", "Un serveur local pour essayer le launcher."}}},
      {"website", "https://brinmoor.fr"},
      {"version", options.update_version},
      {"notes", "local services"},
      {"pub_date", "2026-01-01T00:00:00Z"},
      {"platforms",
       {{std::string(vv::update_platform()),
         {{"signature", vv::base64_encode(file_bytes(options.update_signature))}, {"url", server.url("/updates/voviverevu")}}}}},
  };
  server.serve(launcher + "/config.json", Reply::json(config.dump()));
  // The configuration names this address in either case; the package option is what puts content
  // there.
  if (!options.update_package.empty()) {
    server.serve("/updates/voviverevu", Reply::ok(file_bytes(options.update_package)));
  }
  const std::string logo = file_bytes(VOVIVEREVU_SOURCE_DIR "/icons/logo.png");
  Json news = Json::array();
  // All six pictures have the same bytes but their own addresses, so each news entry loads its own
  // image.
  for (int i = 1; i <= 6; ++i) {
    const std::string image = "/www/news/" + std::to_string(i) + ".png";
    server.serve(image, Reply::ok(logo, "image/png"));
    news.push_back({{"image", server.url(image)},
                    {"link", "https://brinmoor.fr/news/" + std::to_string(i)},
                    {"lore", "Nouvelle numéro " + std::to_string(i) + " du serveur de test."},
                    {"title", "Nouvelle " + std::to_string(i)}});
  }
  server.serve(launcher + "/news.json", Reply::json(news.dump()));
  Website website(server, file_bytes(VOVIVEREVU_SOURCE_DIR "/web/src/assets/default-skin.png"));

  const Endpoints endpoints = mirror.endpoints();
  if (!options.settings_out.empty()) {
    const Json settings = {
        {"launcherUrl", server.url("/www")},
        {"apiUrl", server.url("/api")},
        {"versionManifestUrl", endpoints.version_manifest_url},
        {"javaRuntimeIndexUrl", endpoints.java_runtime_list_url},
        {"assetsBase", endpoints.asset_objects_base},
        {"fabricBase", fabric.base()},
        {"neoforgeMaven", server.url("/releases/")},
    };
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the "ready" line tells a waiting script to go on.
    std::ofstream(options.settings_out) << settings.dump(2) << '\n';
  }

  // The handlers just set the flag; the loop below looks at it every 100 ms, so stopping can take
  // about that long.
  std::signal(SIGINT, [](int) { stop_requested = 1; });
  std::signal(SIGTERM, [](int) { stop_requested = 1; });
  // Printed after all routes are registered. endl also flushes, without which a reader on a pipe
  // would not see the line while the program keeps running.
  std::cout << "ready " << server.base_url() << std::endl;
  while (!stop_requested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return 0;
}
