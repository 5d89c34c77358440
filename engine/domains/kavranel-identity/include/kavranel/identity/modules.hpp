#pragma once
// The Identity & Access domain.

#include <cstdint>
#include <optional>
#include <string>

#include "kavranel/core/module.hpp"

namespace kavranel::identity {

struct IdentityAlert {
  std::string component;
  std::string title;
  std::string details;
  std::optional<std::string> extra_text_1;
  std::optional<std::string> extra_text_2;
  std::int64_t timestamp = 0;  // Unix seconds
  Severity severity = Severity::Low;

  friend bool operator==(const IdentityAlert&, const IdentityAlert&) = default;
};

class AuthManager : public kit::Module<AuthManager, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"auth_cache", 8 * MiB}, kit::Component{"auth_audit", 512 * KiB});
  AuthManager(std::uint32_t max_attempts, std::uint64_t lockout_secs);
  ~AuthManager();

  // state: pending
  std::uint32_t max_attempts;
  std::uint64_t lockout_secs;
};

class SessionManager : public kit::Module<SessionManager, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"session_cache", 8 * MiB}, kit::Component{"session_audit", 256 * KiB});
  SessionManager(std::uint64_t max_sessions, std::uint64_t session_timeout_secs);
  ~SessionManager();

  // state: pending
  std::uint64_t max_sessions;
  std::uint64_t session_timeout_secs;
};

class MfaEngine : public kit::Module<MfaEngine, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"mfa_engine", 4 * MiB});
  MfaEngine();
  ~MfaEngine();

  // state: pending
};

class RbacEngine : public kit::Module<RbacEngine, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"rbac_engine", 4 * MiB});
  RbacEngine();
  ~RbacEngine();

  // state: pending
};

class CredentialStore : public kit::Module<CredentialStore, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"cred_cache", 4 * MiB}, kit::Component{"cred_audit", 256 * KiB});
  explicit CredentialStore(std::uint64_t rotation_days);
  ~CredentialStore();

  // state: pending
  std::uint64_t rotation_days;
};

class IdentityFederation : public kit::Module<IdentityFederation, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"identity_federation", 4 * MiB});
  IdentityFederation();
  ~IdentityFederation();

  // state: pending
};

class PrivilegeAccess : public kit::Module<PrivilegeAccess, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"pam_cache", 4 * MiB}, kit::Component{"pam_audit", 256 * KiB});
  explicit PrivilegeAccess(std::uint64_t max_elevation_secs);
  ~PrivilegeAccess();

  // state: pending
  std::uint64_t max_elevation_secs;
};

class SsoProvider : public kit::Module<SsoProvider, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"sso_cache", 8 * MiB}, kit::Component{"sso_audit", 256 * KiB});
  SsoProvider();
  ~SsoProvider();

  // state: pending
};

class UserBehavior : public kit::Module<UserBehavior, IdentityAlert> {
 public:
  static constexpr auto budget = kit::budget(kit::Component{"user_behavior", 16 * MiB});
  explicit UserBehavior(double anomaly_threshold);
  ~UserBehavior();

  // state: pending
  double anomaly_threshold;
};

}  // namespace kavranel::identity
