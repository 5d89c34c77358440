// The program's run-time parts are looked for from the running executable, in its folder of parts
// (`../lib/tamrok-vostrel` from the program's folder, in the build as in an install). This test
// program is built outside the program's folder, so the HTTPS module is not where it looks: a call
// answers the program's text for that, and the log line names the file that was looked for.

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/files/files.hpp"
#include "app/http/http.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(ProgramParts, LookedForInTheFolderOfPartsBesideTheExecutablesFolder) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  for (const std::string name : {"libpart.so", "web-extensions"}) {
    const auto part = app::program_part(name);
    ASSERT_TRUE(part) << part.error();
    EXPECT_EQ(*part, exe.parent_path().parent_path() / "lib" / "tamrok-vostrel" / name);
  }
}

TEST(ProgramParts, MissingHttpsModuleAnswersItsTextAndTheLogNamesTheFile) {
  kvtest::LogCapture log;
  app::HttpRequest request;
  request.url = "https://127.0.0.1:9/api/auth/login";
  for (int call = 0; call < 2; ++call) {  // looked for once, the same answer after
    const app::HttpResult r = app::make_curl_transport(app::HttpSettings{})(request);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, app::HttpError::Kind::NoReply);
    EXPECT_EQ(r.error().text, "the program's HTTPS module could not be loaded");
  }
  const auto module = app::program_part(KV_HTTPS_MODULE_FILE);
  ASSERT_TRUE(module) << module.error();
  ASSERT_FALSE(fs::exists(*module));
  EXPECT_THAT(log.text(), HasSubstr("[app_lib::http][ERROR] Cannot load the HTTPS module: " + module->string() +
                                    ": cannot open shared object file"));
  EXPECT_EQ(log.lines().size(), 1u) << log.text();
}

}  // namespace
