// The desktop's Secret Service (GNOME Keyring, KWallet's bridge, ...) through libsecret.
#ifdef CORVANE_HAVE_LIBSECRET

#include "platform/token_store_backends.h"

#include "platform/log.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace corvane::detail {

namespace {

const SecretSchema* schema() {
    static const SecretSchema s = {"com.corvane.pos.TokenStore",
                                   SECRET_SCHEMA_NONE,
                                   {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Only the failure's kind goes to the log: a message could echo a value.
void warn(const char* what, GError* error) {
    log::record("Corvane.tokenStore", what, log::kWarning, error ? g_quark_to_string(error->domain) : "");
    if (error) g_error_free(error);
}

class SecretServiceTokenStore : public TokenStore {
public:
    std::optional<std::string> read(const std::string& key) override {
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "entry", key.c_str(), nullptr);
        if (error) {
            warn("The Secret Service could not be read", error);
            return std::nullopt;
        }
        if (!value) return std::nullopt;
        std::string out(value);
        secret_password_free(value);
        return out;
    }
    bool write(const std::string& key, const std::string& value) override {
        GError* error = nullptr;
        const bool ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Corvane POS sign-in",
                                                   value.c_str(), nullptr, &error, "entry", key.c_str(), nullptr);
        if (error) {
            warn("The Secret Service refused to keep a value", error);
            return false;
        }
        return ok;
    }
    bool remove(const std::string& key) override {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "entry", key.c_str(), nullptr);
        if (error) {
            warn("The Secret Service could not forget a value", error);
            return false;
        }
        return true;
    }
    std::string kind() const override { return "secret-service"; }
};

}  // namespace

std::shared_ptr<TokenStore> makeSecretServiceTokenStore() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error || !service) {
        if (error) g_error_free(error);
        return nullptr;
    }
    g_object_unref(service);
    // A lookup proves that somebody answers on the bus for the service's name.
    gchar* probe = secret_password_lookup_sync(schema(), nullptr, &error, "entry", "corvane-probe", nullptr);
    if (probe) secret_password_free(probe);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    return std::make_shared<SecretServiceTokenStore>();
}

}  // namespace corvane::detail

#endif  // CORVANE_HAVE_LIBSECRET
