// Credentials in the Secret Service (GNOME Keyring, KWallet, ...) through libsecret.
// When no service answers, every call fails with a readable text: nothing falls back to a file.
#include <libsecret/secret.h>

#include <string>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/platform.hpp"

namespace tenvra::platform {
namespace {

// Each item is found by two attributes, the caller's key and the app's identifier, so equal keys
// of two apps stay apart. All calls are synchronous and block until the service answers.
class SecretServiceStore final : public CredentialStore {
 public:
  // The schema name is derived first, since the last line moves the parameter away: "org.example"
  // gives "org.example.credential".
  explicit SecretServiceStore(std::string identifier) : schemaName_(identifier + ".credential") {
    schema_ = secret_schema_new(schemaName_.c_str(), SECRET_SCHEMA_NONE, "key", SECRET_SCHEMA_ATTRIBUTE_STRING, "app",
                                SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
    identifier_ = std::move(identifier);
  }
  ~SecretServiceStore() override { secret_schema_unref(schema_); }
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  std::optional<std::string> get(const std::string& key) override {
    GError* raw = nullptr;
    gchar* value =
        secret_password_lookup_sync(schema_, nullptr, &raw, "key", key.c_str(), "app", identifier_.c_str(), nullptr);
    // Must come before the null test: the lookup returns null both on an error and when nothing
    // matches, and only the error tells them apart.
    fail(raw);
    if (value == nullptr) return std::nullopt;
    std::string result(value);
    // The secret was copied into `result` above; this call wipes libsecret's own buffer as it
    // frees it.
    secret_password_free(value);
    return result;
  }

  void set(const std::string& key, const std::string& value) override {
    GError* raw = nullptr;
    const std::string label = identifier_ + " " + key;
    // An item with the same attributes is updated, not duplicated. The label is only what a
    // keyring manager displays; lookups ignore it.
    secret_password_store_sync(schema_, SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr, &raw, "key",
                               key.c_str(), "app", identifier_.c_str(), nullptr);
    fail(raw);
  }

  void remove(const std::string& key) override {
    GError* raw = nullptr;
    // The result is ignored because false without an error just means that nothing matched, so
    // removing an absent key succeeds quietly.
    secret_password_clear_sync(schema_, nullptr, &raw, "key", key.c_str(), "app", identifier_.c_str(), nullptr);
    fail(raw);
  }

 private:
  static void fail(GError* raw) {
    gtk::GErrorPtr error(raw);
    if (error) throw bridge::CommandError(std::string("credential store unavailable: ") + error->message);
  }

  std::string schemaName_;
  std::string identifier_;
  SecretSchema* schema_ = nullptr;
};

}  // namespace

std::unique_ptr<CredentialStore> makeCredentialStore(const std::string& identifier) {
  return std::make_unique<SecretServiceStore>(identifier);
}

}  // namespace tenvra::platform
