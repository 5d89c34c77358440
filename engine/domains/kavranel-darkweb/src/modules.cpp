/*
 * Defaulted constructors and destructors for the four dark web modules. Every member is set up by
 * its in-class initializer or its default constructor.
 */
#include "kavranel/darkweb/modules.hpp"

namespace kavranel::darkweb {

DomainReputation::DomainReputation() = default;
DomainReputation::~DomainReputation() = default;
ExposedServices::ExposedServices() = default;
ExposedServices::~ExposedServices() = default;
BreachCredentials::BreachCredentials() = default;
BreachCredentials::~BreachCredentials() = default;
CtWatcher::CtWatcher() = default;
CtWatcher::~CtWatcher() = default;

}  // namespace kavranel::darkweb
