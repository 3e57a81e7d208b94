// Test support for the printer language drivers: a clean print agent per test (a
// temporary directory, an INI file with every message text of the program, a fresh job
// state and driver state, the real drivers installed), compiled forms with the device
// texts the drivers read, and runs of the built qvmerge and of outside tools.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "port/file.h"
#include "port/process.h"
#include "printagent/drivers/device_driver.h"
#include "printagent/drivers/driver_state.h"
#include "printagent/merge/engine_utils.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/option_args.h"
#include "printagent/merge/testing/mdf_builder.h"
#include "runtime/log.h"
#include "runtime/nvlist.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "runtime/startup.h"
#include "runtime/tests/temp_dir_test.h"

// The inodes of the files in dir that this process holds open, named or not (a scratch
// file made without a name is in no listing of the directory): from /proc/self/fd.
inline std::vector<ino_t> OpenFilesIn(const std::string& dir) {
  std::vector<ino_t> out;
  std::error_code ec;
  const std::string prefix = std::filesystem::canonical(dir, ec).string() + "/";
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code lec;
    const std::string target = std::filesystem::read_symlink(e.path(), lec).string();
    if (lec || target.rfind(prefix, 0) != 0) continue;
    struct stat st {};
    if (::stat(e.path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(st.st_ino);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Device texts of a compiled form beyond what MdfSpec writes.
struct FormTexts {
  std::string pageStart;     // header blob 52: the page-start data (macro call)
  std::string cursor;        // header blob 96: the cursor template
  std::string copies;        // header blob 104: the copies command
  std::string beginPage;     // header blob 120: sent at every page start
  std::string epilogue;      // library blob 16: the job end text (needs a library)
  std::string faxHeader;     // library blobs 112 and 120: the fax templates (printer options 0, 1)
  std::string faxTrailer;
  std::string macroBegin;    // header blob 36: the macro-begin format
  std::string macroEnd;      // header blob 44: the macro-end format
  uint32_t deviceFlags = 0;  // header 160
  int ncopies = 0;           // header 144
};

// The compiled form of spec with the texts added (appended blobs, header fields patched).
std::string BuildDriverForm(const MdfSpec& spec, const FormTexts& texts);

// A small PostScript form: the prologue defines un, vect, vect_c and ind_color, pages
// turn the origin to the top left, and the font is Courier at 10 points.
MdfSpec PostScriptSpec(int pages);
FormTexts PostScriptTexts();

// A one-page form at 300 dpi with the field Logo (font 1) at (300, 450).
MdfSpec LogoPageSpec(int deviceType, const std::string& prologue, const std::string& pageEnd);
// That form in PCL XL, its overlay downloaded as the stream the page start runs.
std::string PclxlLogoForm();

struct ToolRun {
  int code = -1;
  std::string out;  // standard output and error together
};
// Runs a program from PATH (argv[0] a bare name) and collects its output; code -1 when
// it cannot be started.
ToolRun RunTool(const std::vector<std::string>& argv);
// GhostPCL's gpcl6 from the shared tools beside the project (shared/tools/pcl-interpreter
// in its root's parent or a folder above); empty when it is not there.
std::string Gpcl6Path();
// What a stream holds from where it stands to its end; nothing for a stream that did not
// open.
std::optional<std::string> ReadStream(const port::File& f);

class DriverTest : public TempDirTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void ResetRuntime();
  // Starts over with an INI file of this text followed by every message of the program.
  void UseIni(const std::string& text);
  bool Reported(int n) const;
  std::string LogText() const { return Read(Path("drivers.log")); }
  // The bytes draw writes in output language lang, through the output channel to a file
  // (for PDF: the preparation text).
  std::string Capture(int lang, const std::function<void()>& draw);
  // The PDF preparation text a closed PDF output left for the pass, read whole; the job's
  // copy (and its file, if it has one) is dropped.
  static std::string TakePreparationText();
  // Runs the built qvmerge in the test directory; its exit code.
  int RunQvMerge(const std::vector<std::string>& args, const std::string& ini = "");

  DeviceDriver driver_;
  std::optional<ScopedDriverServices> installed_;
};

// Bytes written as numbers, for expected device output: B({0x1B, 0x45}).
inline std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}
