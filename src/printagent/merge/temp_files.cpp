// The job's temporary-file list: names the job created and removes at its end.
#include <forward_list>
#include <string>

#include "port/file.h"
#include "printagent/merge/engine_utils.h"

namespace {
std::forward_list<std::string> g_tempFiles;  // newest first
}

int AddTempFile(std::string name) {
  g_tempFiles.push_front(std::move(name));
  return 1;
}

int RemoveTempFiles() {
  while (!g_tempFiles.empty()) {
    port::RemoveFile(g_tempFiles.front());
    g_tempFiles.pop_front();
  }
  return 1;
}
