#pragma once
// The one root navigator and the one tree of state holders, reachable from anywhere (also from code that
// has no view at hand).
//
//   navigationService().popToFirst();                                   // back to the first screen
//   if (auto* nav = navigationService().navigatorKey.currentState()) nav->push(page);

#include "viewkit/navigator.h"
#include "viewkit/scope.h"

#include <QPointer>

class NavigationService {
public:
    // Gives access to the root navigator while it exists.
    class NavigatorKey {
    public:
        viewkit::Navigator* currentState() const { return navigator_; }
        void attach(viewkit::Navigator* n) { navigator_ = n; }

    private:
        QPointer<viewkit::Navigator> navigator_;
    };
    // Identifies the tree of state holders; made once with the service and never replaced.
    class ProvidersKey {
    public:
        viewkit::Scope* current() const { return scope_; }
        void attach(viewkit::Scope* s) { scope_ = s; }

    private:
        QPointer<viewkit::Scope> scope_;
    };

    static NavigationService& instance();

    NavigatorKey navigatorKey;
    ProvidersKey providersKey;

    // Pops the root navigator until its first route; nothing while there is no root navigator.
    void popToFirst();

private:
    NavigationService() = default;  // made on first use only
};

NavigationService& navigationService();
