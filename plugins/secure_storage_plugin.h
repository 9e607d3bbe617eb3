#pragma once
// Secure storage: a key-value store whose values are kept encrypted by the machine's token store
// (Windows data protection; the Secret Service or an encrypted file elsewhere). Values are never logged.
//
//   "write"       {"key", "value"} -> null     (error "not-persisted" when the store refused it)
//   "read"        {"key"}          -> the value text, or null when absent
//   "containsKey" {"key"}          -> bool
//   "delete"      {"key"}          -> null

namespace engine {
class PluginRegistrar;
}

namespace plugins {

inline constexpr const char* kSecureStorageChannel = "corvane/secure_storage";
inline constexpr const char* kSecureStorageRegistrar = "SecureStoragePlugin";

void secureStoragePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

}  // namespace plugins
