#pragma once
// The web interface compiled into the program: every file one Brotli stream, found through a
// perfect-hash table keyed by its path ("/index.html", "/_app/..."). The packer tool
// (tools/asset_packer) generates the constant table; this header is what the program and the
// packer share: the hash, the slot arithmetic, the lookup and the serving rule.
//
// Lookup: SipHash-1-3 with 128-bit output over the path's bytes, key halves k0 = 0 and k1 = seed,
// giving h1 (first 64-bit half) and h2. g = bits 32..63 of h1, f1 = bits 0..31 of h1,
// f2 = bits 0..31 of h2. The pair (d1, d2) at g mod (number of pairs) gives the slot
// (d2 + f1 * d1 + f2) mod 2^32 mod (number of entries).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct AssetEntry {
  std::string_view path;
  std::span<const std::uint8_t> stored;  // one complete Brotli stream
};

struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

struct SipHash128 {
  std::uint64_t h1 = 0;
  std::uint64_t h2 = 0;
};

// SipHash-1-3, 128-bit output.
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes);

struct PhfHashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

PhfHashes phf_hashes(std::uint64_t seed, std::string_view key);
std::size_t phf_slot(const PhfHashes& h, const Displacement& d, std::size_t entries);

// The perfect-hash map from path to stored bytes.
struct AssetFiles {
  std::uint64_t seed = 0;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> entries;  // in slot order

  // The entry stored under exactly this path, or null.
  const AssetEntry* find(std::string_view path) const;
  // The file's content, decompressed into a fresh buffer; nullopt when there is no such file
  // (or, which a packed table never shows, its stream does not decode).
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
};

enum class CspHashKind { Script, Style };

struct CspHash {
  CspHashKind kind = CspHashKind::Script;
  std::string_view source;  // "'sha256-<base64>'"
};

struct PageHashes {
  std::string_view path;
  std::span<const CspHash> hashes;
};

struct EmbeddedAssets {
  AssetFiles files;
  std::span<const CspHash> script_hashes;  // one per ".js" file, paths in ascending byte order
  std::span<const PageHashes> page_hashes;
};

// Decodes one whole Brotli stream; nullopt for a damaged or truncated one.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored);

// Percent-decodes a request path; byte sequences that are not UTF-8 become U+FFFD.
std::string percent_decode_path(std::string_view raw);

// The content type of a served file, from the extension of its key and, for an unknown
// extension, from its content (text or binary).
std::string content_type_for(std::string_view key, std::span<const std::uint8_t> body);

struct ServedAsset {
  std::string key;  // the table key that answered
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// The host's serving rule for a request path of the app's own origin: one trailing "/" removed,
// percent-decoded, empty -> "index.html", else one leading "/" removed; then the path as a key,
// the path + ".html", the path + "/index.html", "index.html". nullopt when none is stored.
std::optional<ServedAsset> serve_asset(const EmbeddedAssets& assets, std::string_view request_path);

}  // namespace app
