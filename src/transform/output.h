// The field-nominated output: the current output file, written under a temporary name in
// its directory and renamed into place when it is closed well, so a collector never holds
// half a job; and TransOutputWrite, the single path to it, which holds page commands so
// that no output file begins with an empty page and no run ends with one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "port/atomic_file.h"
#include "transform/context.h"

struct OutputSink {
  OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  ~OutputSink() = default;  // a file not committed leaves nothing behind

  // 0 or 105.
  int Open(const std::string& name);
  // In memory (tests): what is written collects in text.
  void OpenMemory() { memory_ = true; }
  bool Write(std::string_view bytes);
  // Flushes, syncs and renames into place; 0 or 132.
  int Commit();
  // Logs message n (105 the file cannot be made, 163 a write failed, 132 the close
  // failed) with the output file's name and the reason, and gives the result that says
  // it was logged.
  int ReportFault(int n) const;

  std::string text;  // the memory sink's bytes

 private:
  bool Flush();

  std::optional<port::AtomicFile> file_;
  std::string name_;
  int error_ = 0;       // errno of the first failure, 0 while none
  std::string buffer_;  // written in blocks: a report makes many short lines
  bool memory_ = false;
  bool failed_ = false;
};

// 0 or 163.
int TransOutputWrite(TransContext& c, std::string_view text);
