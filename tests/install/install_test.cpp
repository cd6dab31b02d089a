// `cmake --install` of this build into a fresh prefix: the program, its desktop entry and its icon
// in the hicolor theme.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "install/picture_file.hpp"
#include "lib/base/identity.hpp"
#include "support/samples.hpp"
#include "util/child_process.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using tarnwick::testing::read_file;

const std::string kIdentifierText(kIdentifier);

tarnwick::ChildOutput run(const fs::path& program, std::vector<std::string> arguments) {
  tarnwick::ChildSpec child;
  child.program = program;
  child.arguments = std::move(arguments);
  auto ran = tarnwick::run_capturing(child);
  EXPECT_TRUE(ran) << program << ": " << (ran ? "" : ran.error().display());
  return ran ? *ran : tarnwick::ChildOutput{.exit_code = -1, .output = "", .error = ""};
}

void install_into(const fs::path& prefix) {
  const auto installed =
      run(VOVIVEREVU_CMAKE_COMMAND, {"--install", VOVIVEREVU_BINARY_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(installed.exit_code, 0) << installed.output << installed.error;
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

std::string entry_value(GKeyFile* entry, const char* key) {
  GError* error = nullptr;
  gchar* value = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, key, &error);
  if (!value) {
    ADD_FAILURE() << key << ": " << error->message;
    g_error_free(error);
    return {};
  }
  std::string text(value);
  g_free(value);
  return text;
}

// The command line of the entry's Exec key, split as the desktop splits it (after the value's
// own escapes, with the field code %% for a percent sign).
std::vector<std::string> exec_arguments(GKeyFile* entry) {
  std::string command;
  const std::string exec = entry_value(entry, "Exec");
  for (std::size_t i = 0; i < exec.size(); ++i) {
    command += exec[i];
    if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
  }
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(command.c_str(), nullptr, &argv, nullptr)) return {"not a command line: " + command};
  std::vector<std::string> arguments(argv, argv + g_strv_length(argv));
  g_strfreev(argv);
  return arguments;
}

TEST(InstallTest, PutsTheProgramItsEntryAndItsIconsUnderThePrefix) {
  gchar* validate = g_find_program_in_path("desktop-file-validate");
  ASSERT_TRUE(validate) << "desktop-file-validate is not installed (scripts/setup)";
  const fs::path validator(validate);
  g_free(validate);
  const std::string built = read_file(VOVIVEREVU_BINARY);

  tarnwick::testing::TempDir temp;
  // A plain prefix, and one with what the entry must quote or escape.
  for (const std::string name : {"prefix", "a player's \"games\" $HOME 100% `id` #;"}) {
    SCOPED_TRACE(name);
    const fs::path prefix = temp.path() / name;
    ASSERT_NO_FATAL_FAILURE(install_into(prefix));

    const fs::path program = prefix / "bin" / "voviverevu";
    EXPECT_TRUE(read_file(program) == built) << "the installed program is not the built one";
    EXPECT_EQ(::access(program.c_str(), X_OK), 0);

    for (const int size : {32, 128, 256, 512}) {
      const std::string folder = std::to_string(size) + "x" + std::to_string(size);
      const fs::path icon = prefix / "share/icons/hicolor" / folder / "apps" / (kIdentifierText + ".png");
      const auto pictures = testing::read_png(read_file(icon));
      ASSERT_TRUE(pictures) << icon << ": " << pictures.error();
      EXPECT_EQ(*pictures, (std::vector<testing::PictureEntry>{{size, size, "png"}})) << icon;
    }

    const fs::path entry_file = prefix / "share/applications" / (kIdentifierText + ".desktop");
    const auto validated = run(validator, {entry_file.string()});
    EXPECT_EQ(validated.exit_code, 0);
    EXPECT_EQ(validated.output + validated.error, "");

    KeyFile entry(g_key_file_new(), &g_key_file_free);
    ASSERT_TRUE(g_key_file_load_from_file(entry.get(), entry_file.c_str(), G_KEY_FILE_NONE, nullptr))
        << entry_file;
    EXPECT_EQ(entry_value(entry.get(), "Type"), "Application");
    EXPECT_EQ(entry_value(entry.get(), "Name"), "VovivereVU Launcher");
    EXPECT_EQ(entry_value(entry.get(), "Icon"), kIdentifierText);
    EXPECT_EQ(entry_value(entry.get(), "Terminal"), "false");
    // The window's class is the program's name (the shell sets none of its own).
    EXPECT_EQ(entry_value(entry.get(), "StartupWMClass"), "voviverevu");
    EXPECT_EQ(exec_arguments(entry.get()), std::vector<std::string>{program.string()});
  }
}

#ifdef VOVIVEREVU_AUTOMATION
// The installed file runs as the launcher: it opens its log under its identifier's data folder and
// reports the context failure that test builds can ask for, before any window.
TEST(InstallTest, TheInstalledProgramIsTheLauncher) {
  tarnwick::testing::TempDir temp;
  ASSERT_NO_FATAL_FAILURE(install_into(temp.path() / "prefix"));
  setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
  setenv("VOVIVEREVU_TEST_CONTEXT_FAILURE", "1", 1);
  const auto started = run(temp.path() / "prefix/bin/voviverevu", {});
  unsetenv("VOVIVEREVU_TEST_CONTEXT_FAILURE");
  EXPECT_EQ(started.exit_code, 101);
  EXPECT_NE(started.error.find("the generated context failed during its creation"), std::string::npos)
      << started.error;
  const fs::path log = temp.path() / "data" / kIdentifierText / "logs" / "VovivereVU.log";
  EXPECT_NE(read_file(log).find("Starting launcher"), std::string::npos) << log;
}
#endif

}  // namespace
}  // namespace vv
