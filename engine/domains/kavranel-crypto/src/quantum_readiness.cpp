/*
 * Builds a profile's JSON array and its compressed cold-tier form, and fills QuantumReadiness from
 * the static tables at construction.
 */
#include <string>

#include "kavranel/core/json.hpp"
#include "kavranel/crypto/modules.hpp"

namespace kavranel {

template <>
Compression compress_value<crypto::AlgorithmProfile>(const crypto::AlgorithmProfile& p) {
  // The UTF-8 check comes first. If the replacement text is not valid UTF-8, the reported error is
  // returned and nothing is compressed.
  if (auto error = json::utf8_error(p.replacement)) return std::move(*error);
  return compress_text(crypto::profile_json(p));
}

namespace crypto {

std::string profile_json(const AlgorithmProfile& p) {
  json::Writer w;
  w.begin_array().value(p.classical_bits).value(p.quantum_bits).value(p.risk).value(std::string_view(p.replacement));
  w.end_array();
  return std::move(w).str();
}

QuantumReadiness::QuantumReadiness() {
  // Protocol rows go into the index under its write lock. Algorithm rows then go straight into the
  // cache, each charged profile_size.
  blocks.index.write([](PairWeightMap& index) {
    for (const ProtocolRow& row : protocol_migrations)
      index.set(std::string(row.protocol), std::string(row.current), row.risk);
  });
  for (const AlgorithmRow& row : algorithm_inventory)
    cache.insert(std::string(row.name),
                 AlgorithmProfile{row.risk, row.classical_bits, row.quantum_bits, std::string(row.replacement)},
                 profile_size);
}
QuantumReadiness::~QuantumReadiness() = default;

}  // namespace crypto
}  // namespace kavranel
