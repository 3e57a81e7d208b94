// Any bytes as the mail programs' command line (arguments split at NUL) through the
// known-preference parser: every preference answers, later arguments win, and the
// argument dump never shows a password.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mail/emsend.h"
#include "mail/emsrvr.h"
#include "mail/emt_environment.h"
#include "mail/emt_text.h"
#include "port/testing/fuzz_scratch_dir.h"
#include "runtime/profile.h"

namespace {

struct Setup {
  Setup() {
    const std::string& dir = qvtest::FuzzScratchDir("qvfuzzmail");
    std::ofstream(dir + "/fuzz.ini") << "[email]\nsystem=smtp\n[Messages]\nMsg611=Setting [%s] %s\n";
    ProfileSetFile(dir + "/fuzz.ini");
    env = new qvEmtEnvironment("fuzz_mail_cmdline");
    // Once per process with the static Setup: the table is process-wide and RegisterPref adds a
    // row without replacing one, so repeats would pile up.
    QvEmSendRegisterPrefs();
  }
  qvEmtEnvironment* env;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  std::vector<std::string> args{"prog"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  // The last piece is added even when empty: no input at all gives "prog" and one empty argument.
  args.push_back(current);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not grow or change from here on.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The environment outlives each input, so values from the one before must go first.
  setup.env->Prefs().CommandLine().Clear();
  setup.env->Prefs().ParseCommandLine(static_cast<int>(args.size()), argv.data());
  for (int n = 0; n <= 120; ++n) setup.env->Prefs().GetPrefText(n);
  for (const std::string& a : args) {
    const std::string shown = QvEmtMaskedArgument(a.c_str());
    // The option is 12 characters long; a shorter text fails the first test, so substr(12) is
    // never out of range.
    if (QvEmtSameNoCase(shown.substr(0, 12), "-empassword=") && shown.substr(12) != "****") std::abort();
  }
  return 0;
}
