#pragma once
// An open-addressing hash map whose reserved room costs nothing until it is used: the control
// bytes of an empty table are zero, and large tables are mapped from the system on demand, so a
// table reserved for a hundred thousand entries touches no page until the first insertion.
// Iteration order is unspecified.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <tuple>
#include <new>
#include <stdexcept>
#include <utility>

#include <string>
#include <string_view>
#include <type_traits>

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <xxhash.h>

namespace kavranel {

// A fresh hash key for every map and set: a per-process random base drawn once from the system,
// stepped by one per instance and scrambled, so that no two tables share a key and no key can be
// guessed from another process.
std::uint64_t fresh_hash_key() noexcept;

// A keyed hasher: every instance takes a key of its own. Texts hash by content (XXH3 keyed by the
// instance's key), so a map keyed by std::string is looked up with a std::string_view or a literal
// without building a string; other keys hash with Abseil's hash over the key and the value.
struct KeyHash {
  using is_transparent = void;

  KeyHash() noexcept : key(fresh_hash_key()) {}

  std::size_t operator()(std::string_view s) const { return XXH3_64bits_withSeed(s.data(), s.size(), key); }
  std::size_t operator()(const std::string& s) const { return (*this)(std::string_view(s)); }
  std::size_t operator()(const char* s) const { return (*this)(std::string_view(s)); }
  template <class T>
    requires(!std::is_convertible_v<const T&, std::string_view>)
  std::size_t operator()(const T& v) const {
    return absl::Hash<std::tuple<const std::uint64_t&, const T&>>{}(std::tie(key, v));
  }

  std::uint64_t key;
};

struct KeyEq {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return a == b;
  }
};

namespace detail {
// Room that no allocation can hold: the process stops, as it does when memory runs out.
[[noreturn]] void capacity_overflow();

// Blocks from this size on (four pages) come straight from the system, zero and untouched until
// used, and are released to it. From the heap, calloc clears a block that reuses freed memory, and
// the stores' reserved room would be resident from the start.
inline constexpr std::size_t kMappedBlock = 16 * 1024;

inline void* zeroed_block(std::size_t bytes) {
  if (bytes >= kMappedBlock) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  void* p = std::calloc(1, bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

inline void release_block(void* p, std::size_t bytes) {
  if (!p) return;
  if (bytes >= kMappedBlock) {
    munmap(p, bytes);
  } else {
    std::free(p);
  }
}
}  // namespace detail

template <class K, class V, class Hash = KeyHash, class Eq = KeyEq>
class FlatMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;
  using size_type = std::size_t;

 private:
  // 0: never used; 1: erased; 0x80 | 7 bits of the hash: in use.
  static constexpr std::uint8_t kEmpty = 0, kErased = 1;
  static bool full(std::uint8_t c) { return c & 0x80; }
  static std::uint8_t tag(std::size_t h) { return static_cast<std::uint8_t>(0x80 | (h & 0x7F)); }
  static std::size_t start(std::size_t h) { return h >> 7; }

 public:
  template <bool Const>
  class Iter {
    using Map = std::conditional_t<Const, const FlatMap, FlatMap>;

   public:
    using value_type = FlatMap::value_type;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iter() = default;
    Iter(Map* m, std::size_t i) : m_(m), i_(i) { skip(); }
    template <bool C = Const, class = std::enable_if_t<C>>
    Iter(const Iter<false>& o) : m_(o.m_), i_(o.i_) {}  // NOLINT(implicit)

    reference operator*() const { return m_->slots_[i_]; }
    pointer operator->() const { return &m_->slots_[i_]; }
    Iter& operator++() {
      ++i_;
      skip();
      return *this;
    }
    Iter operator++(int) {
      Iter t = *this;
      ++*this;
      return t;
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }

   private:
    friend class FlatMap;
    template <bool>
    friend class Iter;
    void skip() {
      while (i_ < m_->capacity_ && !full(m_->ctrl_[i_])) ++i_;
    }
    Map* m_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  FlatMap() = default;
  // A copy keeps the original's hasher.
  FlatMap(const FlatMap& o) : hash_(o.hash_) {
    reserve(o.size_);
    for (const auto& kv : o) emplace(kv.first, kv.second);
  }
  FlatMap(FlatMap&& o) noexcept { swap(o); }
  FlatMap& operator=(FlatMap o) noexcept {
    swap(o);
    return *this;
  }
  ~FlatMap() { destroy(); }

  void swap(FlatMap& o) noexcept {
    std::swap(ctrl_, o.ctrl_);
    std::swap(slots_, o.slots_);
    std::swap(capacity_, o.capacity_);
    std::swap(size_, o.size_);
    std::swap(used_, o.used_);
    std::swap(block_bytes_, o.block_bytes_);
    std::swap(hash_, o.hash_);
  }

  size_type size() const { return size_; }
  const Hash& hash_function() const { return hash_; }
  bool empty() const { return size_ == 0; }
  // The number of entries the table holds without growing.
  size_type capacity() const { return capacity_ - capacity_ / 8; }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, capacity_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, capacity_); }

  // Room for n entries; a request for none reserves nothing.
  void reserve(size_type n) {
    if (n == 0 || (n <= capacity() && capacity_ > 0)) return;
    rehash_to(table_size_for(n));
  }

  template <class Q>
  iterator find(const Q& key) {
    return iterator(this, locate(key));
  }
  template <class Q>
  const_iterator find(const Q& key) const {
    return const_iterator(this, locate(key));
  }
  template <class Q>
  bool contains(const Q& key) const {
    return locate(key) != capacity_;
  }
  template <class Q>
  size_type count(const Q& key) const {
    return contains(key) ? 1 : 0;
  }
  template <class Q>
  V& at(const Q& key) {
    const std::size_t i = locate(key);
    if (i == capacity_) throw std::out_of_range("FlatMap::at");
    return slots_[i].second;
  }
  template <class Q>
  const V& at(const Q& key) const {
    const std::size_t i = locate(key);
    if (i == capacity_) throw std::out_of_range("FlatMap::at");
    return slots_[i].second;
  }

  template <class KK, class... Args>
  std::pair<iterator, bool> try_emplace(KK&& key, Args&&... args) {
    const std::size_t h = hash_(key);
    if (std::size_t i = locate_hashed(key, h); i != capacity_) return {iterator(this, i), false};
    if (used_ + 1 > capacity()) {
      // Erased slots are reclaimed at the same size while the entries fit: taking and inserting
      // at a constant size never grows the table.
      if (capacity_ > 0 && size_ + 1 <= capacity()) {
        rehash_to(capacity_);
      } else {
        rehash_to(table_size_for(std::max<size_type>(size_ + 1, capacity_ == 0 ? 1 : size_ * 2)));
      }
    }
    const std::size_t i = free_slot(h);
    new (&slots_[i]) value_type(std::piecewise_construct, std::forward_as_tuple(std::forward<KK>(key)),
                                std::forward_as_tuple(std::forward<Args>(args)...));
    if (ctrl_[i] == kEmpty) ++used_;
    ctrl_[i] = tag(h);
    ++size_;
    return {iterator(this, i), true};
  }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    value_type kv(std::forward<Args>(args)...);
    return try_emplace(std::move(const_cast<K&>(kv.first)), std::move(kv.second));
  }
  std::pair<iterator, bool> insert(value_type kv) { return emplace(std::move(kv)); }
  template <class KK, class VV>
  std::pair<iterator, bool> insert_or_assign(KK&& key, VV&& value) {
    auto r = try_emplace(std::forward<KK>(key), std::forward<VV>(value));
    if (!r.second) r.first->second = std::forward<VV>(value);
    return r;
  }
  template <class KK>
  V& operator[](KK&& key) {
    return try_emplace(std::forward<KK>(key)).first->second;
  }

  void erase(iterator it) { erase_at(it.i_); }
  void erase(const_iterator it) { erase_at(it.i_); }
  template <class Q>
  size_type erase(const Q& key) {
    const std::size_t i = locate(key);
    if (i == capacity_) return 0;
    erase_at(i);
    return 1;
  }
  // Removes the entry and hands it over.
  std::pair<K, V> take(iterator it) {
    auto& kv = slots_[it.i_];
    std::pair<K, V> out(std::move(const_cast<K&>(kv.first)), std::move(kv.second));
    erase_at(it.i_);
    return out;
  }

  void clear() {
    for (std::size_t i = 0; i < capacity_; ++i)
      if (full(ctrl_[i])) slots_[i].~value_type();
    if (capacity_) std::memset(ctrl_, 0, capacity_);
    size_ = used_ = 0;
  }

 private:
  static std::size_t table_size_for(size_type n) {
    // Room for n at a load of at most 7/8, as a power of two of at least 8; a table whose block
    // would exceed the largest allocation stops the process.
    constexpr std::size_t largest = static_cast<std::size_t>(PTRDIFF_MAX) / (sizeof(value_type) + 1);
    if (n > largest) detail::capacity_overflow();
    const std::size_t want = n + n / 7 + 1;
    std::size_t cap = 8;
    while (cap < want) {
      if (cap > largest / 2) detail::capacity_overflow();
      cap <<= 1;
    }
    return cap;
  }

  template <class Q>
  std::size_t locate(const Q& key) const {
    if (capacity_ == 0) return capacity_;
    return locate_hashed(key, hash_(key));
  }
  template <class Q>
  std::size_t locate_hashed(const Q& key, std::size_t h) const {
    if (capacity_ == 0) return capacity_;
    const std::size_t mask = capacity_ - 1;
    const std::uint8_t t = tag(h);
    for (std::size_t i = start(h) & mask, n = 0; n < capacity_; i = (i + 1) & mask, ++n) {
      const std::uint8_t c = ctrl_[i];
      if (c == kEmpty) return capacity_;
      if (c == t && Eq{}(slots_[i].first, key)) return i;
    }
    return capacity_;
  }
  std::size_t free_slot(std::size_t h) const {
    const std::size_t mask = capacity_ - 1;
    std::size_t i = start(h) & mask;
    while (full(ctrl_[i])) i = (i + 1) & mask;
    return i;
  }
  void erase_at(std::size_t i) {
    slots_[i].~value_type();
    --size_;
    // A slot followed by a never-used one ends no probe chain, so it can become never-used too.
    if (ctrl_[(i + 1) & (capacity_ - 1)] == kEmpty) {
      ctrl_[i] = kEmpty;
      --used_;
    } else {
      ctrl_[i] = kErased;
    }
  }

  void rehash_to(std::size_t cap) {
    FlatMap next;
    next.hash_ = hash_;
    next.allocate(cap);
    for (std::size_t i = 0; i < capacity_; ++i) {
      if (!full(ctrl_[i])) continue;
      auto& kv = slots_[i];
      const std::size_t h = hash_(kv.first);
      const std::size_t j = next.free_slot(h);
      new (&next.slots_[j]) value_type(std::move(const_cast<K&>(kv.first)), std::move(kv.second));
      next.ctrl_[j] = tag(h);
      ++next.size_;
      ++next.used_;
    }
    swap(next);
  }

  void allocate(std::size_t cap) {
    const std::size_t ctrl_bytes = (cap + alignof(value_type) - 1) / alignof(value_type) * alignof(value_type);
    block_bytes_ = ctrl_bytes + cap * sizeof(value_type);
    auto* block = static_cast<std::uint8_t*>(detail::zeroed_block(block_bytes_));
    ctrl_ = block;
    slots_ = reinterpret_cast<value_type*>(block + ctrl_bytes);
    capacity_ = cap;
  }

  void destroy() {
    if constexpr (!std::is_trivially_destructible_v<value_type>) {
      if (size_ > 0)
        for (std::size_t i = 0; i < capacity_; ++i)
          if (full(ctrl_[i])) slots_[i].~value_type();
    }
    detail::release_block(ctrl_, block_bytes_);
    ctrl_ = nullptr;
    slots_ = nullptr;
    capacity_ = size_ = used_ = block_bytes_ = 0;
  }

  std::uint8_t* ctrl_ = nullptr;
  value_type* slots_ = nullptr;
  std::size_t capacity_ = 0;   // slots, a power of two
  std::size_t size_ = 0;       // entries in use
  std::size_t used_ = 0;       // slots ever used since the last rehash (in use or erased)
  std::size_t block_bytes_ = 0;
  Hash hash_;
};

// The set of every module store, with a keyed hasher of its own.
template <class T>
using HashSet = absl::flat_hash_set<T, KeyHash, KeyEq>;

}  // namespace kavranel
