/*
 * Gives driver tests their surroundings: compiled forms made by patching the bytes from BuildMdf,
 * global program state reset around each test, and outside programs run to their end. A form goes
 * from a spec through BuildDriverForm, which appends the device texts and points header or library
 * fields at them. UseIni clears the shared log, profile and driver state before setting it up
 * again, and Capture then sends drawing calls through the output channel and returns the bytes
 * that come out.
 */
#include "printagent/drivers/tests/driver_fixture.h"

#include "printagent/drivers/output_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Reads an eight-character number field in either of its two forms. A set high bit in the first
// byte marks hexadecimal: B0 followed by "000001F" becomes "0000001F", which is 31. Without that
// bit the field is decimal text, and atoi skips the blanks in front.
uint32_t FormNumber(const std::string& s, std::size_t at) {
  std::string field = s.substr(at, 8);
  if ((static_cast<unsigned char>(field[0]) & 0x80) == 0) return static_cast<uint32_t>(std::atoi(field.c_str()));
  field[0] = static_cast<char>(field[0] & 0x7F);
  return static_cast<uint32_t>(std::stoul(field, nullptr, 16));
}

// The field receives the file's size before anything is appended, which is where the blob will
// start. With a file of 1000 bytes the field says 1000, and the length and then the text are
// written from there. An empty text leaves the field as BuildMdf wrote it.
void Blob(std::string& file, std::size_t field, const std::string& bytes) {
  if (bytes.empty()) return;
  file.replace(field, 8, MdfHexNumber(static_cast<uint32_t>(file.size())));
  file += MdfHexNumber(static_cast<uint32_t>(bytes.size())) + bytes;
}

// Pads with blanks on the left, so 2 in width 4 is "   2". A value with more digits than width is
// not cut, and would shift everything behind the field it replaces.
std::string Decimal(long v, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%*ld", width, v);
  return b;
}

std::string MessagesSection() {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(QV_PROJECT_DIR) / "src";
  std::string text = "[Messages]\n";
  for (const char* dir : {"runtime/messages", "printagent/merge/messages", "printagent/render/messages",
                          "printagent/drivers/messages"}) {
    if (!fs::exists(root / dir)) continue;
    for (const auto& e : fs::directory_iterator(root / dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      text += ss.str();
      // Without this a file lacking a final newline would run into the first line of the next one.
      if (!text.empty() && text.back() != '\n') text += '\n';
    }
  }
  return text;
}

}  // namespace

// Blobs go only at the end and the numbers are replaced in place, so offsets BuildMdf has already
// written stay valid.
std::string BuildDriverForm(const MdfSpec& spec, const FormTexts& t) {
  std::string file = BuildMdf(spec);
  Blob(file, 36, t.macroBegin);
  Blob(file, 44, t.macroEnd);
  Blob(file, 52, t.pageStart);
  Blob(file, 96, t.cursor);
  Blob(file, 104, t.copies);
  Blob(file, 120, t.beginPage);
  file.replace(160, 8, Decimal(t.deviceFlags, 8));
  file.replace(144, 4, Decimal(t.ncopies, 4));
  if (spec.library && !t.epilogue.empty()) {
    // The field at 240 holds the offset of the library record, and the epilogue's field is counted
    // from there.
    const uint32_t record = FormNumber(file, 240);
    Blob(file, record + 16, t.epilogue);
  }
  if (spec.library && !t.faxHeader.empty()) {
    const uint32_t record = FormNumber(file, 240);
    Blob(file, record + 112, t.faxHeader);
    Blob(file, record + 120, t.faxTrailer);
  }
  return file;
}

MdfSpec PostScriptSpec(int pages) {
  MdfSpec s;
  s.deviceType = 10;  // PostScript
  s.xdpi = 300;
  s.ydpi = 300;
  s.macronum = -1;
  s.library = true;
  s.prologue =
      "%!PS-Adobe-3.0\r\n"
      "/un {72 mul 300 div} bind def\r\n"
      "/ind_color {pop 0 setgray} bind def\r\n"
      "/vect {setlinewidth /y2 exch def /x2 exch def /y1 exch def /x1 exch def\r\n"
      " newpath x1 y1 neg moveto x2 y2 neg lineto stroke} bind def\r\n"
      "/vect_c {setrgbcolor vect} bind def\r\n"
      "save\r\n";
  s.pageEnd = "restore showpage\r\n";
  for (int i = 0; i < pages; ++i) {
    MdfPageSpec p;
    // A letter page is 11 inches, 792 points, high, so this moves the origin to the top edge and
    // positions down the page become negative.
    p.content = "0 792 translate\r\n";
    p.layout = "0 0 2550 3300 2550 3300";
    p.name = "P" + std::to_string(i + 1);
    s.pages.push_back(p);
  }
  // An empty font takes index 0, so that Courier has index 1.
  MdfFontSpec none;
  none.descriptor = "";
  MdfFontSpec courier;
  courier.numbers = "0 42 25 0 2 0";
  courier.descriptor = "/Courier findfont 10 scalefont setfont\r\n";
  s.fonts = {none, courier};
  return s;
}

FormTexts PostScriptTexts() {
  FormTexts t;
  // Position 300, 450 becomes 72 -108 moveto: un scales 300 units to 72 points, and neg turns a
  // distance from the top into a negative y.
  t.cursor = "%d un %d un neg moveto\r\n";
  t.pageStart = "%% page\r\n";
  t.epilogue = "%%EOF\r\n";
  return t;
}

MdfSpec LogoPageSpec(int deviceType, const std::string& prologue, const std::string& pageEnd) {
  MdfSpec s;
  s.deviceType = deviceType;
  s.xdpi = s.ydpi = 300;
  s.macronum = -1;
  s.library = true;
  s.prologue = prologue;
  s.pageEnd = pageEnd;
  MdfPageSpec p;
  p.layout = "0 0 2550 3300 2550 3300";
  p.name = "P1";
  p.fields.push_back(MdfFieldSpec{"Logo", "300 450 30 1 1 0 0 0 0"});
  s.pages.push_back(p);
  MdfFontSpec none;
  MdfFontSpec font;
  font.numbers = "0 50 30 0 2 0";
  s.fonts = {none, font};
  return s;
}

std::string PclxlLogoForm() {
  // Stream header, BeginSession (300 units per inch), OpenDataSource (binary, low byte
  // first); the page's set-up records: the media size (letter).
  MdfSpec s = LogoPageSpec(13,
                           std::string(") HP-PCL XL;2;0;test\n") +
                               B({0xD1, 0x2C, 0x01, 0x2C, 0x01, 0xF8, 0x89, 0xC0, 0x00, 0xF8, 0x86, 0x41, 0xC0, 0x00,
                                  0xF8, 0x88, 0xC0, 0x01, 0xF8, 0x82, 0x48}),
                           "");
  const std::string records = B({0x01, 0x03, 0x04, 0xC0, 0x00, 0xF8, 0x25});
  // The eight characters in front give the length of records, seven bytes; the number must change
  // with them.
  s.pages[0].content = "       7" + records;
  FormTexts t;
  t.epilogue = B({0x49, 0x42});  // CloseDataSource, EndSession
  // The job downloads the page's overlay as the stream the page start runs: the driver
  // opens it, the form supplies the stream's own header and the EndStream that closes it.
  t.macroBegin = ") HP-PCL XL;2;0\n";
  t.macroEnd = B({0x5D});
  return BuildDriverForm(s, t);
}

// Tries the project directory first and then each parent in turn. The root is its own parent, so
// the loop needs the break to end there.
std::string Gpcl6Path() {
  for (std::filesystem::path dir = QV_PROJECT_DIR; !dir.empty(); dir = dir.parent_path()) {
    const std::filesystem::path tool = dir / "shared" / "tools" / "pcl-interpreter" / "gpcl6";
    if (access(tool.c_str(), X_OK) == 0) return tool.string();
    if (dir == dir.parent_path()) break;
  }
  return {};
}

// The shell receives argv[0] as $0 and the rest as $@, so arguments need no quoting, and exec
// makes the exit status the tool's own. The temporary file's name travels in the environment,
// which must be set before the spawn. A name the shell cannot find gives the shell's code 127;
// code stays -1 when the file, the spawn or the wait fails.
ToolRun RunTool(const std::vector<std::string>& argv) {
  ToolRun run;
  char tmpl[] = "/tmp/qvtool-XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) return run;
  // The tool's output goes to a file: its own descriptors 1 and 2 are that file.
  std::vector<std::string> args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$QV_TOOL_OUT\" 2>&1"};
  args.insert(args.end(), argv.begin(), argv.end());
  setenv("QV_TOOL_OUT", tmpl, 1);
  int error = 0;
  std::optional<port::Process> p = port::Process::Spawn(args, error);
  // A death by signal is reported as a shell does it: signal 9 gives 137.
  if (p && p->Wait(120000) && p->Exit()) run.code = p->Exit()->signal != 0 ? 128 + p->Exit()->signal : p->Exit()->code;
  close(fd);
  std::ifstream in(tmpl, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  run.out = ss.str();
  unlink(tmpl);
  return run;
}

void DriverTest::ResetRuntime() {
  ProfileFreeCache();
  LogClose();
  NVListFree(nullptr);
  RspReset();
  StartupReset();
  ResetTraceFile();
  RemoveTempFiles();
  SetFirstParseFlag(true);
  ResetDriverJobState();
}

// The base class comes first because UseIni writes into its directory. The variables are unset so
// that the environment of whoever runs the tests does not reach them.
void DriverTest::SetUp() {
  TempDirTest::SetUp();
  for (const char* v : {"PRTDEV", "QVMERGE", "QVPREFIXCHAR"}) unsetenv(v);
  UseIni("");
  InitJobState();
  installed_.emplace(driver_);
}

// Undoes SetUp in reverse: the driver is uninstalled before the job state is freed, and the base
// class goes last.
void DriverTest::TearDown() {
  installed_.reset();
  FreeJobState();
  ResetRuntime();
  TempDirTest::TearDown();
}

// The old log is removed after the reset has closed it, so Reported sees only messages written
// since the latest call.
void DriverTest::UseIni(const std::string& text) {
  ResetRuntime();
  std::filesystem::remove(dir_ / "drivers.log");
  ProfileSetFile(Write("qvmerge.ini", text + "\n" + MessagesSection()));
  LogInit("QvDriversTest");
  LogSetFile(Path("drivers.log"));
  LogSetVerbosity(-1000);
}

// An open stream with nothing left gives an empty string, not nullopt. A read error ends the loop
// like the end of the file and returns what came before it.
std::optional<std::string> ReadStream(const port::File& f) {
  if (!f) return std::nullopt;
  std::string text;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) text.append(buffer, n);
  return text;
}

std::string DriverTest::TakePreparationText() {
  if (!Drivers().pdfPrep) return {};
  const std::optional<std::string> text = ReadStream(Drivers().pdfPrep->OpenForReading());
  EXPECT_TRUE(text);
  Drivers().pdfPrep.reset();
  return text.value_or("");
}

// The sign is dropped, so -99 looks for "[99]"; the brackets keep 9 from matching 99.
bool DriverTest::Reported(int n) const {
  return LogText().find("[" + std::to_string(n < 0 ? -n : n) + "]") != std::string::npos;
}

std::string DriverTest::Capture(int lang, const std::function<void()>& draw) {
  JobState& j = Job();
  j.OutputLanguage = lang;
  j.active.outloc = Path("capture.out");
  j.outputstream = kOutputClosed;
  EXPECT_EQ(drivers::OpenOutputDestination(j.outputstream), 1) << LogText();
  draw();
  EXPECT_EQ(drivers::CloseOutputDestination(), 0) << LogText();
  // PDF drawing is returned from the preparation text and not from capture.out.
  if (lang == 98) return TakePreparationText();
  return Read(Path("capture.out"));
}

// The program is a separate process and shares none of the fixture's state: it sees an INI file
// only if ini names one, and its messages go to qvmerge.log, where Reported does not look. The
// result is -1 when it cannot be started or does not end in time.
int DriverTest::RunQvMerge(const std::vector<std::string>& args, const std::string& ini) {
  std::vector<std::string> argv = {std::string(QV_BIN_DIR) + "/qvmerge", "-j", "-arx" + Path("qvmerge.rsp"),
                                   "-all" + Path("qvmerge.log")};
  if (!ini.empty()) argv.push_back("-aii" + ini);
  argv.insert(argv.end(), args.begin(), args.end());
  int error = 0;
  std::optional<port::Process> p = port::Process::Spawn(argv, error);
  if (!p || !p->Wait(120000) || !p->Exit()) return -1;
  return p->Exit()->signal != 0 ? 128 + p->Exit()->signal : p->Exit()->code;
}
