/*
 * Serves the embedded interface files: a request path is percent-decoded, tried under a few
 * candidate keys, each looked up in a perfect-hash table, and the hit's Brotli-compressed bytes
 * are decompressed and given a content type. Lookup hashes the key with 128-bit SipHash-1-3 keyed
 * by the table's seed, picks a displacement with one 32-bit part of the hash and places the key
 * with the other two. Every key lands on some occupied slot, so find compares the stored path to
 * tell stored keys from absent ones. Content types come from the extension, else from whether the
 * body is UTF-8 without NUL bytes.
 */
#include "app/assets/embedded_assets.hpp"

#include <array>

#include <brotli/decode.h>

#include "kavranel/core/ascii.hpp"
#include "kavranel/core/utf8.hpp"

namespace app {

namespace {

// Little-endian read regardless of host byte order: p[7] becomes the top byte.
std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Every caller passes n between 13 and 32, so neither shift reaches 64.
constexpr std::uint64_t rotl(std::uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  // One round; compress runs it once per word and finish three times.
  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void compress(std::uint64_t m) {  // one c-round for SipHash-1-3
    v3 ^= m;
    round();
    v0 ^= m;
  }
  std::uint64_t finish(std::uint64_t mark) {  // three d-rounds
    v2 ^= mark;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// SipHash-1-3 with 128-bit output, as its authors' reference implementation computes it. It is
// written out here rather than taken from the crypto library: the page's first request would
// otherwise wait on the main thread for that library's start (its configuration and providers)
// and keep megabytes of it in memory that nothing else touches before the first HTTPS call.
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  SipState s{k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull ^ 0xee, k0 ^ 0x6c7967656e657261ull,
             k1 ^ 0x7465646279746573ull};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  // Whole 8-byte words first; the remaining 0 to 7 bytes fill the low bytes of last and the top
  // byte holds the length modulo 256, e.g. 11 bytes: one word, then bytes 8 to 10 in the low three
  // bytes and 11 in the top byte.
  for (; i + 8 <= n; i += 8) s.compress(load_le64(p + i));
  std::uint64_t last = static_cast<std::uint64_t>(n) << 56;
  for (std::size_t k = 0; i + k < n; ++k) last |= static_cast<std::uint64_t>(p[i + k]) << (8 * k);
  s.compress(last);
  // Both halves come from one state: the second flips v1 and runs the finish rounds again on what
  // the first left.
  const std::uint64_t h1 = s.finish(0xee);
  s.v1 ^= 0xdd;
  const std::uint64_t h2 = s.finish(0);
  return {h1, h2};
}

// Three 32-bit values from the hash keyed by (0, seed): the high and low halves of h1 and the low
// half of h2; the high half of h2 is unused.
PhfHashes phf_hashes(std::uint64_t seed, std::string_view key) {
  const SipHash128 h = siphash13_128(0, seed, key);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
          static_cast<std::uint32_t>(h.h2)};
}

std::size_t phf_slot(const PhfHashes& h, const Displacement& d, std::size_t entries) {
  // The sum is taken in unsigned 32-bit arithmetic before the reduction to a slot.
  const std::uint32_t v = d.d2 + h.f1 * d.d1 + h.f2;  // wraps modulo 2^32
  return static_cast<std::size_t>(v) % entries;
}

const AssetEntry* AssetFiles::find(std::string_view path) const {
  // An empty table answers null here, before either modulo could divide by zero.
  if (entries.empty() || displacements.empty()) return nullptr;
  const PhfHashes h = phf_hashes(seed, path);
  const Displacement& d = displacements[h.g % displacements.size()];
  const AssetEntry& e = entries[phf_slot(h, d, entries.size())];
  // The slot is always a real entry, so the path comparison decides whether the key is actually
  // stored.
  return e.path == path ? &e : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetFiles::get(std::string_view path) const {
  const AssetEntry* e = find(path);
  if (e == nullptr) return std::nullopt;
  return brotli_decompress(e->stored);
}

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stored) {
  BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  // Created with default allocators; a failed create yields no output.
  if (st == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t avail_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  BrotliDecoderResult r = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::array<std::uint8_t, 16384> chunk{};
  // Output passes through a 16 KiB buffer that is appended after each call; the loop ends on
  // success, on an error, or on a need for more input, which a truncated stream gives because all
  // input was supplied at once.
  while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t avail_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.insert(out.end(), chunk.data(), next_out);
  }
  BrotliDecoderDestroyInstance(st);
  // A stream must end exactly at the end of the stored bytes.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

std::string percent_decode_path(std::string_view raw) {
  // '+' is kept as is; decoded bytes are then checked as UTF-8, so "%FF" becomes one replacement
  // character instead of a raw byte.
  const std::string bytes = kavranel::ascii::percent_decode(raw, /*plus_is_blank=*/false);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const kavranel::utf8::Step step = kavranel::utf8::decode(bytes, i);
    if (step.code_point) {
      out.append(bytes, i, step.length);
    } else {
      out.append("\xEF\xBF\xBD");  // one U+FFFD for each ill-formed part
    }
    i += step.length;
  }
  return out;
}

std::string content_type_for(std::string_view key, std::span<const std::uint8_t> body) {
  struct Type {
    std::string_view ext;
    std::string_view mime;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html"},        {".htm", "text/html"},
      {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"},
      {".map", "application/json"},  {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain"},        {".xml", "application/xml"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},
      {".avif", "image/avif"},       {".ico", "image/vnd.microsoft.icon"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},          {".otf", "font/otf"},
      {".wasm", "application/wasm"}, {".pdf", "application/pdf"},
  };
  // The extension comes from the last segment only, so a dot in a directory ("/a.b/c") gives none;
  // lower-casing makes ".PNG" match image/png.
  const std::size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string ext = kavranel::ascii::to_lower(name.substr(dot));
    for (const Type& t : kTypes) {
      if (t.ext == ext) return std::string(t.mime);
    }
  }
  // No known extension: text when the content is UTF-8 without NUL bytes.
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  // An empty body skips the loop and is text/plain; the first ill-formed sequence or NUL byte
  // makes the whole body binary.
  for (std::size_t i = 0; i < text.size();) {
    const kavranel::utf8::Step step = kavranel::utf8::decode(text, i);
    if (!step.code_point || text[i] == '\0') return "application/octet-stream";
    i += step.length;
  }
  return "text/plain";
}

std::optional<ServedAsset> serve_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  std::string_view raw = request_path;
  // One trailing slash is dropped before decoding, so "/docs/" is looked up as "docs".
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode_path(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // Tried in order, e.g. for "docs": "/docs", "/docs.html", "/docs/index.html", then
  // "/index.html", so an unknown path falls back to the entry page.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const std::string& key : candidates) {
    const AssetEntry* e = assets.files.find(key);
    if (e == nullptr) continue;
    auto body = brotli_decompress(e->stored);
    // A stored entry that fails to decompress ends the request; later candidates are not tried.
    if (!body) return std::nullopt;
    ServedAsset served;
    served.key = key;
    // Keys ending in ".html" skip content_type_for; that covers the last three candidates.
    served.content_type = ends_with(key, ".html") ? std::string("text/html") : content_type_for(key, *body);
    served.body = std::move(*body);
    return served;
  }
  return std::nullopt;
}

}  // namespace app
