#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "../../src/kavranel/include/kavranel/alert.hpp"
#include "kavranel/identity/modules.hpp"

namespace kavranel::identity {
namespace {

std::optional<ComponentBudget> component(const MetricsHandle& registry, std::string_view name) {
  for (const auto& c : registry->report().components)
    if (c.name == name) return c;
  return std::nullopt;
}

template <class M, class... A>
std::shared_ptr<M> registered(const MetricsHandle& registry, A... args) {
  auto m = std::make_shared<M>(args...);
  m->with_metrics(registry);
  return m;
}

TEST(IdentityModules, RegistersTheDomainComponents) {
  auto registry = MemoryMetrics::create(512 * MiB);
  auto auth = registered<AuthManager>(registry, std::uint32_t{5}, std::uint64_t{900});
  auto sessions = registered<SessionManager>(registry, std::uint64_t{100}, std::uint64_t{3600});
  auto mfa = registered<MfaEngine>(registry);
  auto rbac = registered<RbacEngine>(registry);
  auto creds = registered<CredentialStore>(registry, std::uint64_t{90});
  auto federation = registered<IdentityFederation>(registry);
  auto pam = registered<PrivilegeAccess>(registry, std::uint64_t{3600});
  auto sso = registered<SsoProvider>(registry);
  auto behavior = registered<UserBehavior>(registry, 0.8);

  const std::pair<const char*, std::uint64_t> expected[] = {
      {"auth_cache", 8388608},  {"auth_audit", 524288},         {"session_cache", 8388608},
      {"session_audit", 262144}, {"mfa_engine", 4194304},        {"rbac_engine", 4194304},
      {"cred_cache", 4194304},  {"cred_audit", 262144},          {"identity_federation", 4194304},
      {"pam_cache", 4194304},   {"pam_audit", 262144},           {"sso_cache", 8388608},
      {"sso_audit", 262144},    {"user_behavior", 16777216}};
  std::uint64_t sum = 0;
  for (const auto& [name, bound] : expected) {
    auto c = component(registry, name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(c->budget, bound) << name;
    sum += c->budget;
  }
  EXPECT_EQ(sum, 64487424u);
  EXPECT_EQ(registry->report().components.size(), std::size(expected));
  EXPECT_EQ(pam->cache.name(), "pam_cache");
  EXPECT_EQ(creds->cache.name(), "cred_cache");
  EXPECT_EQ(behavior->cache.name(), "user_behavior");
  EXPECT_EQ(federation->metrics(), registry);
}

TEST(IdentityModules, SessionComponentsTakeTheLaterBounds) {
  auto registry = MemoryMetrics::create(512 * MiB);
  auto sessions = registered<SessionManager>(registry, std::uint64_t{100}, std::uint64_t{3600});
  sessions->cache.insert("s", "v", 10);
  // The web domain's Session Protector registers the same names later.
  registry->register_component("session_cache", 8 * MiB);
  registry->register_component("session_audit", 2 * MiB);
  EXPECT_EQ(component(registry, "session_cache")->budget, 8388608u);
  EXPECT_EQ(component(registry, "session_cache")->used, 0u);
  EXPECT_EQ(component(registry, "session_audit")->budget, 2097152u);
  EXPECT_EQ(sessions->cache.name(), "session_cache");
}

TEST(IdentityModules, StoredArgumentsAndFixedValues) {
  const AuthManager auth(5, 900);
  static_assert(std::is_same_v<decltype(auth.max_attempts), std::uint32_t>);
  static_assert(std::is_same_v<decltype(auth.lockout_secs), std::uint64_t>);
  EXPECT_EQ(auth.max_attempts, 5u);
  EXPECT_EQ(auth.lockout_secs, 900u);
  EXPECT_EQ(auth.max_tracked, 50000u);
  const SessionManager sessions(100, 3600);
  EXPECT_EQ(sessions.max_sessions, 100u);
  EXPECT_EQ(sessions.session_timeout_secs, 3600u);
  EXPECT_EQ(CredentialStore(90).rotation_days, 90u);
  const PrivilegeAccess pam(3600);
  EXPECT_EQ(pam.max_elevation_secs, 3600u);
  EXPECT_EQ(pam.max_tracked, 10000u);
  const UserBehavior behavior(0.8);
  EXPECT_EQ(behavior.anomaly_threshold, 0.8);
  EXPECT_EQ(behavior.max_profiles, 50000u);
  EXPECT_EQ(behavior.min_samples, 100u);
  EXPECT_TRUE(MfaEngine().flag);
}

struct WindowCase {
  const char* module;
  TierCapacities tiers;
  double two_samples;  // the reducer over the samples 0.4 and 0.9
};

template <class M>
void expect_full(M& m, const WindowCase& c) {
  SCOPED_TRACE(c.module);
  EXPECT_EQ(m.cache.capacities(), c.tiers);
  m.blocks.window.write([&](auto& w) {
    EXPECT_EQ(w.capacity, 4096u);
    EXPECT_DOUBLE_EQ(w.reduce(), 0.0);
    w.add({"a", 0.4});
    w.add({"b", 0.9});
    EXPECT_DOUBLE_EQ(w.reduce(), c.two_samples);
  });
  m.blocks.history.write([](auto& h) {
    EXPECT_EQ(h.capacity, 128u);
    const double v[] = {10.0, 10.0};
    h.push(v);
    EXPECT_DOUBLE_EQ(h.state, 1.9);
  });
  m.blocks.records.read([](const auto& r) {
    EXPECT_EQ(r.max_entries, 10000u);
    EXPECT_FALSE(r.retention);
  });
}

TEST(IdentityModules, FullModuleSettings) {
  AuthManager auth(5, 900);
  SessionManager sessions(100, 3600);
  CredentialStore creds(90);
  PrivilegeAccess pam(3600);
  SsoProvider sso;
  expect_full(auth, {"Auth Manager", {38196, 23606, 38198}, 50.0});
  expect_full(sessions, {"Session Manager", {38196, 23606, 38198}, 0.65});
  expect_full(creds, {"Credential Store", {19098, 11803, 19099}, 50.0});
  expect_full(pam, {"Privilege Access", {3819, 2360, 3821}, 0.65});
  expect_full(sso, {"SSO Provider", {38196, 23606, 38198}, 0.65});
  EXPECT_EQ(IdentityFederation().cache.capacities(), (TierCapacities{19098, 11803, 19099}));
  EXPECT_EQ(MfaEngine().cache.capacities(), (TierCapacities{38196, 23606, 38198}));
}

TEST(IdentityAlerts, CopiesKeepAbsentTextsAbsentAndConversionDropsThem) {
  MfaEngine mfa;
  EXPECT_TRUE(mfa.alerts().empty());
  mfa.alert_list().push(IdentityAlert{"mfa", "Push fatigue", "12 prompts", std::nullopt, std::nullopt, -5,
                                      Severity::Critical});
  mfa.alert_list().push(IdentityAlert{"mfa", "Bypass", "", "code", std::nullopt, 7, Severity::Low});
  auto copy = mfa.alerts();
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_FALSE(copy[0].extra_text_1);
  EXPECT_FALSE(copy[0].extra_text_2);
  EXPECT_EQ(copy[1].extra_text_1, "code");
  EXPECT_EQ(to_alert(std::move(copy[0]), "identity"),
            (Alert{-5, "Critical", "identity", "mfa", "Push fatigue", "12 prompts"}));
  EXPECT_EQ(to_alert(std::move(copy[1]), "identity"), (Alert{7, "Low", "identity", "mfa", "Bypass", ""}));
}

}  // namespace
}  // namespace kavranel::identity
