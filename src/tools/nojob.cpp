// The job card handler's run: arguments, the card's search, the output file or the
// answer to the job server (nojob.h).
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <thread>

#include "port/file.h"
#include "port/paths.h"
#include "runtime/log.h"
#include "runtime/log_rotate.h"
#include "runtime/pathutil.h"
#include "runtime/response.h"
#include "tools/new_file.h"
#include "tools/nojob.h"

namespace {

// Runs the job card handler from arguments to reported status. The rules file is searched for a
// card that fits the data file; the card then either goes back in the response or is written in
// front of a copy of the data under a new, time-based name. Steps return 0 or a positive message
// number, and NoJobProgramMain negates that number once for the log, the response and the exit
// status.
constexpr std::size_t kMaxOutputName = 254;

std::string NowHhMmSs() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

}  // namespace

std::string NoJobOutputName(std::string_view dir, std::string_view hhmmss, int sequence, std::string_view ext) {
  char number[8];
  std::snprintf(number, sizeof number, "%02d", sequence);
  std::string name(dir);
  // Joined without adding a separator, so dir must already end in one: "out/", "142530", 7 and
  // "txt" give "out/14253007.txt".
  name.append(hhmmss).append(number).append(".").append(ext);
  return name;
}

int NoJobWriteOutput(const std::string& dataFile, const std::string& dir, const std::string& card, std::string& made) {
  port::File data = port::File::Open(dataFile, "r");
  if (!data) return kNoJobDataRead;
  auto out = NewFile::Create(port::MapPath(dir.empty() ? "." : dir));
  if (!out) return kNoJobOutput;
  // The card leads; a byte-order mark of the data file would now stand inside the file.
  NoJobSkipByteOrderMark(data.get());
  // The card is held without its line feed, so it is added here to keep the first data line apart.
  if (!out->Write(card) || !out->Write("\n")) return kNoJobOutput;
  char block[kNoJobMaxDataLine];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, data.get())) > 0)
    if (!out->Write(std::string_view(block, n))) return kNoJobOutput;
  // A zero from fread means end or error; without this check a partly read data file would be
  // placed as if complete.
  if (std::ferror(data.get())) return kNoJobDataRead;
  const std::string ext = PathGetExtension(dataFile);
  // Every name of this second taken: once the clock has moved on there are 99 more.
  for (int round = 0; round < 3; ++round) {
    // Taken once per round, so that all 99 names share one time and the wait below can tell when
    // it has passed.
    const std::string time = NowHhMmSs();
    for (int sequence = 1; sequence <= 99; ++sequence) {
      std::string name = NoJobOutputName(dir, time, sequence, ext);
      if (name.size() > kMaxOutputName) return kNoJobNameTooLong;
      const int rc = out->Place(port::MapPath(name));
      if (rc == 0) {
        made = std::move(name);
        return 0;
      }
      // Only a taken name is worth another number; any other failure ends the run.
      if (rc != EEXIST) return kNoJobOutput;
    }
    while (NowHhMmSs() == time) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return kNoJobOutput;
}

namespace {

// 0 with the card, or the message number that ends the run.
int FindCard(const std::string& dataFile, const std::string& rulesFile, std::string& card) {
  // Rules are opened first, so when neither file can be opened the rules file is the one reported.
  port::File rules = port::File::Open(rulesFile, "r");
  if (!rules) return kNoJobRulesOpen;
  port::File data = port::File::Open(dataFile, "r");
  if (!data) return kNoJobDataOpen;
  return NoJobFindCard(rules.get(), data.get(), card);
}

int RunNoJob(int argc, char** argv, std::string& answer) {
  std::vector<std::string> names;
  bool answerMode = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.empty() || a[0] != '-') {
      names.emplace_back(a);
      continue;
    }
    if (a.size() < 2) continue;
    const char option = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
    if (option == 'x') {
      answerMode = true;
    } else if (option == 'd') {
      std::string_view d = a.substr(2);
      while (!d.empty() && (d.front() == ' ' || d.front() == '\t')) d.remove_prefix(1);
      std::error_code ec;
      if (std::filesystem::is_directory(port::MapPath(d), ec)) {
        dir = std::string(d);
        PathAddSeparator(dir);
      } else {
        // Reported but not fatal: dir stays as it was, and if still empty the data file's
        // directory is used below.
        MsgReportStr(kNoJobNoDirectory, std::string(d).c_str());
      }
    }
  }
  if (names.empty()) return kNoJobNoDataArg;
  if (names.size() < 2) return kNoJobNoRulesArg;
  std::string card;
  if (int rc = FindCard(names[0], names[1], card); rc != 0) return rc;
  if (answerMode) {
    // The leading underscore is part of the answer sent. No output file is written in this mode.
    answer = "_" + card;
    return 0;
  }
  if (dir.empty()) dir = PathGetDirectory(names[0]);
  std::string made;
  const int rc = NoJobWriteOutput(names[0], dir, card, made);
  if (rc == 0) LogPrint(0, "Job card written to " + made);
  return rc;
}

}  // namespace

int NoJobProgramMain(int argc, char** argv) {
  LogSetProgramName("QVNOJOB");
  std::string answer;
  const int rc = RunNoJob(argc, argv, answer);
  const int status = rc == 0 ? 0 : -rc;
  const std::string text = MsgTextWithParams(status, "");
  LogPrint(0, text);
  // The answer is filled only by a successful -x run, so failures and file output both send the
  // status alone.
  if (answer.empty())
    RspWriteStatus(status, text.c_str());
  else
    RspWrite(status, text.c_str(), {"jobcard"}, {answer});
  // Comes after the run's last log line and before the log is closed.
  LogRotateOwn();
  LogClose();
  return status;
}
