// Any bytes as a JMD file: the loader must refuse or load without crashing, and whatever it
// loads must save, load again and save to the same lines. (Their order may change once: an
// empty value is saved as "*", which sorts elsewhere.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "jobdb/jmd.h"
#include "jobdb/jmd_save_files.h"
#include "port/tempfile.h"

namespace {

// The file steps without fsync: this target is about the text, not about power cuts.
class QuickFiles : public JMDSaveFiles {
 public:
  bool Commit(port::AtomicFile& out) override { return out.Commit(false); }
};

std::vector<std::string> SortedLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuickFiles quick;
  JMDSetSaveFiles(&quick);
  auto input = port::TempFile::Create("", "fzjmd");
  auto first = port::TempFile::Create("", "fzone");
  auto second = port::TempFile::Create("", "fztwo");
  if (!input || !first || !second) return 0;
  {
    std::ofstream(input->path(), std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  JMDTables* tables = JMDOpen(input->path().c_str());
  if (!tables) return 0;
  if (!JMDSave(tables, first->path().c_str())) __builtin_trap();
  JMDClose(tables);
  tables = JMDOpen(first->path().c_str());
  if (!tables) __builtin_trap();
  if (!JMDSave(tables, second->path().c_str())) __builtin_trap();
  JMDClose(tables);
  if (SortedLines(first->path()) != SortedLines(second->path())) __builtin_trap();
  // The saves' backups and lock files.
  for (const auto* f : {&*first, &*second}) {
    std::remove(JMDBackupName(f->path()).c_str());
    std::remove((f->path() + ".lck").c_str());
  }
  return 0;
}
