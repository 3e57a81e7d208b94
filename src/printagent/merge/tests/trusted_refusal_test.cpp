// Files that the data names and that lie outside the trusted directories are refused, and
// the message says why and which INI key would let them in; a directory that TrustedPaths
// lists lets the same file through.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printagent/merge/commands.h"
#include "printagent/merge/data_input.h"
#include "printagent/merge/datastream_steps.h"
#include "printagent/merge/itc_control.h"
#include "printagent/merge/recorder.h"
#include "printagent/merge/tests/loopback_server.h"
#include "printagent/merge/tests/inline_fixture.h"
#include "printagent/merge/variables.h"

namespace {

class TrustedRefusal : public InlineTest {
 protected:
  void SetUp() override {
    InlineTest::SetUp();
    char tmpl[] = "/tmp/qvuntrusted-XXXXXX";
    outside_ = mkdtemp(tmpl);
    FormStepTable t = DefaultFormSteps();
    t.PrintGraph = [](const char*) { return 0; };
    steps_ = std::make_unique<ScopedFormSteps>(t);
  }
  void TearDown() override {
    steps_.reset();
    std::filesystem::remove_all(outside_);
    InlineTest::TearDown();
  }
  std::string Outside(const std::string& name, const std::string& text) const {
    std::ofstream(outside_ / name, std::ios::binary) << text;
    return (outside_ / name).string();
  }

  std::filesystem::path outside_;
  std::unique_ptr<ScopedFormSteps> steps_;
};

TEST_F(TrustedRefusal, TheMessageSaysWhyAndNamesTheKey) {
  struct Case {
    std::string namedBy;  // as the message names what named the file
    std::string file;     // made in the untrusted directory
    std::function<void(const std::string& dir)> run;
  } cases[] = {
      {.namedBy = "^FILE", .file = "more.dat", .run = [](const std::string& d) { FileCommand((d + "/more").c_str()); }},
      {.namedBy = "^PASSTHRU",
       .file = "raw.prn",
       .run = [](const std::string& d) { HatPassthru((d + "/raw.prn").c_str()); }},
      {.namedBy = "\\graph",
       .file = "logo",
       .run = [](const std::string& d) { ITCExecuteControlText("\\graph" + d + "/logo."); }},
      {.namedBy = "@INI:",
       .file = "site",
       .run =
           [](const std::string& d) {
             std::string value;
             GetIniVar("Colour!User!" + d + "/site", value);
           }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string path = Outside(c.file, "[User]\nColour=red\n");
    UseIni("");
    Job().SecurityLevel = 0;
    c.run(outside_.string());
    const std::string want = "[616]The file " + path + " named by " + c.namedBy +
                             " is outside the trusted directories; TrustedPaths in section [Vorlane] adds a directory.";
    EXPECT_NE(LogText().find(want), std::string::npos) << "case " << i << "\n" << LogText();
    EXPECT_EQ(LastMessage(), -616) << "case " << i;

    UseIni("[Vorlane]\nTrustedPaths=/nonexistent;" + outside_.string() + "\n");
    Job().SecurityLevel = 0;
    c.run(outside_.string());
    EXPECT_FALSE(Reported(616) || Reported(259)) << "case " << i << "\n" << LogText();
    CloseAllInputs();
  }
}

// A graphic named by URL is read from its fetched copy, wherever the copies lie.
TEST_F(TrustedRefusal, FetchedCopiesAreRead) {
  Outside("logo.pcx", "logo");
  loopback::Server server = loopback::Handler(outside_.string(), Path("port"), Path("handler.log"));
  for (const std::string& cache : {std::string(), (outside_ / "cache").string()}) {
    UseIni("[URLCache]\nUrlCacheDir=" + cache + "\n");
    InitJobState();  // a new job
    Job().SecurityLevel = 0;
    ITCExecuteControlText("\\graph\"" + server.Url("/logo.pcx") + "\".");  // quoted: the ':' would end it
    EXPECT_FALSE(Reported(616) || Reported(259)) << cache << "\n" << LogText();
    ASSERT_EQ(Job().fetchedFiles.files.size(), 1u) << cache;
    EXPECT_EQ(Read(Job().fetchedFiles.files[0]), "logo");
    if (cache.empty()) std::filesystem::remove(Job().fetchedFiles.files[0]);
  }
}

}  // namespace
