#pragma once
// The state containers modules are made of. None has a lock of its own: a module puts each behind
// a Locked<> where it needs one. Room is reserved at construction where a capacity is given;
// reserving never touches the pages an empty container does not use.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kavranel/core/flat_map.hpp"
#include "kavranel/core/reducers.hpp"

namespace kavranel {

// The map of every module store: reserved room is free until used.
template <class K, class V>
using HashMap = FlatMap<K, V>;
// Counts by text.
using CountMap = HashMap<std::string, std::uint64_t>;

// Reserves room for n elements; room beyond the largest allocation stops the process.
template <class T>
void reserve_room(std::vector<T>& v, std::size_t n) {
  if (n > v.max_size()) detail::capacity_overflow();
  v.reserve(n);
}

// A double-ended queue over one reserved block: push at the back, pop at the front, and room for
// the capacity given up front without growing.
template <class T>
class ReservedDeque {
 public:
  ReservedDeque() = default;
  explicit ReservedDeque(std::size_t room) { reserve_room(items_, room); }

  std::size_t size() const { return items_.size() - head_; }
  bool empty() const { return size() == 0; }
  std::size_t room() const { return items_.capacity(); }

  void push_back(T v) {
    if (head_ > 0 && items_.size() == items_.capacity()) compact();
    items_.push_back(std::move(v));
  }
  void pop_front() {
    if (!empty()) ++head_;
    if (empty()) {
      items_.clear();
      head_ = 0;
    }
  }
  const T& front() const { return items_[head_]; }
  const T& back() const { return items_.back(); }
  std::span<const T> view() const { return std::span<const T>(items_).subspan(head_); }

 private:
  void compact() {
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
  std::vector<T> items_;
  std::size_t head_ = 0;
};

// A bounded list of samples that a reducer turns into one value.
template <class S = Sample, class V = double>
struct SampleWindow {
  using ReducerFn = V (*)(std::span<const S>);

  SampleWindow(std::uint64_t capacity, ReducerFn reducer) : reducer(reducer), capacity(capacity) {}

  // Adds a sample, dropping the oldest beyond the capacity.
  void add(S s) {
    if (capacity == 0) return;
    if (samples.size() >= capacity) samples.erase(samples.begin());
    samples.push_back(std::move(s));
  }
  V reduce() const { return reducer(samples); }

  std::optional<V> value;
  std::vector<S> samples;
  ReducerFn reducer;
  std::optional<ReducerFn> second;
  std::uint64_t capacity;
};

// A bounded history of values folded into a running state by a smoother.
template <class V = double, class S_ = double>
struct SmoothedHistory {
  using Value = V;
  using State = S_;
  using SmootherFn = void (*)(State&, std::span<const V>);

  SmoothedHistory(std::uint64_t capacity, SmootherFn smoother, State start = State{})
      : values(capacity), state(start), smoother(smoother), capacity(capacity) {}

  // Folds a run of new values into the state and keeps the latest `capacity` of them.
  void push(std::span<const V> run) {
    smoother(state, run);
    for (const V& v : run) {
      if (capacity == 0) break;
      if (values.size() >= capacity) values.pop_front();
      values.push_back(v);
    }
  }

  ReservedDeque<V> values;
  State state;
  SmootherFn smoother;
  std::uint64_t capacity;
  std::uint64_t word_a = 0, word_b = 0, word_c = 0;
};

using FloatHistory = SmoothedHistory<double, double>;
using CountHistory = SmoothedHistory<std::uint64_t, std::uint64_t>;

// A ring of bounded record queues, built bucket 0 first.
template <class Record, class Summary = Record>
struct BucketRing {
  using MergeFn = Summary (*)(const Summary&, const Summary&);

  BucketRing(std::uint32_t bucket_count, std::uint64_t per_bucket, std::optional<MergeFn> merge = std::nullopt)
      : bucket_capacity(per_bucket), merge(merge), bucket_count(bucket_count) {
    reserve_room(buckets, bucket_count);
    for (std::uint32_t i = 0; i < bucket_count; ++i) buckets.emplace_back(per_bucket);
  }

  // Appends to the current bucket, dropping its oldest record when it is full.
  void add(Record r) {
    if (buckets.empty() || bucket_capacity == 0) return;
    auto& b = buckets[position % bucket_count];
    if (b.size() >= bucket_capacity) b.pop_front();
    b.push_back(std::move(r));
  }
  // Moves on to the next bucket, emptying it.
  void rotate() {
    if (buckets.empty()) return;
    ++position;
    buckets[position % bucket_count] = ReservedDeque<Record>(bucket_capacity);
  }

  std::vector<ReservedDeque<Record>> buckets;
  std::uint64_t bucket_capacity;
  std::uint64_t position = 0;
  std::optional<MergeFn> merge;
  std::uint32_t bucket_count;
};

// A bounded table of rows with labels and an index.
struct RowCell {
  enum class Kind : std::uint8_t { Pair, Link, Text, Number };
  Kind kind = Kind::Text;
  std::string first;
  std::string second;
  double number = 0.0;
};

struct Row {
  std::vector<RowCell> cells;
  std::uint64_t id = 0;
  double weight = 0.0;
};

struct RowTable {
  bool add(Row r) {
    if (rows.size() >= capacity) return false;
    rows.push_back(std::move(r));
    return true;
  }

  std::vector<Row> rows;
  std::vector<std::string> labels;
  HashMap<std::string, std::string> index;
  std::uint64_t capacity = 64;
  bool flag = true;
};

// A map with a maximum number of entries and an optional retention time.
template <class Key, class Record>
struct BoundedMap {
  explicit BoundedMap(std::uint64_t max_entries, std::optional<std::chrono::seconds> retention = std::nullopt)
      : max_entries(max_entries), retention(retention) {
    entries.reserve(max_entries);
  }

  // Stores or replaces an entry; a new key is refused once the map is at its bound.
  bool put(Key k, Record r) {
    if (auto it = entries.find(k); it != entries.end()) {
      it->second = std::move(r);
      return true;
    }
    if (entries.size() >= max_entries) return false;
    entries.emplace(std::move(k), std::move(r));
    ++count;
    return true;
  }

  HashMap<Key, Record> entries;
  std::uint64_t max_entries;
  std::uint64_t count = 0;
  std::optional<std::chrono::seconds> retention;
};

// Three maps and two counters.
struct AuditState {
  AuditState() = default;
  static AuditState with_capacity(std::size_t n) {
    AuditState a;
    a.by_id.reserve(n);
    a.by_text.reserve(n);
    a.pairs.reserve(n);
    return a;
  }

  HashMap<std::uint64_t, std::string> by_id;
  HashMap<std::string, std::uint64_t> by_text;
  HashMap<std::uint64_t, std::uint64_t> pairs;
  std::uint64_t first_counter = 0;
  std::uint64_t second_counter = 0;
};

// A fixed-capacity ring of entries with a window size.
template <class Entry>
struct RingBuffer {
  RingBuffer(std::uint64_t capacity, std::uint64_t window) : capacity(capacity), window(window) {
    if (capacity > 0) reserve_room(entries, static_cast<std::size_t>(capacity));
  }

  void push(Entry e) {
    if (capacity == 0) return;
    if (entries.size() < capacity) {
      entries.push_back(std::move(e));
    } else {
      entries[position % capacity] = std::move(e);
      wrapped = true;
    }
    position = (position + 1) % capacity;
  }

  std::vector<Entry> entries;
  std::uint64_t capacity;
  std::uint64_t window;
  std::uint64_t position = 0;
  bool wrapped = false;
};

// A map from a text to a (text, number) pair with three counters.
struct TextMap {
  HashMap<std::string, std::pair<std::string, std::uint64_t>> entries;
  std::uint64_t counter_1 = 0;
  std::uint64_t counter_2 = 0;
  std::uint32_t counter_3 = 0;
};

// Weights of text pairs; a pair set to the default weight is removed.
struct PairWeightMap {
  void set(const std::string& a, const std::string& b, double w) {
    if (w == default_weight) {
      weights.erase(std::pair{a, b});
    } else {
      weights.insert_or_assign(std::pair{a, b}, w);
    }
  }
  double get(const std::string& a, const std::string& b) const {
    auto it = weights.find(std::pair{a, b});
    return it == weights.end() ? default_weight : it->second;
  }

  HashMap<std::pair<std::string, std::string>, double> weights;
  double default_weight = 0.0;
  std::uint64_t word_a = 0, word_b = 0;
};

// Two or three texts, the entries of some modules' built-in lists.
struct TextPair {
  std::string first, second;
};
struct TextTriple {
  std::string first, second, third;
};

// The plain record most modules keep in their stores: one text and a few numbers.
struct PlainRecord {
  std::string key;
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
  double score = 0.0;
};

// A record of numbers only.
struct NumericRecord {
  std::int64_t timestamp = 0;
  std::uint64_t count = 0;
  double value = 0.0;
};

// A bucket record that owns N maps from a text to a count beside its numbers.
template <std::size_t N>
struct CountingRecord {
  std::array<CountMap, N> counts;
  std::int64_t timestamp = 0;
  std::uint64_t total = 0;
  double value = 0.0;
};

// A bucket record that owns one list of texts beside its numbers.
struct TextListRecord {
  std::vector<std::string> texts;
  std::int64_t timestamp = 0;
  std::uint64_t total = 0;
  double value = 0.0;
};

}  // namespace kavranel
