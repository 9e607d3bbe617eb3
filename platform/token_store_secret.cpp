// The desktop's Secret Service (GNOME Keyring, KWallet's bridge, ...) through libsecret.
#ifdef CORVANE_HAVE_LIBSECRET

#include "platform/log.h"
#include "platform/token_store_backends.h"

// glib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <dlfcn.h>
#include <type_traits>

namespace corvane::detail {

namespace {

// libsecret is loaded when the store is first made, not with the program: with GIO and what that pulls in
// it took milliseconds of every start to load, and without a session bus it is never called at all.
struct SecretLibrary {
    decltype(&::secret_service_get_sync) secret_service_get_sync = nullptr;
    decltype(&::secret_password_lookup_sync) secret_password_lookup_sync = nullptr;
    decltype(&::secret_password_store_sync) secret_password_store_sync = nullptr;
    decltype(&::secret_password_clear_sync) secret_password_clear_sync = nullptr;
    decltype(&::secret_password_free) secret_password_free = nullptr;
    decltype(&::g_error_free) g_error_free = nullptr;
    decltype(&::g_object_unref) g_object_unref = nullptr;
    decltype(&::g_quark_to_string) g_quark_to_string = nullptr;
};

// The loaded library, or nullptr when it cannot be loaded (it stays loaded for the rest of the process).
const SecretLibrary* loadSecret() {
    static const SecretLibrary* const library = []() -> const SecretLibrary* {
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        static SecretLibrary l;
        bool complete = true;
        auto resolve = [&](auto& fn, const char* name) {  // GLib's functions come through libsecret's own needs
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            complete = complete && fn;
        };
        resolve(l.secret_service_get_sync, "secret_service_get_sync");
        resolve(l.secret_password_lookup_sync, "secret_password_lookup_sync");
        resolve(l.secret_password_store_sync, "secret_password_store_sync");
        resolve(l.secret_password_clear_sync, "secret_password_clear_sync");
        resolve(l.secret_password_free, "secret_password_free");
        resolve(l.g_error_free, "g_error_free");
        resolve(l.g_object_unref, "g_object_unref");
        resolve(l.g_quark_to_string, "g_quark_to_string");
        return complete ? &l : nullptr;
    }();
    return library;
}

// Only once makeSecretServiceTokenStore() has loaded the library.
const SecretLibrary& lib() { return *loadSecret(); }

const SecretSchema* schema() {
    static const SecretSchema s = {
        "com.corvane.pos.TokenStore",
        SECRET_SCHEMA_NONE,
        {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

// Only the failure's kind goes to the log: a message could echo a value.
void warn(const char* what, GError* error) {
    log::record("Corvane.tokenStore", what, log::kWarning, error ? lib().g_quark_to_string(error->domain) : "");
    if (error) lib().g_error_free(error);
}

class SecretServiceTokenStore : public TokenStore {
public:
    std::optional<std::string> read(const std::string& key) override {
        GError* error = nullptr;
        gchar* value = lib().secret_password_lookup_sync(schema(), nullptr, &error, "entry", key.c_str(), nullptr);
        if (error) {
            warn("The Secret Service could not be read", error);
            return std::nullopt;
        }
        if (!value) return std::nullopt;
        std::string out(value);
        lib().secret_password_free(value);
        return out;
    }
    bool write(const std::string& key, const std::string& value) override {
        GError* error = nullptr;
        const bool ok = lib().secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Corvane POS sign-in",
                                                         value.c_str(), nullptr, &error, "entry", key.c_str(), nullptr);
        if (error) {
            warn("The Secret Service refused to keep a value", error);
            return false;
        }
        return ok;
    }
    bool remove(const std::string& key) override {
        GError* error = nullptr;
        lib().secret_password_clear_sync(schema(), nullptr, &error, "entry", key.c_str(), nullptr);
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
    if (!loadSecret()) return nullptr;
    GError* error = nullptr;
    SecretService* service = lib().secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error || !service) {
        if (error) lib().g_error_free(error);
        return nullptr;
    }
    lib().g_object_unref(service);
    // A lookup proves that somebody answers on the bus for the service's name.
    gchar* probe = lib().secret_password_lookup_sync(schema(), nullptr, &error, "entry", "corvane-probe", nullptr);
    if (probe) lib().secret_password_free(probe);
    if (error) {
        lib().g_error_free(error);
        return nullptr;
    }
    return std::make_shared<SecretServiceTokenStore>();
}

}  // namespace corvane::detail

#endif  // CORVANE_HAVE_LIBSECRET
