#pragma once
// What the sales screen has the state holders load, none of it awaited: everything at its start and again
// when the cloud comes back, and the catalogue side, the organisation and the register on "Actualizar
// datos".
//
//   if (auto registerId = salesscreen::startRegisterId(auth)) salesscreen::loadSalesData(scope, ...);

#include <optional>
#include <string>

class AuthCubit;
struct AppUser;
namespace viewkit {
class Scope;
}

namespace salesscreen {

// The register the screen loads by: the active cash register, else the active card register; none when
// neither is set.
std::optional<std::string> startRegisterId(const AuthCubit& auth);
// The branch (and its live document), its inventory and categories, the organisation's catalogue, the
// organisation, the register and the contacts.
void loadSalesData(viewkit::Scope& scope, const std::string& branchId, const std::string& registerId,
                   const std::string& orgId);
// "Actualizar datos": the inventory, categories, catalogue, organisation and the user's own register
// (`cajaId`, the empty text when the user has none); the branch and the contacts are not read again.
void refreshSalesData(viewkit::Scope& scope, const AppUser& user);

}  // namespace salesscreen
