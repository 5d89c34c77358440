/*
 * Registers the micro-segmentation domain, key "microseg", with three modules.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/microseg/modules.hpp"

namespace kavranel::catalogue {

void build_microseg(CatalogueBuilder& b) {
  b.begin_domain("microseg", "Micro-Segmentation");
  b.named<microseg::ZeroTrust>("Zero Trust");
  // This module is listed under the shorter name Lateral Movement, without the word Detector from
  // its type name.
  b.named<microseg::LateralMovementDetector>("Lateral Movement");
  b.named<microseg::MicroPerimeter>("Micro Perimeter");
  b.end_domain();
}

}  // namespace kavranel::catalogue
