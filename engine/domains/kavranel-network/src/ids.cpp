#include "kavranel/network/ids.hpp"

namespace kavranel::network {

IdsEngine::IdsEngine(bool option_flag) : option_flag(option_flag) {}
IdsEngine::~IdsEngine() = default;

}  // namespace kavranel::network
