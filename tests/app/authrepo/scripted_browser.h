#pragma once
// A sign-in window for tests: plays the user by answering the authorization address with a redirect.

#include "features/auth/data/oauth_browser.h"

#include <QUrlQuery>

#include <functional>
#include <optional>
#include <vector>

// Plays the user in the sign-in window: reads the authorization address and answers with a redirect.
class ScriptedBrowser : public OAuthBrowser {
public:
    // Given the authorization URL's query, the redirect's query; none: the user closes the window.
    std::function<std::optional<QString>(const QUrlQuery&)> user = [](const QUrlQuery& q) {
        return std::optional<QString>("code=auth-code-1&state=" + q.queryItemValue("state"));
    };
    std::vector<QUrl> opened;
    QString scheme;
    int cleared = 0;

    QCoro::Task<std::optional<QUrl>> authorize(QUrl url, QString callbackScheme) override {
        opened.push_back(url);
        scheme = callbackScheme;
        auto answer = user(QUrlQuery(url));
        if (!answer) co_return std::nullopt;
        co_return QUrl(callbackScheme + ":/oauthredirect?" + *answer);
    }
    void clearSession() override { ++cleared; }
};
