#pragma once
// The DNS domain's built-in tables, as data. The modules copy them into their stores.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace kavranel::dns {

struct HostRewrite {
  std::string_view host;
  std::string_view target;
};

// Search hosts and the hosts of the same service that force safe search.
inline constexpr std::array<HostRewrite, 6> safe_search_rewrites{{
    {"www.google.com", "forcesafesearch.google.com"},
    {"google.com", "forcesafesearch.google.com"},
    {"www.bing.com", "strict.bing.com"},
    {"www.youtube.com", "restrictmoderate.youtube.com"},
    {"youtube.com", "restrictmoderate.youtube.com"},
    {"duckduckgo.com", "safe.duckduckgo.com"},
}};

struct Bigram {
  std::string_view pair;
  double percent;
};

// Relative frequencies of letter pairs in English text, in percent.
inline constexpr std::array<Bigram, 50> english_bigrams{{
    {"th", 3.56}, {"he", 3.07}, {"in", 2.43}, {"er", 2.05}, {"an", 1.99}, {"re", 1.85}, {"on", 1.76},
    {"at", 1.49}, {"en", 1.45}, {"nd", 1.35}, {"ti", 1.34}, {"es", 1.34}, {"or", 1.28}, {"te", 1.27},
    {"of", 1.17}, {"ed", 1.17}, {"is", 1.13}, {"it", 1.12}, {"al", 1.09}, {"ar", 1.07}, {"st", 1.05},
    {"to", 1.04}, {"nt", 1.04}, {"ng", 0.95}, {"se", 0.93}, {"ha", 0.93}, {"as", 0.87}, {"ou", 0.87},
    {"io", 0.83}, {"le", 0.83}, {"ve", 0.83}, {"co", 0.79}, {"me", 0.79}, {"de", 0.76}, {"hi", 0.76},
    {"ri", 0.73}, {"ro", 0.73}, {"ic", 0.70}, {"ne", 0.69}, {"ea", 0.69}, {"ra", 0.69}, {"ce", 0.65},
    {"li", 0.62}, {"ch", 0.60}, {"ll", 0.58}, {"be", 0.58}, {"ma", 0.57}, {"si", 0.55}, {"om", 0.55},
    {"ur", 0.54},
}};

// The kinds of blocked domain.
enum class BlockKind : std::uint8_t {
  Malware, Phishing, Botnet, Ransomware, Spam, Adware, Tracking, Cryptomining, CommandAndControl,
  Scam, Gambling, Adult, Drugs, Weapons, Violence, Hate, Piracy, Proxy, NewlyRegistered, Parked,
  DynamicDns, Custom,
};
inline constexpr std::size_t block_kind_count = 22;

// Sample known-bad hosts under the reserved example domain.
inline constexpr std::array<std::string_view, 3> sample_blocked_domains{
    "malware.example.com", "evil.example.com", "tracking.example.com"};

// IPv4 networks that public names must not resolve to: the private networks, loopback and
// "this network", as (network, mask) with the first octet most significant.
inline constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 5> private_ipv4_ranges{{
    {0x0A000000u, 0xFF000000u},
    {0xAC100000u, 0xFFF00000u},
    {0xC0A80000u, 0xFFFF0000u},
    {0x7F000000u, 0xFF000000u},
    {0x00000000u, 0xFF000000u},
}};

// The DS digest (SHA-256) of the root zone's key-signing key KSK-2017, key tag 20326.
inline constexpr std::string_view root_ksk_2017_digest =
    "E06D44B80B8F1D39A95C0B0D7C65D08458E880409BBC683457104237C7F8EC8D";
inline constexpr std::uint16_t root_ksk_2017_key_tag = 20326;

struct ResolverRow {
  std::string_view url;
  std::string_view provider;
  std::uint8_t setting_a;
  std::uint8_t setting_b;
};

inline constexpr std::array<ResolverRow, 2> doh_resolvers{{
    {"https://cloudflare-dns.com/dns-query", "Cloudflare", 1, 1},
    {"https://dns.google/dns-query", "Google", 1, 2},
}};

}  // namespace kavranel::dns
