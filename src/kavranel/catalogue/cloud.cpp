/*
 * Registers the cloud security domain, key "cloud", with eight modules added in order between
 * begin_domain and end_domain.
 */
#include "domains.hpp"
#include "kavranel/catalogue.hpp"
#include "kavranel/cloud/modules.hpp"

namespace kavranel::catalogue {

void build_cloud(CatalogueBuilder& b) {
  b.begin_domain("cloud", "Cloud Security");
  b.named<cloud::StorageExposure>("Storage Exposure");
  b.named<cloud::OauthAuditor>("OAuth Auditor");
  b.named<cloud::CredentialLeak>("Credential Leak");
  // This is the only module here given an extra argument, the bool true, passed after its name.
  b.named<cloud::IamAuditor>("IAM Auditor", true);
  b.named<cloud::NetworkExposure>("Network Exposure");
  b.named<cloud::ServerlessMonitor>("Serverless Monitor");
  b.named<cloud::ShadowIt>("Shadow IT");
  b.named<cloud::StorageScanner>("Storage Scanner");
  b.end_domain();
}

}  // namespace kavranel::catalogue
