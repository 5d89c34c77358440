#pragma once
// The one declaration of the façade's header that the catalogue's order file needs, against the
// recording builder (see catalogue.hpp beside this file).

#include "kavranel/catalogue.hpp"

namespace kavranel {

void build_catalogue(CatalogueBuilder& builder);

}  // namespace kavranel
