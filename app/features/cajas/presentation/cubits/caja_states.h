#pragma once
// States of CajaCubit. None carries a failure text: the views show their own fixed sentences.

#include "features/cajas/domain/entities/caja.h"

#include <variant>
#include <vector>

struct CajaInitial {};
struct CajaLoading {};
struct CajaLoaded {
    std::vector<Caja> cajas;  // exactly the one register just read
};
struct CajaUploading {};
struct CajaError {};

using CajaState = std::variant<CajaInitial, CajaLoading, CajaLoaded, CajaUploading, CajaError>;
