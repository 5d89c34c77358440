/*
 * Tests the identity modules in four ways. When the session component names are registered again
 * later, the new registration replaces budget and usage. Constructor arguments and fixed limits
 * are stored at full width. The window reducers and history smoothing of five full modules are
 * checked with fixed samples. Alert records keep absent texts absent when copied and lose them
 * when reduced to the common Alert.
 */
#include <gtest/gtest.h>

#include "domain_test_support.hpp"

#include <memory>
#include <optional>
#include <string>

#include "../../src/kavranel/include/kavranel/alert.hpp"
#include "kavranel/identity/modules.hpp"

namespace kavranel::identity {
namespace {

using namespace kavranel::domain_test;

TEST(IdentityModules, SessionComponentsTakeTheLaterBounds) {
  auto registry = MemoryMetrics::create(512 * MiB);
  auto sessions = registered<SessionManager>(registry, std::uint64_t{100}, std::uint64_t{3600});
  sessions->cache.insert("s", "v", 10);
  // The web domain's Session Protector registers the same names later.
  registry->register_component("session_cache", 8 * MiB);
  registry->register_component("session_audit", 2 * MiB);
  // 8 MiB is 8388608 bytes. The 10 bytes charged by the earlier insert do not survive the new
  // registration, so used reads 0, while the cache keeps its name.
  EXPECT_EQ(component(registry, "session_cache")->budget, 8388608u);
  EXPECT_EQ(component(registry, "session_cache")->used, 0u);
  EXPECT_EQ(component(registry, "session_audit")->budget, 2097152u);
  EXPECT_EQ(sessions->cache.name(), "session_cache");
}

TEST(IdentityModules, StoredArgumentsAndFixedValues) {
  const AuthManager auth(5, 900);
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

TEST(IdentityModules, AuthManagerKeepsTheWholeRangeOfItsArguments) {
  // Neither narrowed nor read as signed: the largest attempt count and lockout come back as given.
  const AuthManager auth(4294967295u, 18446744073709551615u);
  // Comparing decimal text rules out a signed or narrower type, whose conversion would print
  // differently: 4294967295 is 2^32 − 1 and 18446744073709551615 is 2^64 − 1.
  EXPECT_EQ(std::to_string(auth.max_attempts), "4294967295");
  EXPECT_EQ(std::to_string(auth.lockout_secs), "18446744073709551615");
}

// One row per module: its display name, its cache tiers and the expected reduction of two fixed
// samples.
struct WindowCase {
  const char* module;
  TierCapacities tiers;
  double two_samples;  // the reducer over the samples 0.4 and 0.9
};

template <class M>
void expect_full(M& m, const WindowCase& c) {
  // The shared settings check runs first, because the window and history writes below change m;
  // each module instance is therefore passed in once.
  expect_full_settings(m, {.module = c.module, .tiers = c.tiers});
  SCOPED_TRACE(c.module);
  m.blocks.window.write([&](auto& w) {
    w.add({"a", 0.4});
    w.add({"b", 0.9});
    // 0.65 is the mean of 0.4 and 0.9; 50.0 is the share above one half as a percent, one sample
    // of two.
    EXPECT_DOUBLE_EQ(w.reduce(), c.two_samples);
  });
  m.blocks.history.write([](auto& h) {
    const double v[] = {10.0, 10.0};
    h.push(v);
    // From 0 with weight 0.1: 0.1 × 10 = 1.0, then 0.9 × 1.0 + 0.1 × 10 = 1.9, the same for every
    // module.
    EXPECT_DOUBLE_EQ(h.state, 1.9);
  });
}

TEST(IdentityModules, FullModuleSettings) {
  AuthManager auth(5, 900);
  SessionManager sessions(100, 3600);
  CredentialStore creds(90);
  PrivilegeAccess pam(3600);
  SsoProvider sso;
  expect_full(auth, {"Auth Manager", split_of(100000), 50.0});
  expect_full(sessions, {"Session Manager", split_of(100000), 0.65});
  expect_full(creds, {"Credential Store", split_of(50000), 50.0});
  expect_full(pam, {"Privilege Access", split_of(10000), 0.65});
  expect_full(sso, {"SSO Provider", split_of(100000), 0.65});
  EXPECT_EQ(IdentityFederation().cache.capacities(), split_of(50000));
  EXPECT_EQ(MfaEngine().cache.capacities(), split_of(100000));
}

TEST(IdentityAlerts, CopiesKeepAbsentTextsAbsentAndConversionDropsThem) {
  MfaEngine mfa;
  EXPECT_TRUE(mfa.alerts().empty());
  mfa.alert_list().push(IdentityAlert{"mfa", "Push fatigue", "12 prompts", std::nullopt, std::nullopt, -5,
                                      Severity::Critical});
  mfa.alert_list().push(IdentityAlert{"mfa", "Bypass", "", "code", std::nullopt, 7, Severity::Low});
  // alerts() hands back copies with the absent texts still nullopt. to_alert keeps the timestamp
  // (even -5) and the three main texts, writes the severity as its name and adds the given domain.
  // Both extra texts are dropped.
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
