#include <gtest/gtest.h>

#include <fstream>

#include "printagent/merge/jobstate.h"
#include "printagent/merge/template_cache.h"
#include "printagent/merge/tests/merge_fixture.h"

namespace {

TEST(TemplateCache, CachePathsStayUnderTheCache) {
  struct Case {
    const char* tmpl;
    const char* member;
    const char* want;
  } cases[] = {
      {"C:\\forms\\a.kft", "", "/cache/C/forms/a.mdf"},
      {"C:a.kft", "", "/cache/C/a.mdf"},
      {"..\\..\\x.kft", "", "/cache/x.mdf"},
      {"\\\\server\\share\\t.kft", "", "/cache/server/share/t.mdf"},
      {"C:\\forms\\a.kft", "INVOICE", "/cache/C/forms/INVOICE/a.mdf"},
      {"/srv/forms/b.KFT", "", "/cache/srv/forms/b.mdf"},
      {"a/../../../etc/x.kft", "", ""},  // would leave the cache
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(MakeCachePath("/cache", cases[i].tmpl, cases[i].member), cases[i].want) << "case " << i;
}

TEST(TemplateCache, ConverterArgumentsKeepPathsWhole) {
  const auto argv = ConverterArguments("QvKftMdf @P1. @P2.", "/t/my form.kft", "/c/out.mdf", "INV");
  ASSERT_EQ(argv.size(), 4u);
  EXPECT_EQ(argv[1], "/t/my form.kft");
  EXPECT_EQ(argv[2], "/c/out.mdf");
  EXPECT_EQ(argv[3], "-ASPINV");
}

class TemplateCacheTest : public MergeTest {};

TEST_F(TemplateCacheTest, ConvertsOnceIntoTheCache) {
  const std::string dir = std::filesystem::current_path().string();
  const std::string script = dir + "/fake-converter";
  std::ofstream(script) << "#!/bin/sh\necho converted >> " << dir << "/runs\ncp \"$1\" \"$2\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  UseIni("[KftMdf]\nKftCacheDir=" + dir + "/cache\nQvKftMdfCommandLine=" + script + " @P1. @P2.\n");
  InitJobState();
  const std::string tmpl = dir + "/in/a b.KFT";
  std::filesystem::create_directories(dir + "/in");
  std::ofstream(tmpl) << "template";
  std::optional<std::string> form = ConvertTemplate(tmpl);
  ASSERT_TRUE(form);
  EXPECT_EQ(*form, dir + "/cache" + dir + "/in/a b.mdf");
  EXPECT_EQ(Read(*form), "template");
  EXPECT_EQ(std::filesystem::last_write_time(*form), std::filesystem::last_write_time(tmpl));
  EXPECT_EQ(ConvertTemplate(tmpl), form);  // the memo: no second run
  EXPECT_EQ(Read(dir + "/runs"), "converted\n");
  EXPECT_FALSE(ConvertTemplate(dir + "/x.mdf"));
  FreeTemplateMemo();
  EXPECT_TRUE(std::filesystem::exists(*form));  // the cache keeps it
}

}  // namespace
