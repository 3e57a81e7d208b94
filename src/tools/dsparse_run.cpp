// The data stream parsing tool's run: command line, configuration, output and its
// copies, response file (dsparse.h).
#include <cerrno>
#include <cstring>

#include "port/atomic_file.h"
#include "port/file.h"
#include "port/paths.h"
#include "port/print_queue.h"
#include "runtime/pathutil.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "tools/dsparse.h"
#include "tools/new_file.h"

namespace {

// Turns one input file into one output file, adds numbered duplicates when the job asks for more
// copies, and records the outcome in a response file. DsRun checks the arguments, takes the form
// directory from the configuration, opens input and output, and lets the converter build the whole
// result in memory. The output is committed only after the conversion returned kDsOk, and the
// copies follow the commit, so a refused input produces neither. DsParseMain writes the response
// file whatever the status was.
constexpr const char* kDsResponseFile = "VORLANE.RSP";

bool DsQueueCollates(const std::string& printer, const std::string&) {
  // A queue on this system has no port: the printer name alone is asked.
  port::QueueInfo info;
  port::QueueError error;
  // A queue that cannot be asked says nothing against collation.
  return !port::QueryQueue(printer, info, error) || info.collates;
}

// The name of copy n: the copy number before the extension ("out.dat" -> "out2.dat").
std::string DsCopyName(const std::string& output, int n) {
  const std::size_t dot = PathFindExtension(output);
  if (dot == std::string::npos) return output + std::to_string(n);
  return output.substr(0, dot) + std::to_string(n) + output.substr(dot);
}

// Copies of the finished output under names no file has.
bool DsWriteCopies(const std::string& output, const std::string& text, int copies, std::string& failed) {
  // Counting starts at 2 because the committed output is itself the first copy: with copies 3,
  // out.dat is joined by out2.dat and out3.dat. The first failure ends the loop with its name in
  // failed; copies placed before it are not taken back here.
  for (int n = 2; n <= copies; ++n) {
    const std::string name = DsCopyName(output, n);
    auto copy = NewFile::Create(PathGetDirectory(port::MapPath(name)));
    if (!copy || !copy->Write(text) || copy->Place(port::MapPath(name)) != 0) {
      failed = name;
      return false;
    }
  }
  return true;
}

int DsRun(int argc, char** argv, std::string& message, std::string& userFormType) {
  DsOptions options;
  if (argc < 4) {
    message = "Invalid number of arguments";
    return kDsBadArguments;
  }
  if (argc >= 5) {
    const std::string_view option = argv[4];
    // -outputfieldsonly may be followed by further arguments, which are not looked at; -stripport
    // counts only as the last argument and is otherwise reported as unknown.
    if (option == "-outputfieldsonly")
      options.fieldsOnly = true;
    else if (option == "-stripport" && argc == 5)
      options.stripPort = true;
    else {
      message = "Unknown argument: " + std::string(option);
      return kDsBadArguments;
    }
  }
  const std::string input = argv[1], config = argv[3];
  std::string output = argv[2];
  // The handle is a temporary that only tests whether the file opens; the lookup below goes by the
  // file's name again.
  if (!port::File::Open(config, "r")) {
    message = "unable to open configuration file: " + config;
    return kDsOpenFailed;
  }
  std::string formPath = ProfileGetString("Paths", "FormPath", "(DEFAULT)", 1024, config.c_str());
  if (formPath.empty() || formPath == "(DEFAULT)") formPath = "C:\\ZURazi\\Forms";
  options.formPath = port::MapPath(formPath);
  options.printerCollates = DsQueueCollates;
  port::File in = port::File::Open(input, "r");
  if (!in) {
    message = "unable to open input file: " + input;
    return kDsOpenFailed;
  }
  // The suffix goes after the whole name, out.dat becoming out.dat.fields.txt, and is added before
  // the open so that messages and copy names carry it too.
  if (options.fieldsOnly) output += ".fields.txt";
  auto out = port::AtomicFile::Open(port::MapPath(output));
  if (!out) {
    message = "unable to open file for output: " + output;
    return kDsOpenFailed;
  }
  DsConverter converter(options);
  std::string text;
  const int rc = converter.Run(in.get(), text, message);
  userFormType = converter.userFormType();
  // The form type has been handed over by now, so the response file carries it for a refused input
  // as well; out is left without a commit.
  if (rc != kDsOk) return rc;
  std::string failed;
  if (!out->Write(text) || !out->Commit()) {
    message = "error writing " + output;
    return kDsWriteFailed;
  }
  if (converter.copies() > 1 && !DsWriteCopies(output, text, converter.copies(), failed)) {
    message = "error writing " + failed;
    return kDsWriteFailed;
  }
  message = "successfully processed " + input + " to output file " + output;
  return kDsOk;
}

}  // namespace

int DsParseMain(int argc, char** argv) {
  const char* self = argc > 0 ? argv[0] : "dsparse";
  std::string message, userFormType;
  const int status = DsRun(argc, argv, message, userFormType);
  if (status != kDsOk) std::fprintf(stderr, "%s: %s\n", self, message.c_str());
  RspSetFileName(kDsResponseFile);
  // A response file that cannot be written is only reported on standard output; the exit status
  // stays that of the run.
  if (!RspWrite(status, (std::string(self) + ": " + message).c_str(), {"UserFormType"}, {userFormType}))
    std::printf("%s: unable to open %s\n", self, kDsResponseFile);
  return status;
}
