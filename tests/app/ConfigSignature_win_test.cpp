// The Windows program checks signed lists (ConfigSignature_test.cpp) but
// sends the maker to the Linux machine for signing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/ConfigFile.h"
#include "app/MainForm.h"
#include "support/FakeMainFormView.h"
#include "support/TestSupport.h"
#include "system/EcdsaFixtures.h"

namespace orvane {
namespace {

TEST(ConfigSignatureWinTest, SignConfigPointsToTheLinuxMachine) {
  test::TempDir dir;
  test::ScopedCwd cwd(dir.path());
  test::WriteFileBytes(dir / kConfigFileName, test::kSignedList);
  test::WriteFileBytes(dir / "key.pem", "-----BEGIN EC PRIVATE KEY-----\n-----END EC PRIVATE KEY-----\n");
  test::FakeMainFormView view;
  TMainFormOptions options;
  options.Arguments = std::vector<std::string>{(dir / "OrvaneSupport.exe").string(), "--SignConfig=key.pem"};
  TMainForm form(view, std::move(options));
  form.Activated();
  ASSERT_EQ(view.boxes.size(), 1u);
  EXPECT_EQ(view.boxes[0].kind, test::FakeMainFormView::BoxKind::Error);
  EXPECT_THAT(view.boxes[0].text, testing::HasSubstr("maker's Linux machine"));
  EXPECT_FALSE(std::filesystem::exists(dir / "orvanesupport.json.sig"));
}

}  // namespace
}  // namespace orvane
