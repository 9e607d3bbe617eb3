#pragma once
// A menu item of the self-service kiosk.

#include <string>

struct Food {
    std::string name;
    double price = 0;
    bool operator==(const Food&) const = default;
};
