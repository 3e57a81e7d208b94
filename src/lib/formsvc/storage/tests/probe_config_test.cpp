// The probe's "config" command: a configuration file with others merged over it, printed
// as the storage saves it (checked by xmllint) and followed by its error ids.
#include <gtest/gtest.h>

#include <string>

#include "lib/formsvc/storage/tests/storage_test_support.h"

namespace {

using storagetest::Capture;
using storagetest::Scratch;
using storagetest::WriteFile;

std::string fixturePath(const char* name) {
  return std::string(QV_PROJECT_DIR) + "/src/lib/formsvc/configuration/tests/data/" + name;
}

TEST(FormsvcProbeConfig, PrintsTheMergedDocumentAndItsErrors) {
  Scratch dir;
  WriteFile(dir.path("over.kci"), "<kivo><config><pa><copies>3</copies></pa></config></kivo>");
  const struct {
    std::string files;
    const char* errors;
    const char* xpath;  // evaluated on the printed document
    const char* value;
  } cases[] = {
      {fixturePath("import_builtin.kci"), "errors:", "string(/kivo/*/*[local-name()='pa']/*[local-name()='copies'])", "1"},
      {fixturePath("import_builtin.kci") + " " + dir.path("over.kci"), "errors:", "string(/kivo/*/*[local-name()='pa']/*[local-name()='copies'])", "3"},
      {fixturePath("agent_base_builtin.kci"), "errors: 29219 29219 29203", "string(//*[local-name()='pdf']/*[local-name()='version'])", "1.3"},
  };
  for (const auto& c : cases) {
    const auto [out, rc] = Capture(storagetest::kProbe + " config " + c.files);
    ASSERT_EQ(rc, 0) << c.files;
    const size_t errors = out.rfind("\nerrors:");
    ASSERT_NE(errors, std::string::npos) << out;
    EXPECT_EQ(out.substr(errors + 1), std::string(c.errors) + "\n") << c.files;
    WriteFile(dir.path("printed.xml"), out.substr(0, errors));
    EXPECT_EQ(Capture("xmllint --noout " + dir.path("printed.xml")).second, 0) << out;
    EXPECT_EQ(Capture("xmllint --xpath \"" + std::string(c.xpath) + "\" " + dir.path("printed.xml")).first,
              std::string(c.value) + "\n")
        << c.files;
    // The file's own generator gives way to the one the storage writes.
    EXPECT_NE(out.find("<?kivo generator=\"KIVO1_0\" APIVersion=\"1.3.2211.0\"?>"), std::string::npos) << out;
  }
  EXPECT_EQ(Capture(storagetest::kProbe + " config " + dir.path("missing.kci") + " 2>/dev/null").second, 1);
}

}  // namespace
