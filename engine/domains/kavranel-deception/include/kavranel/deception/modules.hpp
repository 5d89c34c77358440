#pragma once
// The Deception Tech domain.

#include <cstdint>

#include "kavranel/core/module.hpp"

namespace kavranel::deception {

class DnsCanary : public kit::Module<DnsCanary> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"dns_canary", 2 * MiB});
  DnsCanary();
  ~DnsCanary();
};

class HoneyFile : public kit::Module<HoneyFile> {
 public:
  // state: pending
  static constexpr auto budget = kit::budget(kit::Component{"honey_file", 1 * MiB});
  HoneyFile();
  ~HoneyFile();
};

class AttackerProfiler : public kit::Module<AttackerProfiler> {
 public:
  // state: pending
  AttackerProfiler();
  ~AttackerProfiler();
};

class DecoyNetwork : public kit::Module<DecoyNetwork> {
 public:
  // state: pending
  DecoyNetwork();
  ~DecoyNetwork();
};

class HoneyToken : public kit::Module<HoneyToken> {
 public:
  // state: pending
  HoneyToken();
  ~HoneyToken();
};

class HoneypotManager : public kit::Module<HoneypotManager> {
 public:
  // state: pending
  HoneypotManager();
  ~HoneypotManager();
};

}  // namespace kavranel::deception
