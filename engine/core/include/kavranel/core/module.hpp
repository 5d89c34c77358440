#pragma once
// The module kit. A module is data: its stores built from the containers, its constants and tables,
// and a constexpr budget plan. What every module does the same way lives here once: the alert
// getter, the budget step and the blocks of the full template.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kavranel/core/alert.hpp"
#include "kavranel/core/containers.hpp"
#include "kavranel/core/memory_metrics.hpp"
#include "kavranel/core/reducers.hpp"
#include "kavranel/core/tiered_cache.hpp"

namespace kavranel {

inline constexpr std::uint64_t KiB = 1024;
inline constexpr std::uint64_t MiB = 1024 * KiB;

// A value behind its own reader-writer lock.
template <class T>
class Locked {
 public:
  template <class... Args>
  explicit Locked(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  template <class F>
  decltype(auto) read(F&& f) const {
    std::shared_lock lock(lock_);
    return std::forward<F>(f)(std::as_const(value_));
  }
  template <class F>
  decltype(auto) write(F&& f) {
    std::unique_lock lock(lock_);
    return std::forward<F>(f)(value_);
  }

 private:
  mutable std::shared_mutex lock_;
  T value_;
};

// The locked stores modules keep most, each under one name: a map keyed by text, a list, a set of
// texts and a queue over one reserved block.
template <class V>
using TextKeyed = Locked<HashMap<std::string, V>>;
template <class R>
using List = Locked<std::vector<R>>;
using TextSet = Locked<HashSet<std::string>>;
template <class T>
using Queue = Locked<ReservedDeque<T>>;

namespace kit {

struct Component {
  std::string_view name;
  std::uint64_t bytes;
};

// The components a module registers, in order, and the component its cache charges: the first
// registered one unless the plan names another.
template <std::size_t N>
struct BudgetPlan {
  std::array<Component, N> components;
  std::string_view cache_name{};

  constexpr std::string_view charged_name() const {
    return cache_name.empty() ? components[0].name : cache_name;
  }
};

template <class... C>
constexpr BudgetPlan<sizeof...(C)> budget(C... c) {
  return {{Component(c)...}, {}};
}

// A plan whose cache charges a name that the module does not register.
template <class... C>
constexpr BudgetPlan<sizeof...(C)> budget_charging(std::string_view cache_name, C... c) {
  return {{Component(c)...}, cache_name};
}

template <class M>
concept HasCache = requires(M& m) { m.cache.with_metrics(MetricsHandle{}, std::string_view{}); };

// The budget step: register every component in order, give the cache the registry and the name it
// charges, keep the handle.
template <class M, std::size_t N>
void apply_budget(M& module, const BudgetPlan<N>& plan, const MetricsHandle& registry) {
  for (const Component& c : plan.components) registry->register_component(c.name, c.bytes);
  if constexpr (HasCache<M>) {
    if constexpr (N > 0) module.cache.with_metrics(registry, plan.charged_name());
  }
  module.set_metrics(registry);
}

// A module's alert-list choice for the modules that keep none (unnamed components whose shape has
// no alert list): they have no getter either.
struct NoAlerts {};

// What every module has: its registry handle and its enabled flag.
// Derived declares `static constexpr auto budget = kit::budget(...)` when it has a budget step.
template <class Derived>
class ModuleBase {
 public:
  ModuleBase() = default;
  ModuleBase(const ModuleBase&) = delete;
  ModuleBase& operator=(const ModuleBase&) = delete;

  // Runs once, before the module is shared.
  void with_metrics(const MetricsHandle& registry)
    requires requires { Derived::budget; }
  {
    apply_budget(static_cast<Derived&>(*this), Derived::budget, registry);
  }

  const MetricsHandle& metrics() const { return metrics_; }
  void set_metrics(MetricsHandle m) { metrics_ = std::move(m); }
  bool enabled() const { return enabled_; }

 protected:
  MetricsHandle metrics_;
  bool enabled_ = true;
};

// A module with its alert list and the copying getter.
template <class Derived, class Alert = ModuleAlert>
class Module : public ModuleBase<Derived> {
 public:
  using AlertRecord = Alert;

  std::vector<Alert> alerts() const { return alert_list_.snapshot(); }

  // For tests and the few constructors that record something.
  AlertList<Alert>& alert_list() { return alert_list_; }

 protected:
  AlertList<Alert> alert_list_;
};

// A module without an alert list.
template <class Derived>
class Module<Derived, NoAlerts> : public ModuleBase<Derived> {};

// The capacities, sizes and functions of the full template's blocks; a module overrides what differs.
struct FullSizes {
  std::uint64_t cache_capacity = 5000;
  std::uint32_t bucket_count = 6;
  std::uint64_t per_bucket = 64;
  std::uint64_t window_capacity = 4096;
  Reducer reducer = reduce::percent_above_half_or_hundred;
  std::uint64_t history_capacity = 128;
  std::uint64_t map_max = 20000;
  std::optional<std::int64_t> retention_secs{};  // absent: no retention; 0 is a retention of 0 s
  double history_start = 0.0;       // the smoother's running value at construction
};

// The smoothed flavour folds floats with an EWMA; the counting flavour counts values.
struct Smoothed {
  using History = FloatHistory;
  static constexpr History::SmootherFn default_smoother = &smooth::ewma_smooth;
};
struct Counting {
  using History = CountHistory;
  static constexpr History::SmootherFn default_smoother = &smooth::count_values<std::uint64_t>;
};

// A bounded map's retention from a number of seconds: absent stays absent, below 0 is 0 s.
constexpr std::optional<std::chrono::seconds> retention_of(std::optional<std::int64_t> secs) {
  if (!secs) return std::nullopt;
  return std::chrono::seconds(std::max<std::int64_t>(0, *secs));
}
constexpr std::optional<std::chrono::seconds> retention_of(const FullSizes& s) { return retention_of(s.retention_secs); }

// The full template's sizes with the bound of the bounded map or the history's capacity that a
// constructor argument gives.
constexpr FullSizes with_map_max(FullSizes s, std::uint64_t max_entries) {
  s.map_max = max_entries;
  return s;
}
constexpr FullSizes with_history_capacity(FullSizes s, std::uint64_t capacity) {
  s.history_capacity = capacity;
  return s;
}

// Where a module's full-template blocks depart from the standard run.
struct BlockShape {
  bool text_map_first = false;  // the text map (with its counters) ahead of the bounded map
  bool text_list = true;        // the closing list of texts
};
inline constexpr BlockShape standard_blocks{};
inline constexpr BlockShape text_map_first{.text_map_first = true};
inline constexpr BlockShape no_text_list{.text_list = false};

namespace blocks {

template <class Flavour, class Record>
struct Head {
  using History = typename Flavour::History;

  Head(const FullSizes& s, typename History::SmootherFn smoother)
      : buckets(s.bucket_count, s.per_bucket),
        window(s.window_capacity, s.reducer),
        history(s.history_capacity, smoother, static_cast<typename History::State>(s.history_start)) {}

  Locked<BucketRing<Record>> buckets;
  Locked<SampleWindow<>> window;
  Locked<History> history;
  Locked<RowTable> rows;
};

// The bounded map, the audit state and the text map, in one of the two orders.
template <class Index, class MapRecord, bool IndexFirst>
struct Maps {
  explicit Maps(const FullSizes& s) : records(s.map_max, retention_of(s)) {}

  Locked<BoundedMap<std::string, MapRecord>> records;
  Locked<AuditState> audit;
  Locked<Index> index;
};
template <class Index, class MapRecord>
struct Maps<Index, MapRecord, true> {
  explicit Maps(const FullSizes& s) : records(s.map_max, retention_of(s)) {}

  Locked<Index> index;
  Locked<BoundedMap<std::string, MapRecord>> records;
  Locked<AuditState> audit;
};

template <bool Present>
struct Tail {
  List<std::string> text_list;
};
template <>
struct Tail<false> {};

}  // namespace blocks

// The standard blocks of the full template, each behind its own lock, in declared order: buckets,
// window, history, rows, records, audit, index, text_list (`Shape` moves the index ahead of the
// records or leaves the text list out). `Index` is the text map of the engine-side domains or the
// pair-weight map of the others.
template <class Flavour = Smoothed, class Index = TextMap, class Record = NumericRecord,
          class MapRecord = PlainRecord, BlockShape Shape = standard_blocks>
struct FullBlocks : blocks::Head<Flavour, Record>,
                    blocks::Maps<Index, MapRecord, Shape.text_map_first>,
                    blocks::Tail<Shape.text_list> {
  using History = typename Flavour::History;

  explicit FullBlocks(const FullSizes& s, typename History::SmootherFn smoother = Flavour::default_smoother)
      : blocks::Head<Flavour, Record>(s, smoother), blocks::Maps<Index, MapRecord, Shape.text_map_first>(s) {}
};

// The full blocks with the text map and plain records in a shape of their own.
template <BlockShape Shape, class Flavour = Smoothed>
using ShapedBlocks = FullBlocks<Flavour, TextMap, NumericRecord, PlainRecord, Shape>;

// The smoothed full blocks of the detection, response and operations domains: the text map, and
// buckets and bounded-map entries of the module's own records (numbers only unless it says).
template <class BucketRecord = NumericRecord, class MapRecord = NumericRecord, BlockShape Shape = standard_blocks>
using TextFull = FullBlocks<Smoothed, TextMap, BucketRecord, MapRecord, Shape>;

// The record of the data-family domains (data, compliance, privacy, crypto, regulatory, backup,
// exfiltration): a few texts, optional texts and lists of texts with their numbers.
template <std::size_t Texts, std::size_t Optional = 0, std::size_t Lists = 0>
struct Record {
  std::array<std::string, Texts> texts{};
  std::array<std::optional<std::string>, Optional> optional_texts{};
  std::array<std::vector<std::string>, Lists> lists{};
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
  double value = 0.0;
};

// The full template with the pair-weight index, smoothed or counting.
using PairFull = FullBlocks<Smoothed, PairWeightMap>;
using PairCountingFull = FullBlocks<Counting, PairWeightMap>;

}  // namespace kit
}  // namespace kavranel
