/*
 * Stores one token per user name through libsecret's synchronous calls, which block the calling
 * thread. Each operation first refuses text that D-Bus cannot carry, then starts a Deadline whose
 * cancellable is passed to the call, and turns a GError into a CredentialError. Reading, writing
 * and deleting find the same entry because they share one schema and the single attribute
 * "username".
 */
#include "lib/shell/linux/secret_service_store.hpp"

#include <libsecret/secret.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "lib/base/identity.hpp"
#include "util/utf8.hpp"

namespace vv {
namespace {

// The schema keeps a bare pointer into `name`, so `name` must be static too and be initialised
// first. The attribute with a null name ends the list.
const SecretSchema* account_schema() {
  static const std::string name = std::string(kIdentifier) + ".account";
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = name.c_str();
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// Cancels the calls given its cancellable once the time is up, so that a Secret Service that
// never answers (or a prompt nobody sees) cannot hold a command for ever.
class Deadline {
 public:
  explicit Deadline(std::chrono::seconds limit) : cancellable_(g_cancellable_new()) {
    // Started in the constructor's body, when the mutex, the condition variable and done_ already
    // exist for the thread to use.
    watcher_ = std::thread([this, limit] {
      std::unique_lock lock(mutex_);
      // The predicate form returns done_, so a spurious wake-up does not cancel; false means the
      // limit passed with the call still running.
      if (!done_changed_.wait_for(lock, limit, [this] { return done_; }))
        g_cancellable_cancel(cancellable_);
    });
  }
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    // The join comes before the unref, since the watcher may still be about to cancel the object.
    // Setting done_ under the lock first keeps the wake-up from being missed, so the join does not
    // wait out the limit.
    watcher_.join();
    g_object_unref(cancellable_);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread watcher_;
};

// Takes ownership of `error` and frees it; null is accepted and gives "unknown error". Only a
// Deadline cancels these calls, so a cancelled error is reported as a timeout.
CredentialError store_error(GError* error) {
  std::string text;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    text = "the Secret Service did not answer within " +
           std::to_string(kCredentialStoreTimeout.count()) + " seconds";
  } else {
    text = tarnwick::utf8_lossy(error && error->message ? error->message : "unknown error");
  }
  g_clear_error(&error);
  return {"Credential store unavailable: " + text};
}

// Texts that cannot travel to the Secret Service as they are (D-Bus strings are UTF-8 without NUL).
std::optional<CredentialError> refuse_text(std::string_view what, std::string_view text) {
  if (text.find('\0') != std::string_view::npos || !tarnwick::is_valid_utf8(text)) {
    return CredentialError{"Credential store: the " + std::string(what) + " is not valid text"};
  }
  return std::nullopt;
}

std::string label_for(std::string_view username) {
  return std::string(kProductName) + " account " + std::string(username);
}

}  // namespace

CredentialResult<std::optional<std::string>> SecretServiceStore::read_token(
    std::string_view username) {
  if (auto refused = refuse_text("user name", username))
    return std::unexpected(std::move(*refused));
  // libsecret needs a NUL-terminated string, which a string_view does not promise.
  const std::string name(username);
  Deadline deadline(kCredentialStoreTimeout);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(account_schema(), deadline.cancellable(), &error,
                                              "username", name.c_str(), nullptr);
  if (error) return std::unexpected(store_error(error));
  // Null without an error means no entry for this user: a success holding an empty optional, which
  // callers can tell from a failure.
  if (!secret) return std::optional<std::string>();
  std::optional<std::string> token(secret);
  secret_password_free(secret);
  return token;
}

CredentialResult<> SecretServiceStore::write_token(std::string_view username,
                                                   std::string_view token) {
  if (auto refused = refuse_text("user name", username))
    return std::unexpected(std::move(*refused));
  if (auto refused = refuse_text("token", token)) return std::unexpected(std::move(*refused));
  const std::string name(username);
  const std::string secret(token);
  const std::string label = label_for(username);
  Deadline deadline(kCredentialStoreTimeout);
  GError* error = nullptr;
  // An entry already stored with the same user name is updated, not duplicated.
  const gboolean stored = secret_password_store_sync(
      account_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
      deadline.cancellable(), &error, "username", name.c_str(), nullptr);
  // A false result may come without an error; store_error copes with the null.
  if (error || !stored) return std::unexpected(store_error(error));
  return {};
}

CredentialResult<> SecretServiceStore::delete_token(std::string_view username) {
  if (auto refused = refuse_text("user name", username))
    return std::unexpected(std::move(*refused));
  const std::string name(username);
  Deadline deadline(kCredentialStoreTimeout);
  GError* error = nullptr;
  // False without an error: there was no entry, which is fine.
  secret_password_clear_sync(account_schema(), deadline.cancellable(), &error, "username",
                             name.c_str(), nullptr);
  if (error) return std::unexpected(store_error(error));
  return {};
}

}  // namespace vv
