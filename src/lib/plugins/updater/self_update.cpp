/*
 * Finds, downloads and installs a newer version of the program. check_for_update asks the
 * endpoints in order and turns the first document it gets into an offer, download_update fetches
 * the offered package into memory, and install_update checks its signature and renames it over the
 * program file. The steps are separate calls linked by the UpdateOffer, and the package must go
 * from the second to the third unchanged, since the signature covers its exact bytes. Failures
 * come back as text for the caller.
 */
#include "lib/plugins/updater/self_update.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "http/client.hpp"
#include "lib/base/log.hpp"
#include "lib/permissions/address.hpp"
#include "lib/plugins/base64.hpp"
#include "lib/plugins/updater/minisign.hpp"
#include "lib/plugins/updater/semantic_version.hpp"
#include "util/atomic_file.hpp"

namespace vv {
namespace {

std::shared_ptr<tarnwick::http::Client> client_for(const UpdateTarget& target) {
  tarnwick::http::ClientOptions options;
  options.user_agent = target.user_agent;
  options.proxy = target.proxy;
  return tarnwick::http::Client::create(options);
}

// Asks about the folder, not the program file, because the update is renamed into place and a
// rename needs write permission on the folder.
bool folder_writable(const std::filesystem::path& program) {
  return ::access(program.parent_path().c_str(), W_OK) == 0;
}

// Null counts as absent. An absent optional member gives an empty text, but one of another type is
// an error even when it is optional.
std::expected<std::string, std::string> text_member(const Json& object, const char* key, bool required) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) return std::unexpected(std::string("the update document has no `") + key + "`");
    return std::string();
  }
  if (!it->is_string()) return std::unexpected(std::string("the update document's `") + key + "` is not a text");
  return it->get<std::string>();
}

bool package_address_allowed(const std::string& url, const UpdateTarget& target) {
  const auto address = parse_address(url);
  if (!address || !address->has_authority) return false;
  if (address->scheme == "https") return true;
  return target.allow_http_loopback && address->scheme == "http" && address->host == "127.0.0.1";
}

// The update document at `endpoint`.
std::expected<Json, std::string> fetch_update_document(const std::string& endpoint, const UpdateTarget& target,
                                                       const std::stop_token& stop) {
  auto client = client_for(target);
  auto response = client->get(endpoint, stop);
  if (!response) return std::unexpected("Could not fetch the update document: " + response.error().display());
  const long status = response->head().status;
  if (status < 200 || status > 299)
    return std::unexpected("Could not fetch the update document: status " + std::to_string(status));
  auto body = response->read_all();
  if (!body) return std::unexpected("Could not fetch the update document: " + body.error().display());
  // With exceptions turned off, a parse error yields a discarded value, which the next line turns
  // into an error text.
  Json document = Json::parse(*body, nullptr, false);
  if (document.is_discarded()) return std::unexpected(std::string("the update document is not JSON"));
  return document;
}

}  // namespace

std::expected<std::optional<UpdateOffer>, std::string> read_update_document(const Json& document,
                                                                            const UpdateTarget& target) {
  if (!document.is_object()) return std::unexpected(std::string("the update document is not a JSON object"));
  auto version_text = text_member(document, "version", true);
  if (!version_text) return std::unexpected(version_text.error());
  const auto version = SemanticVersion::parse(*version_text);
  if (!version) return std::unexpected("the update document's version is not a semantic version: " + *version_text);
  const auto current = SemanticVersion::parse(target.current_version);
  if (!current) return std::unexpected("the program's version is not a semantic version: " + target.current_version);
  // An equal or older version means no offer, not an error: with 1.4.0 running, a document for
  // 1.4.0 ends here. The platform is not looked at yet, so such a document may even lack it.
  if (!(*version > *current)) return std::optional<UpdateOffer>();

  const auto platforms = document.find("platforms");
  if (platforms == document.end() || !platforms->is_object() || !platforms->contains(target.platform))
    return std::unexpected("the update document has no platform `" + target.platform + "`");
  // The lookup on a constant object needs the key to exist, which the check above has made sure
  // of.
  const Json& platform = (*platforms)[target.platform];
  if (!platform.is_object()) return std::unexpected("the update document's platform `" + target.platform + "` is not an object");
  auto url = text_member(platform, "url", true);
  if (!url) return std::unexpected(url.error());
  auto signature = text_member(platform, "signature", true);
  if (!signature) return std::unexpected(signature.error());
  auto notes = text_member(document, "notes", false);
  if (!notes) return std::unexpected(notes.error());
  auto date = text_member(document, "pub_date", false);
  if (!date) return std::unexpected(date.error());
  // The member holds a whole signature file in Base64. Its signature lines are Base64 again and
  // are decoded later, by verify_minisign.
  const auto signature_file = base64_decode(*signature);
  if (!signature_file) return std::unexpected(std::string("the update's signature is not Base64"));
  return std::optional(UpdateOffer{*version_text, *notes, *date, *url, *signature_file});
}

std::expected<std::optional<UpdateOffer>, std::string> check_for_update(const UpdaterConfig& settings,
                                                                        const UpdateTarget& target,
                                                                        std::stop_token stop) {
  // Checked before any request: an update that could not be installed is reported as no update,
  // with a line in the log.
  if (!folder_writable(target.program)) {
    log::info(log::kMain, "The launcher's folder " + target.program.parent_path().string() +
                              " is not writable; no update is offered");
    return std::optional<UpdateOffer>();
  }
  std::string failure = "the updater has no endpoint";
  for (const std::string& endpoint : settings.endpoints) {
    auto document = fetch_update_document(endpoint, target, stop);
    // The first document that arrives decides, even when reading it fails. Only an endpoint that
    // cannot be fetched, answers outside 200 to 299 or sends no JSON leads to the next one.
    if (document) return read_update_document(*document, target);
    failure = std::move(document.error());
  }
  // Holds the last endpoint's failure, or the initial text when no endpoint is configured.
  return std::unexpected(failure);
}

// Returns the package without checking its signature; that is left to install_update. The progress
// callbacks may each be empty. `started` comes once after a good status, `chunk` after each piece
// with that piece's size, and `finished` only when the whole body has arrived.
std::expected<std::string, std::string> download_update(const UpdateOffer& offer, const UpdateTarget& target,
                                                        const DownloadProgress& progress, std::stop_token stop) {
  if (!package_address_allowed(offer.url, target))
    return std::unexpected("the update's address is not allowed: " + offer.url);
  auto client = client_for(target);
  auto response = client->get(offer.url, std::move(stop));
  if (!response) return std::unexpected("Could not download the update: " + response.error().display());
  const long status = response->head().status;
  if (status < 200 || status > 299)
    return std::unexpected("Could not download the update: status " + std::to_string(status));
  if (progress.started) progress.started(response->head().content_length);
  std::string package;
  for (;;) {
    auto piece = response->next_piece(client->options().idle_timeout);
    if (!piece) return std::unexpected("Could not download the update: " + piece.error().display());
    // An empty piece marks the end of the body, whereas an error above drops what was received so
    // far.
    if (!*piece) break;
    package.append(**piece);
    if (progress.chunk) progress.chunk((*piece)->size());
  }
  if (progress.finished) progress.finished();
  return package;
}

std::expected<void, std::string> install_update(std::string_view package, const UpdateOffer& offer,
                                                const UpdaterConfig& settings, const UpdateTarget& target) {
  // The configured key is a whole public key file in Base64, so it is decoded here and its key
  // line once more by the parser.
  const auto key_file = base64_decode(settings.pubkey);
  if (!key_file) return std::unexpected(std::string("the updater's public key is not Base64"));
  const auto key = parse_minisign_public_key(*key_file);
  if (!key) return std::unexpected(key.error());
  // Nothing is written before this check passes, so a refused package leaves the program's folder
  // as it was.
  if (auto verified = verify_minisign(package, offer.signature, *key); !verified)
    return std::unexpected("the update was refused: " + verified.error());

  // The new file is created beside the program so that the final rename stays on one file system.
  // The running process keeps the old file's contents, which are replaced by name and not
  // overwritten.
  auto file = tarnwick::TempSiblingFile::create(target.program);
  if (!file) return std::unexpected("the update could not be written: " + file.error().display());
  if (auto written = file->write(package); !written)
    return std::unexpected("the update could not be written: " + written.error().display());
  // The mode is set before the rename, so the program's name never leads to a file that cannot be
  // executed.
  if (::chmod(file->temp_path().c_str(), 0755) != 0) {
    file->discard();
    return std::unexpected(std::string("the update could not be made executable"));
  }
  if (auto committed = file->commit(tarnwick::TempSiblingFile::Sync::Data); !committed)
    return std::unexpected("the update could not be installed: " + committed.error().display());
  // The rename itself reaches the disk with the folder.
  if (const int folder = ::open(target.program.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  // The process still runs the old code at this point; the new version takes effect at the next
  // start.
  log::info(log::kMain, "Installed the update " + offer.version);
  return {};
}

}  // namespace vv
