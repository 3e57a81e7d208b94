// What the qvmail commands share: a file's bytes, a text's 8-bit form, the report of an
// error.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/qvstring.h"

inline std::string QvMailReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string QvMailBytes(const qvString& s) {
  std::unique_ptr<char[]> b(s.GetAllocdChar());
  return b ? b.get() : "";
}

// Each message of the error on standard error: "qvmail: ID TEXT".
inline void QvMailPrintErrors(qvExFull& e) {
  for (uint32_t i = 0; i < e.Count(); ++i) {
    qvExErrItem item = e[i];
    item.Resolve();
    std::fprintf(stderr, "qvmail: %u %s\n", item.ResId(), QvMailBytes(item.Text()).c_str());
  }
}
