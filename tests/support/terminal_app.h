#pragma once
// The root view as the program builds it: the application's own repositories and state holders, with the
// session kept by the given auth client over the given document database (a local cloud's), shown at the
// given size. Sign-in then goes through the real pages or AuthCubit.
//
//   auto app = testsupport::makeTerminalApp(cloud->auth(), cloud->firestore());

#include "app/app_registry.h"
#include "app/my_app.h"
#include "features/auth/data/firebase_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"

#include <QApplication>
#include <QSize>

#include <chrono>
#include <memory>

namespace testsupport {

inline std::unique_ptr<MyApp> makeTerminalApp(cloud::Auth& auth, cloud::Firestore& db, QSize size = QSize(1280, 720)) {
    auto app = std::make_unique<MyApp>(
        [&auth, &db](AppScope& s) {
            registerRepositories(s);
            s.put<AuthRepo>(std::make_unique<FirebaseAuthRepo>(auth, db, nullptr));
        },
        [](AppScope& s) {
            registerStateHolders(s);
            s.provide<AuthCubit>([](AppScope& sc) {
                auto c = std::make_unique<AuthCubit>(sc.get<AuthRepo>(), std::chrono::milliseconds(1));
                (void)c->checkAuth();
                return c;
            });
        });
    app->resize(size);
    app->show();
    QApplication::setActiveWindow(app.get());
    return app;
}

}  // namespace testsupport
