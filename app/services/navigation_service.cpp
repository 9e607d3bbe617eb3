/*
 * Holds the single navigation service, built on first use, and pops its navigator only while one
 * is attached.
 */
#include "services/navigation_service.h"

NavigationService& NavigationService::instance() {
    static NavigationService service;
    return service;
}

NavigationService& navigationService() { return NavigationService::instance(); }

void NavigationService::popToFirst() {
    if (auto* nav = navigatorKey.currentState()) nav->popUntilFirst();
}
