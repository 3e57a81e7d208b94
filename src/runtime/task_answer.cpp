// The answer file of a runner that keeps its tasks' outcome (TaskSetAnswerFile, task.h).
//
// A task's answer in "vorlane.rsp" is a new file for every job, deleted once read: two
// inodes made and freed a job beside the output, on a file system that looks for a free
// inode past every one freed in the last minutes. The answer file is made once and
// rewritten in place instead (port/slot_file.h: two slots, the newest valid one counts),
// so a task's answer costs no inode at all. Its text is what "vorlane.rsp" would hold;
// an empty text is no answer.
//
//   who      when                                   what
//   runner   "vorlane.rsp" would be deleted         empties the file, when it may hold
//                                                   an answer (an empty slot is written)
//   runner   it opens the file                      gives a new file an empty slot
//   task     it writes its response file            the text goes into the next slot
//                                                   (response_writer.cpp); a task that
//                                                   cannot open the file, or finds no
//                                                   valid slot in it, writes
//                                                   "vorlane.rsp" as before
//   runner   it reads the task's response           the newest slot's text, if not empty,
//                                                   else "vorlane.rsp"
//
// The file lives as long as the runner's name (the job server's state directory), so a
// server started after one that was killed reads the answer of the task it left there.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "port/file.h"
#include "port/slot_file.h"
#include "runtime/task.h"

namespace {

struct Answer {
  port::SlotFile file;
  // False once the file is known to be empty: no task has run since.
  bool mayHold = false;
};

Answer& TheAnswer() {
  static Answer a;
  return a;
}

}  // namespace

bool TaskSetAnswerFile(const std::string& path) {
  Answer& a = TheAnswer();
  a.file.Close();
  a.mayHold = false;
  if (path.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!a.file.Open(path)) return false;
  // A new file gets its first slot, empty: a task writes only into a file that holds one.
  if (!a.file.HoldsSlot() && !a.file.Write(std::string(), false)) {
    a.file.Close();
    return false;
  }
  a.mayHold = true;  // whatever a task of an earlier runner left there
  return true;
}

const std::string& TaskAnswerFile() { return TheAnswer().file.path(); }

void TaskAnswerMayCome() { TheAnswer().mayHold = TheAnswer().file.IsOpen(); }

std::optional<std::string> TaskTakeAnswer() {
  Answer& a = TheAnswer();
  if (!a.file.IsOpen() || !a.mayHold) return std::nullopt;
  std::optional<std::string> text = a.file.Read();
  if (!text || text->empty()) return std::nullopt;
  return text;
}

void TaskRemoveResponse() {
  port::RemoveFile(kTaskResponseFile);
  Answer& a = TheAnswer();
  if (!a.file.IsOpen() || !a.mayHold) return;
  const std::optional<std::string> text = a.file.Read();
  // An answer that stays would be taken for the next task's; a file that cannot be
  // emptied is given up, and the tasks write "vorlane.rsp" again.
  if (text && !text->empty() && !a.file.Write(std::string(), false)) {
    a.file.Close();
    return;
  }
  a.mayHold = false;
}
