/*
 * Splits a cache capacity into hot, warm and cold tier sizes, and packs text into LZ4 blocks
 * headed by its length. lz4_compress_prepend_size writes four little-endian length bytes followed
 * by the compressed data, lz4_decompress_size_prepended reads that layout back, and compress_text
 * turns a refused input into an explicit too-long result.
 */
#include "kavranel/core/tiered_cache.hpp"

#include <cmath>
#include <cstring>

#include <lz4.h>

namespace kavranel {

namespace {
// Truncation toward zero with the ends clamped, so no conversion is undefined.
std::uint64_t to_u64_saturating(double v) {
  if (!(v > 0.0)) return 0;  // negative, zero and NaN
  // 2^64 is exact as a double and the largest uint64 rounds up to it, so this catches every value
  // the cast cannot hold.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}
}  // namespace

TierCapacities tier_shares(std::uint64_t capacity) {
  const double c = static_cast<double>(capacity);
  // Shares truncate: capacity 1000 gives hot 381 and warm 236, so cold gets the remaining 383.
  const std::uint64_t hot = to_u64_saturating(c * 0.3819660112501052);
  const std::uint64_t warm = to_u64_saturating(c * 0.2360679774997897);
  // Rounding of the capacity to double can make the shares exceed it for huge capacities.
  const std::uint64_t cold = capacity >= hot + warm ? capacity - hot - warm : 0;
  return {hot, warm, cold};
}

std::optional<Bytes> lz4_compress_prepend_size(std::string_view input) {
  if (input.size() > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return std::nullopt;
  const int n = static_cast<int>(input.size());
  Bytes out(4 + static_cast<std::size_t>(LZ4_compressBound(n)));
  const auto len = static_cast<std::uint32_t>(input.size());
  out[0] = static_cast<std::uint8_t>(len);
  out[1] = static_cast<std::uint8_t>(len >> 8);
  out[2] = static_cast<std::uint8_t>(len >> 16);
  out[3] = static_cast<std::uint8_t>(len >> 24);
  const int written = LZ4_compress_default(input.data(), reinterpret_cast<char*>(out.data() + 4), n,
                                           static_cast<int>(out.size() - 4));
  // Only nonempty input can fail here; an empty input still returns at least the four header
  // bytes.
  if (written <= 0 && n > 0) return std::nullopt;
  out.resize(4 + static_cast<std::size_t>(written > 0 ? written : 0));
  return out;
}

Compression compress_text(std::string_view text) {
  if (auto bytes = lz4_compress_prepend_size(text)) return std::move(*bytes);
  return TooLongToCompress{text.size()};
}

std::string lz4_decompress_size_prepended(const Bytes& block) {
  if (block.size() < 4) return {};
  // The top byte is widened first, since a byte promoted to int and shifted by 24 could overflow.
  const std::uint32_t len = block[0] | (block[1] << 8) | (block[2] << 16) | (std::uint32_t{block[3]} << 24);
  std::string out(len, '\0');
  const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data() + 4), out.data(),
                                      static_cast<int>(block.size() - 4), static_cast<int>(len));
  // Failures return empty text, as does a block under four bytes, so a caller cannot tell them
  // from an empty original.
  if (got < 0 || static_cast<std::uint32_t>(got) != len) return {};
  return out;
}

}  // namespace kavranel
