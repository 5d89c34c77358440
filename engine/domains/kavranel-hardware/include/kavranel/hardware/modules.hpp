/*
 * Declares three small record structs and four hardware modules built on them. Each module keeps a
 * List of records, a PlainCache of 10000 entries and two zero-initialized counters. The modules
 * differ only in their extra text sets and maps.
 */
#pragma once
// The hardware domain: four basic modules without a budget step or built-in tables.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kavranel/core/module.hpp"

namespace kavranel::hardware {

// A record of two or three texts and a few plain fields.
struct DeviceRecord {
  std::string first, second;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};
// Like DeviceRecord with a third text, and used only by FirmwareScanner.
struct ScanRecord {
  std::string first, second, third;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
};
// Value type of TpmManager::record_map.
struct PairRecord {
  std::string first, second;
  std::uint64_t value = 0;
};

class DeviceGuard : public kit::Module<DeviceGuard> {
 public:
  DeviceGuard();
  ~DeviceGuard();

  // Two independent text sets declared together.
  TextSet text_set_a, text_set_b;
  List<DeviceRecord> record_list;
  Locked<CountMap> value_map;
  PlainCache cache{10000};
  std::uint64_t counters[2] = {};
};

class TpmManager : public kit::Module<TpmManager> {
 public:
  TpmManager();
  ~TpmManager();

  List<DeviceRecord> record_list;
  TextKeyed<PairRecord> record_map;
  // Lists of 32-bit values, narrower than the 64-bit counters.
  TextKeyed<std::vector<std::uint32_t>> value_lists;
  PlainCache cache{10000};
  std::uint64_t counters[2] = {};
};

class SecureBoot : public kit::Module<SecureBoot> {
 public:
  SecureBoot();
  ~SecureBoot();

  List<DeviceRecord> record_list;
  TextKeyed<std::string> text_pairs;
  List<std::string> text_list;
  PlainCache cache{10000};
  std::uint64_t counters[2] = {};
};

class FirmwareScanner : public kit::Module<FirmwareScanner> {
 public:
  FirmwareScanner();
  ~FirmwareScanner();

  List<ScanRecord> record_list;
  TextKeyed<std::string> text_pairs;
  PlainCache cache{10000};
  std::uint64_t counters[2] = {};
};

}  // namespace kavranel::hardware
