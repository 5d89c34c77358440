#pragma once
// The Anti-Phishing domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::phishing {

class LookalikeDomain : public kit::Module<LookalikeDomain> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"lookalike_cache", 4 * MiB}, kit::Component{"lookalike_audit", 256 * KiB});
  LookalikeDomain();
  ~LookalikeDomain();

  // state: pending
};

class LinkScanner : public kit::Module<LinkScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"link_scanner", 8 * MiB});
  LinkScanner();
  ~LinkScanner();

  // state: pending
};

class QrScanner : public kit::Module<QrScanner> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"qr_scanner", 1 * MiB});
  QrScanner();
  ~QrScanner();

  // state: pending
};

class VishingDetector : public kit::Module<VishingDetector> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"vishing_cache", 2 * MiB}, kit::Component{"vishing_audit", 1 * MiB});
  VishingDetector();
  ~VishingDetector();

  // state: pending
};

}  // namespace kavranel::phishing
