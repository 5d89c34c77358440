#pragma once
// The intrusion-detection engine.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::network {

// state: pending
class IdsEngine : public kit::Module<IdsEngine> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"ids", 32 * MiB});
  explicit IdsEngine(bool option_flag);
  ~IdsEngine();

  TextCache cache{10000};
  bool option_flag;
};

}  // namespace kavranel::network
