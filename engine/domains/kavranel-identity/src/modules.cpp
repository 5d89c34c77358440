/*
 * Constructors and destructors for the identity modules. The constructors that take arguments
 * store them unchecked in the matching members, and the rest are defaulted.
 */
#include "kavranel/identity/modules.hpp"

namespace kavranel::identity {

// Members are initialized in declaration order, lockout_secs before max_attempts, whatever order
// this list uses. The two do not depend on each other.
AuthManager::AuthManager(std::uint32_t max_attempts, std::uint64_t lockout_secs)
    : lockout_secs(lockout_secs), max_attempts(max_attempts) {}
AuthManager::~AuthManager() = default;
SessionManager::SessionManager(std::uint64_t max_sessions, std::uint64_t session_timeout_secs)
    : max_sessions(max_sessions), session_timeout_secs(session_timeout_secs) {}
SessionManager::~SessionManager() = default;
MfaEngine::MfaEngine() = default;
MfaEngine::~MfaEngine() = default;
RbacEngine::RbacEngine() = default;
RbacEngine::~RbacEngine() = default;
// Days are stored as given, and zero is accepted.
CredentialStore::CredentialStore(std::uint64_t rotation_days) : rotation_days(rotation_days) {}
CredentialStore::~CredentialStore() = default;
IdentityFederation::IdentityFederation() = default;
IdentityFederation::~IdentityFederation() = default;
PrivilegeAccess::PrivilegeAccess(std::uint64_t max_elevation_secs) : max_elevation_secs(max_elevation_secs) {}
PrivilegeAccess::~PrivilegeAccess() = default;
SsoProvider::SsoProvider() = default;
SsoProvider::~SsoProvider() = default;
// The threshold is stored as passed, so a negative or NaN value is kept.
UserBehavior::UserBehavior(double anomaly_threshold) : anomaly_threshold(anomaly_threshold) {}
UserBehavior::~UserBehavior() = default;

}  // namespace kavranel::identity
