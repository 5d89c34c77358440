#include "domains.hpp"
#include "kavranel/catalogue.hpp"

namespace kavranel::catalogue {

void build_crypto(CatalogueBuilder& b) {
  b.begin_domain("crypto", "Cryptography");
  b.end_domain();
}

}  // namespace kavranel::catalogue
