// Catalogue files and the order in which the loader asks its places.
#include "lib/platform/resource_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/platform/catalogue.h"

namespace fs = std::filesystem;

namespace {

std::u16string Units(const qvString& s) { return std::u16string(static_cast<const char16_t*>(s), s.Length()); }

TEST(QvCatalogue, Lines) {
  qvCatalogue c = qvCatalogue::Parse(
      "# comment\n"
      "1=plain\n"
      "2=tab\\there\\nand \\\\ backslash\r\n"
      "3=\n"
      "x=not an id\n"
      "70000=too big\n"
      "4=gr\xC3\xBC\xC3\x9F\n"
      "5=last without line feed\n"
      "6=without /, \\, : and !, \\q\n"
      "7=ends in \\");
  ASSERT_NE(c.Find(1), nullptr);
  EXPECT_EQ(Units(*c.Find(1)), u"plain");
  EXPECT_EQ(Units(*c.Find(2)), u"tab\there\nand \\ backslash");
  EXPECT_EQ(c.Find(3), nullptr);  // empty counts as missing
  EXPECT_EQ(Units(*c.Find(4)), u"gr\u00FC\u00DF");
  EXPECT_EQ(Units(*c.Find(5)), u"last without line feed");
  EXPECT_EQ(c.Find(70000 & 0xFFFF), nullptr);
  // A backslash that starts no escape stands for itself.
  EXPECT_EQ(Units(*c.Find(6)), u"without /, \\, : and !, \\q");
  EXPECT_EQ(Units(*c.Find(7)), u"ends in \\");
}

class Everything : public qvResourceLoader {
 public:
  int LoadResource(uint16_t, qvString& text) override {
    text = u"override";
    return 1;
  }
};

TEST(QvMsResourceLoader, OverrideHidesEveryPlace) {
  qvString text;
  ASSERT_EQ(text.LoadResource(16583), 1);  // from the catalogue beside the library
  Everything all;
  qvMsResourceLoader::Override(&all);
  EXPECT_EQ(text.LoadResource(16583), 1);
  EXPECT_EQ(Units(text), u"override");
  qvMsResourceLoader::Override(nullptr);
  text = u"unchanged";
  EXPECT_EQ(text.LoadResource(40000), 0);
  EXPECT_EQ(Units(text), u"unchanged");
}

// The shipped text of a structured file's element names the characters a name may not hold,
// the backslash among them.
TEST(QvMsResourceLoader, ShippedTextKeepsItsBackslash) {
  qvString text;
  ASSERT_EQ(text.LoadResource(16667), 1);
  EXPECT_NE(Units(text).find(u"without /, \\, : and !"), std::u16string::npos);
}

// A secondary module's own table is "<its file>.cat" beside it.
TEST(QvMsResourceLoader, SecondaryModuleTable) {
  const fs::path dir = fs::temp_directory_path() / ("qvutility-secondary-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / "libsecondary.so";
  fs::copy_file(QV_PLUGIN_CURRENT, copy, fs::copy_options::overwrite_existing);
  std::ofstream(copy.string() + ".cat") << "40001=from the module\n";
  void* module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  void* inside = dlsym(module, "qvTestPluginPrototype");
  qvString text;
  EXPECT_EQ(text.LoadResource(40001), 0);
  qvMsResourceLoader::AddSecondaryHandle(inside);
  qvMsResourceLoader::AddSecondaryHandle(inside);
  EXPECT_EQ(text.LoadResource(40001), 1);
  EXPECT_EQ(Units(text), u"from the module");
  qvMsResourceLoader::RemoveSecondaryHandle(inside);  // both entries
  EXPECT_EQ(qvString().LoadResource(40001), 0);
  dlclose(module);
  fs::remove_all(dir);
}

}  // namespace
