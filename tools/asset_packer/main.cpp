// Packs a built web interface folder into a C++ source: every file one Brotli stream (quality 11),
// a perfect-hash table over the paths ("/" + the path inside the folder) and the SHA-256 source
// texts of the script files. The program looks the files up with app::AssetFiles.
//
//   asset_packer --input DIR --output FILE.cpp --function NAME [--quality Q]
//
// The generated file defines `app::EmbeddedAssets NAME()`.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "app/assets/embedded_assets.hpp"

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;
  std::vector<std::uint8_t> content;
  std::vector<std::uint8_t> stored;
};

std::vector<std::uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& in, int quality) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(in.size()) + 64);
  std::size_t out_size = out.size();
  if (BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(), in.data(), &out_size,
                            out.data()) != BROTLI_TRUE) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(out_size);
  return out;
}

std::string script_hash(const std::vector<std::uint8_t>& content) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(content.data(), content.size(), digest);
  unsigned char b64[64];
  const int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

struct Table {
  std::uint64_t seed = 0;
  std::vector<app::Displacement> displacements;
  std::vector<std::size_t> slot_of;  // file index -> slot
};

// One attempt with a seed: buckets by g, largest first, each given the first displacement pair
// that places all its keys in free, distinct slots.
std::optional<Table> try_seed(const std::vector<File>& files, std::uint64_t seed) {
  const std::size_t n = files.size();
  if (n == 0) return std::nullopt;
  const std::size_t buckets = (n + 4) / 5;
  std::vector<app::PhfHashes> hashes;
  for (const File& f : files) hashes.push_back(app::phf_hashes(seed, f.key));
  std::vector<std::vector<std::size_t>> members(buckets);
  for (std::size_t i = 0; i < n; ++i) members[hashes[i].g % buckets].push_back(i);
  std::vector<std::size_t> order(buckets);
  for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });

  Table t;
  t.seed = seed;
  t.displacements.assign(buckets, {});
  t.slot_of.assign(n, 0);
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> trial;
  for (std::size_t b : order) {
    if (members[b].empty()) continue;
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        trial.clear();
        bool ok = true;
        for (std::size_t i : members[b]) {
          const std::size_t s = app::phf_slot(hashes[i], {d1, d2}, n);
          if (taken[s] || std::find(trial.begin(), trial.end(), s) != trial.end()) {
            ok = false;
            break;
          }
          trial.push_back(s);
        }
        if (!ok) continue;
        for (std::size_t k = 0; k < trial.size(); ++k) {
          taken[trial[k]] = true;
          t.slot_of[members[b][k]] = trial[k];
        }
        t.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return t;
}

Table find_table(const std::vector<File>& files) {
  std::uint64_t state = 0x7461'6d72'6f6b'7673ull;  // fixed start: the same folder packs the same way
  for (int attempt = 0; attempt < 100000; ++attempt) {
    if (auto t = try_seed(files, splitmix64(state))) return *t;
  }
  throw std::runtime_error("no perfect-hash seed found");
}

void append_literal(std::ostringstream& out, std::string_view s) {
  out << '"';
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out << buf;
    }
  }
  out << '"';
}

std::string generate(const std::vector<File>& files, const Table& t, const std::string& function) {
  std::ostringstream out;
  out << "// Generated by asset_packer from the built interface; do not edit.\n"
         "#include \"app/assets/embedded_assets.hpp\"\n\nnamespace {\n\n";
  std::vector<std::size_t> by_slot(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) by_slot[t.slot_of[i]] = i;
  for (std::size_t s = 0; s < by_slot.size(); ++s) {
    const File& f = files[by_slot[s]];
    out << "// " << f.key.size() << "-byte path, " << f.content.size() << " bytes, " << f.stored.size()
        << " stored\nconstexpr std::uint8_t kStored" << s << "[] = {";
    for (std::size_t k = 0; k < f.stored.size(); ++k) {
      if (k % 24 == 0) out << "\n   ";
      out << ' ' << static_cast<unsigned>(f.stored[k]) << ',';
    }
    out << "\n};\n\n";
  }
  out << "constexpr app::AssetEntry kEntries[] = {\n";
  for (std::size_t s = 0; s < by_slot.size(); ++s) {
    const File& f = files[by_slot[s]];
    out << "    {std::string_view{";
    append_literal(out, f.key);
    out << ", " << f.key.size() << "}, kStored" << s << "},\n";
  }
  if (files.empty()) out << "    {std::string_view{}, {}},\n";
  out << "};\n\nconstexpr app::Displacement kDisplacements[] = {\n";
  for (const auto& d : t.displacements) out << "    {" << d.d1 << "u, " << d.d2 << "u},\n";
  if (t.displacements.empty()) out << "    {0u, 0u},\n";
  out << "};\n\n";

  std::vector<const File*> scripts;
  for (const File& f : files) {
    if (f.key.size() >= 3 && f.key.compare(f.key.size() - 3, 3, ".js") == 0) scripts.push_back(&f);
  }
  std::sort(scripts.begin(), scripts.end(), [](const File* a, const File* b) { return a->key < b->key; });
  out << "constexpr app::CspHash kScriptHashes[] = {\n";
  for (const File* f : scripts) out << "    {app::CspHashKind::Script, \"" << script_hash(f->content) << "\"},\n";
  if (scripts.empty()) out << "    {app::CspHashKind::Script, std::string_view{}},\n";
  out << "};\n\n}  // namespace\n\nnamespace app {\n\nEmbeddedAssets " << function << "() {\n"
      << "  EmbeddedAssets a;\n"
      << "  a.files.seed = 0x" << std::hex << t.seed << std::dec << "ull;\n"
      << "  a.files.displacements = std::span<const Displacement>(kDisplacements, " << t.displacements.size()
      << ");\n"
      << "  a.files.entries = std::span<const AssetEntry>(kEntries, " << files.size() << ");\n"
      << "  a.script_hashes = std::span<const CspHash>(kScriptHashes, " << scripts.size() << ");\n"
      << "  return a;\n}\n\n}  // namespace app\n";
  return out.str();
}

int usage() {
  std::cerr << "usage: asset_packer --input DIR --output FILE.cpp --function NAME [--quality 0-11]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, function;
  int quality = BROTLI_MAX_QUALITY;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--input") {
      input = argv[i + 1];
    } else if (flag == "--output") {
      output = argv[i + 1];
    } else if (flag == "--function") {
      function = argv[i + 1];
    } else if (flag == "--quality") {
      quality = std::stoi(argv[i + 1]);
    } else {
      return usage();
    }
  }
  if (input.empty() || output.empty() || function.empty() || quality < 0 || quality > 11) return usage();
  try {
    std::vector<File> files;
    for (const auto& e : fs::recursive_directory_iterator(input)) {
      if (!e.is_regular_file()) continue;
      File f;
      f.key = "/" + fs::relative(e.path(), input).generic_string();
      f.content = read_all(e.path());
      f.stored = compress(f.content, quality);
      files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
    if (files.empty()) throw std::runtime_error("no files in " + input);
    const Table t = find_table(files);
    const std::string text = generate(files, t, function);
    const std::string tmp = output + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out << text;
      if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    fs::rename(tmp, output);
    std::cout << "asset_packer: " << files.size() << " files from " << input << ", seed 0x" << std::hex << t.seed
              << std::dec << "\n";
  } catch (const std::exception& e) {
    std::cerr << "asset_packer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
