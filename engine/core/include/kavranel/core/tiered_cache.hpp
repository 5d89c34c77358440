#pragma once
// A cache split into hot, warm and cold tiers whose cold tier holds values as LZ4 blocks of their
// compact JSON text. Entries only move down: hot, warm, cold, out.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "kavranel/core/error.hpp"
#include "kavranel/core/flat_map.hpp"
#include "kavranel/core/memory_metrics.hpp"

namespace kavranel {

using Bytes = std::vector<std::uint8_t>;

// The input's length as 4 little-endian bytes followed by the input as one LZ4 block; nothing for an
// input longer than one block can take.
std::optional<Bytes> lz4_compress_prepend_size(std::string_view input);

// A text longer than one LZ4 block can take: it stays uncompressed.
struct TooLongToCompress {
  std::size_t length = 0;
};

// The cold tier's form of a value, or why the value stays as it is.
using Compression = std::variant<Bytes, SerializationError, TooLongToCompress>;

// A JSON text as the cold tier keeps it.
Compression compress_text(std::string_view text);
// The reverse; an empty result for a damaged block.
std::string lz4_decompress_size_prepended(const Bytes& block);

struct TierCapacities {
  std::uint64_t hot = 0, warm = 0, cold = 0;
  friend bool operator==(const TierCapacities&, const TierCapacities&) = default;
};

// The golden-ratio split of a capacity (1/phi^2, 1/phi^3, the rest), before the minimum of one.
TierCapacities tier_shares(std::uint64_t capacity);

template <class Value>
struct CacheValue {
  struct Raw { Value value; };
  struct Compressed { Bytes bytes; };
  std::variant<Raw, Compressed> data;

  bool compressed() const { return std::holds_alternative<Compressed>(data); }
};

template <class Value>
struct CacheEntry {
  CacheValue<Value> value;
  std::chrono::steady_clock::time_point stored_at;
  std::uint64_t size = 0;
  std::uint32_t counter = 0;
};

// Writes a value as compact JSON and compresses it; a value that has no JSON text (invalid UTF-8)
// gives the serialization error.
template <class Value>
Compression compress_value(const Value& value) {
  try {
    const nlohmann::json j = value;
    return compress_text(j.dump());
  } catch (const nlohmann::json::exception& e) {
    return SerializationError{e.what()};
  }
}

template <class Key, class Value>
class TieredCache {
 public:
  using Entry = CacheEntry<Value>;
  using Tier = FlatMap<Key, Entry>;

  explicit TieredCache(std::uint64_t capacity) {
    const TierCapacities s = tier_shares(capacity);
    hot_.reserve(s.hot);
    warm_.reserve(s.warm);
    cold_.reserve(s.cold);
    hot_capacity_ = std::max<std::uint64_t>(1, s.hot);
    warm_capacity_ = std::max<std::uint64_t>(1, s.warm);
    cold_capacity_ = std::max<std::uint64_t>(1, s.cold);
  }
  TieredCache(const TieredCache&) = delete;
  TieredCache& operator=(const TieredCache&) = delete;

  // Gives the cache the registry and the component it charges from now on.
  void with_metrics(MetricsHandle metrics, std::string_view name) {
    metrics_ = std::move(metrics);
    name_ = std::string(name);
  }

  void insert(Key key, Value value, std::uint64_t size) {
    std::unique_lock hot_lock(hot_lock_);
    if (hot_.size() >= hot_capacity_) {
      auto hot_victim = take_oldest(hot_);
      std::unique_lock warm_lock(warm_lock_);
      if (warm_.size() >= warm_capacity_) {
        auto warm_victim = take_oldest(warm_);
        std::unique_lock cold_lock(cold_lock_);
        if (cold_.size() >= cold_capacity_) {
          auto evicted = take_oldest(cold_);
          release(evicted.second.size);
        }
        store(cold_, std::move(warm_victim.first), to_cold(std::move(warm_victim.second)));
      }
      Entry moved{std::move(hot_victim.second.value), now(), hot_victim.second.size, 1};
      store(warm_, std::move(hot_victim.first), std::move(moved));
    }
    store(hot_, std::move(key), Entry{{typename CacheValue<Value>::Raw{std::move(value)}}, now(), size, 1});
    bytes_used_.fetch_add(size, std::memory_order_relaxed);
    if (metrics_) (void)metrics_->record_allocation(name_, size);
  }

  // Read-only views for inspection.
  TierCapacities capacities() const { return {hot_capacity_, warm_capacity_, cold_capacity_}; }
  std::uint64_t bytes_used() const { return bytes_used_.load(std::memory_order_relaxed); }
  const std::string& name() const { return name_; }
  const MetricsHandle& metrics() const { return metrics_; }
  std::chrono::seconds ttl() const { return ttl_; }
  bool compress_cold() const { return compress_cold_; }
  // The entries each tier's table holds without growing.
  TierCapacities room() const {
    std::shared_lock h(hot_lock_), w(warm_lock_), c(cold_lock_);
    return {hot_.capacity(), warm_.capacity(), cold_.capacity()};
  }
  TierCapacities sizes() const {
    std::shared_lock h(hot_lock_), w(warm_lock_), c(cold_lock_);
    return {hot_.size(), warm_.size(), cold_.size()};
  }
  template <class F> void visit_hot(F&& f) const { visit(hot_lock_, hot_, f); }
  template <class F> void visit_warm(F&& f) const { visit(warm_lock_, warm_, f); }
  template <class F> void visit_cold(F&& f) const { visit(cold_lock_, cold_, f); }

 private:
  static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }

  template <class F>
  static void visit(std::shared_mutex& m, const Tier& t, F& f) {
    std::shared_lock lock(m);
    for (const auto& [k, e] : t) f(k, e);
  }

  static std::pair<Key, Entry> take_oldest(Tier& tier) {
    auto oldest = tier.begin();
    for (auto it = tier.begin(); it != tier.end(); ++it)
      if (it->second.stored_at < oldest->second.stored_at) oldest = it;
    return tier.take(oldest);
  }

  // An entry stored over one of the same key gives the replaced entry's bytes back, so that the
  // counters only ever hold the bytes of entries the cache still has.
  void store(Tier& tier, Key key, Entry entry) {
    auto [it, inserted] = tier.try_emplace(std::move(key), std::move(entry));
    if (!inserted) {
      release(it->second.size);
      it->second = std::move(entry);
    }
  }

  Entry to_cold(Entry victim) {
    CacheValue<Value> value = std::move(victim.value);
    std::uint64_t size = victim.size;
    if (compress_cold_) {
      if (auto* raw = std::get_if<typename CacheValue<Value>::Raw>(&value.data)) {
        auto result = compress_value(raw->value);
        if (auto* bytes = std::get_if<Bytes>(&result)) {
          const std::uint64_t compressed = bytes->size();
          if (compressed < size) {
            release(size - compressed);
            size = compressed;
          }
          value.data = typename CacheValue<Value>::Compressed{std::move(*bytes)};
        }
      }
    }
    return Entry{std::move(value), now(), size, 0};
  }

  void release(std::uint64_t bytes) {
    bytes_used_.fetch_sub(bytes, std::memory_order_relaxed);
    if (metrics_) metrics_->record_release(name_, bytes);
  }

  std::string name_;
  std::chrono::seconds ttl_{300};
  mutable std::shared_mutex hot_lock_, warm_lock_, cold_lock_;
  Tier hot_, warm_, cold_;
  std::uint64_t hot_capacity_ = 1, warm_capacity_ = 1, cold_capacity_ = 1;
  MetricsHandle metrics_;
  std::atomic<std::uint64_t> bytes_used_{0};
  std::uint32_t aux_value_ = 3;
  bool compress_cold_ = true;
};

// The cache most modules keep: text keys, text values.
using TextCache = TieredCache<std::string, std::string>;
// Text keys, plain number values.
using PlainCache = TieredCache<std::string, std::uint64_t>;
using NumberCache = TieredCache<std::uint64_t, std::uint64_t>;

}  // namespace kavranel
