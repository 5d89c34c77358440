/*
 * Declares the identity modules, each a kit::Module that takes IdentityAlert, and so
 * AlertWithTexts, as its alert type. AuthManager, SessionManager, CredentialStore, PrivilegeAccess
 * and SsoProvider size a TextCache and kit::PairFull blocks from one static sizes value.
 * MfaEngine, RbacEngine, IdentityFederation and UserBehavior give their cache a literal capacity
 * and have a single budget component. Every module uses a TextCache and declares a budget.
 */
#pragma once
// The identity and access domain: nine modules without tables, and the domain's alert record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavranel/core/module.hpp"

namespace kavranel::identity {

using IdentityAlert = AlertWithTexts;

// Element of IdentityFederation::identities. Only email is optional, and linked_at starts at zero.
struct FederatedIdentity {
  std::string provider;
  std::string subject;
  std::optional<std::string> email;
  std::int64_t linked_at = 0;
};

class AuthManager : public kit::Module<AuthManager, IdentityAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"auth_cache", 8 * MiB}, kit::Component{"auth_audit", 512 * KiB});
  // history_capacity is not set, so the FullSizes default applies.
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 100000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  AuthManager(std::uint32_t max_attempts, std::uint64_t lockout_secs);
  ~AuthManager();

  TextKeyed<PlainRecord> accounts;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  List<TextPair> attempts;
  std::uint64_t lockout_secs;
  // Fixed at 50000 and not taken from the constructor.
  std::uint64_t max_tracked = 50000;
  std::uint64_t counters[3] = {};
  // 32-bit, unlike the module's other 64-bit limits.
  std::uint32_t max_attempts;
};

class SessionManager : public kit::Module<SessionManager, IdentityAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"session_cache", 8 * MiB}, kit::Component{"session_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000, .reducer = reduce::mean_value, .map_max = 10000};
  SessionManager(std::uint64_t max_sessions, std::uint64_t session_timeout_secs);
  ~SessionManager();

  // Two maps of the same record type, filled independently.
  TextKeyed<PlainRecord> sessions, by_user;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t max_sessions;
  std::uint64_t session_timeout_secs;
  std::uint64_t counters[3] = {};
};

class MfaEngine : public kit::Module<MfaEngine, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"mfa_engine", 4 * MiB});
  MfaEngine();
  ~MfaEngine();

  TextKeyed<PlainRecord> enrollments;
  TextCache cache{100000};
  std::uint64_t counter = 0;
  // Starts true, while counter starts at zero.
  bool flag = true;
};

class RbacEngine : public kit::Module<RbacEngine, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"rbac_engine", 4 * MiB});
  RbacEngine();
  ~RbacEngine();

  TextKeyed<PlainRecord> roles, assignments;
  TextCache cache{100000};
};

class CredentialStore : public kit::Module<CredentialStore, IdentityAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"cred_cache", 4 * MiB}, kit::Component{"cred_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{
      .cache_capacity = 50000, .reducer = reduce::percent_above_half_default_0, .map_max = 10000};
  explicit CredentialStore(std::uint64_t rotation_days);
  ~CredentialStore();

  TextKeyed<PlainRecord> credentials;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  // Measured in days, while the other limits in this domain are in seconds.
  std::uint64_t rotation_days;
  std::uint64_t counter = 0;
};

class IdentityFederation : public kit::Module<IdentityFederation, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"identity_federation", 4 * MiB});
  IdentityFederation();
  ~IdentityFederation();

  List<FederatedIdentity> identities;
  TextKeyed<PlainRecord> providers;
  TextCache cache{50000};
};

class PrivilegeAccess : public kit::Module<PrivilegeAccess, IdentityAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"pam_cache", 4 * MiB}, kit::Component{"pam_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 10000, .reducer = reduce::mean_value, .map_max = 10000};
  explicit PrivilegeAccess(std::uint64_t max_elevation_secs);
  ~PrivilegeAccess();

  List<std::string> privileged_accounts;
  TextKeyed<PlainRecord> elevations;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  List<PlainRecord> grants;
  std::uint64_t max_elevation_secs;
  // 10000 here, against AuthManager's 50000.
  std::uint64_t max_tracked = 10000;
  std::uint64_t counters[3] = {};
};

class SsoProvider : public kit::Module<SsoProvider, IdentityAlert> {
 public:
  static constexpr auto budget =
      kit::budget(kit::Component{"sso_cache", 8 * MiB}, kit::Component{"sso_audit", 256 * KiB});
  static constexpr kit::FullSizes sizes{.cache_capacity = 100000, .reducer = reduce::mean_value, .map_max = 10000};
  SsoProvider();
  ~SsoProvider();

  List<TextTriple> applications;
  TextKeyed<PlainRecord> assertions;
  TextCache cache{sizes.cache_capacity};
  kit::PairFull blocks{sizes};
  std::uint64_t counters[2] = {};
};

class UserBehavior : public kit::Module<UserBehavior, IdentityAlert> {
 public:
  // At 16 MiB this is the largest single budget component in the domain.
  static constexpr auto budget = kit::budget(kit::Component{"user_behavior", 16 * MiB});
  explicit UserBehavior(double anomaly_threshold);
  ~UserBehavior();

  TextKeyed<PlainRecord> profiles;
  TextCache cache{100000};
  List<TextTriple> observations;
  double anomaly_threshold;
  // Both limits are fixed defaults and not constructor parameters.
  std::uint64_t max_profiles = 50000;
  std::uint64_t min_samples = 100;
};

}  // namespace kavranel::identity
