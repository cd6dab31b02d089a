// The skin dialog against the local services: after an upload to the website, the viewer shows
// the account's own skin, which the page fetches itself from the website.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <httplib.h>

#include <thread>

#include "lib/plugins/base64.hpp"
#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_driver.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;

constexpr guint32 kGreen = 0x20d040ff;  // RGBA: a colour the default skin does not have

// A 64 x 64 skin of one colour, as PNG.
std::string green_skin() {
  GdkPixbuf* skin = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 64, 64);
  gdk_pixbuf_fill(skin, kGreen);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(skin, &buffer, &size, "png", nullptr, nullptr);
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(skin);
  return png;
}

// Signs in to the website and uploads `png` as the account's skin; the website's status.
int upload_skin(const std::string& base_url, const std::string& email, const std::string& png) {
  httplib::Client site(base_url);
  auto signed_in = site.Post("/api/auth/authenticate",
                             json{{"email", email}, {"password", "motdepasse"}}.dump(), "application/json");
  if (!signed_in || signed_in->status != 200) return signed_in ? signed_in->status : 0;
  const std::string token = json::parse(signed_in->body).value("access_token", "");
  const httplib::MultipartFormDataItems form = {{"access_token", token, "", ""}, {"skin", png, "skin.png", "image/png"}};
  auto uploaded = site.Post("/api/skin-api/skins", form);
  return uploaded ? uploaded->status : 0;
}

// The pixels of the box (x, y, width, height) of `picture` that are clearly green.
long green_pixels(const std::filesystem::path& picture, const json& box) {
  GdkPixbuf* shot = gdk_pixbuf_new_from_file(picture.c_str(), nullptr);
  if (!shot) return -1;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  const int left = box[0], top = box[1];
  const int right = std::min<int>(left + box[2].get<int>(), gdk_pixbuf_get_width(shot));
  const int bottom = std::min<int>(top + box[3].get<int>(), gdk_pixbuf_get_height(shot));
  long green = 0;
  for (int y = std::max(top, 0); y < bottom; ++y) {
    for (int x = std::max(left, 0); x < right; ++x) {
      const guchar* pixel = pixels + y * stride + x * channels;
      if (pixel[1] > 80 && pixel[1] > 2 * pixel[0] && pixel[1] > 2 * pixel[2]) ++green;
    }
  }
  g_object_unref(shot);
  return green;
}

TEST(SkinViewer, ShowsTheAccountsSkinAfterAnUpload) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  auto services = FixtureServices::start();
  ASSERT_TRUE(services) << services.error();
  const std::string skin = green_skin();
  ASSERT_EQ(upload_skin((*services)->base_url(), "alice@example.org", skin), 200);

  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  LauncherSession& launcher = **started;
  PageDriver page(launcher.driver());
  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('#login-username') && "
                                        "!document.querySelector('[data-testid=loading-overlay]')")))
      << page.text();
  ASSERT_TRUE(succeeded(page.type("#login-username", "alice@example.org")));
  ASSERT_TRUE(succeeded(page.type("#login-password", "motdepasse")));
  ASSERT_TRUE(succeeded(page.click("button[type=submit]", "Se connecter")));
  ASSERT_TRUE(succeeded(page.click("a", "Continuer")));
  ASSERT_TRUE(succeeded(page.click("header button", "Alice")));
  ASSERT_TRUE(succeeded(page.wait_until_still()));  // the menu's entrance has ended
  ASSERT_TRUE(succeeded(page.click("button[aria-label='Changer de skin']")));
  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('[data-testid=skin-canvas]')"))) << page.text();

  // The website's texture reached the page: the dialog keeps it for the next opening.
  const std::string texture = "data:image/png;base64," + base64_encode(skin);
  EXPECT_TRUE(succeeded(page.wait_until("localStorage.getItem('playerSkin') === " + json(texture).dump())))
      << read_file(launcher.log_file());

  // And the viewer draws it: the model on the canvas is green.
  auto box = launcher.driver().execute(
      "const box = document.querySelector('[data-testid=skin-canvas]').getBoundingClientRect();"
      "return [box.x, box.y, box.width, box.height].map(Math.round);");
  ASSERT_TRUE(box) << box.error();
  ASSERT_TRUE(succeeded(page.wait_until_still()));  // the dialog's entrance has ended
  auto shot = page.screenshot("e2e-skin-viewer");
  ASSERT_TRUE(shot) << shot.error();
  EXPECT_GT(green_pixels(*shot, *box), 1000) << "box " << box->dump() << ", picture " << shot->string();
}

}  // namespace
}  // namespace vv::test
