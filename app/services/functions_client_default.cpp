#include "cloud/auth.h"
#include "services/functions_client.h"

QCoro::Task<std::optional<QString>> FunctionsClient::currentIdToken() {
    try {
        auto& auth = cloud::Auth::instance();
        if (!auth.currentUser()) co_return std::nullopt;
        co_return co_await auth.getIdToken(false);
    } catch (const cloud::AuthException& e) {
        if (e.code() == "no-current-user") co_return std::nullopt;
        co_return QString();
    } catch (...) {
        co_return QString();
    }
}

QCoro::Task<std::optional<QString>> FunctionsClient::signedInIdToken() {
    if (!cloud::Auth::hasInstance()) co_return std::nullopt;  // no auth client: nobody can be signed in
    cloud::Auth& auth = cloud::Auth::instance();
    if (!auth.currentUser()) co_return std::nullopt;
    try {
        co_return co_await auth.getIdToken(false);
    } catch (const cloud::AuthException& e) {
        // Signed out while the token was asked for: nobody is signed in. Any other failure is the caller's.
        if (e.code() == "no-current-user") co_return std::nullopt;
        throw;
    }
}
