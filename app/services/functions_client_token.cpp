/*
 * Maps the auth client's state to three outcomes: none without a user, an empty text when fetching
 * the token fails, otherwise the token.
 */
#include "services/functions_client.h"

#include "cloud/auth.h"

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
