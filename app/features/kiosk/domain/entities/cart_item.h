#pragma once
// A line of the kiosk's cart (the kiosk is not offered; the type keeps the kiosk state holders whole).

struct CartItem {};
