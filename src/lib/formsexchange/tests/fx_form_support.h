// Helpers of the form message tests: a form whose protected operations the tests call,
// a packed file's members read back, text split into lines.
#pragma once

#include <string>
#include <vector>

#include "lib/formsexchange/tests/fx_test_support.h"
#include "lib/platform/packed_file.h"

class FxForm : public qvFxMessageBase {
 public:
  using qvFxMessageBase::qvFxMessageBase;
  using qvFxMessageBase::Subject;
};

struct FxMembers {
  std::vector<std::string> bytes;  // each member's contents ("" when absent)
  std::vector<std::string> names;  // each member's stored name
};

// The members of a packed file, read with the packed-file reader; its temporary files go.
inline FxMembers FxUnpack(const std::string& packed) {
  qvPackedFile pack;
  qvSecurityContext ctx;
  pack.Unpack(FxId(packed), &ctx);
  FxMembers m;
  for (unsigned i = 0; i < pack.CurrentFiles().Count(); ++i) {
    const qvFileId& f = pack.CurrentFiles()[i];
    m.bytes.push_back(f.IsEmpty() ? "" : FxReadFile(FxPath(f)));
    m.names.push_back(i < pack.OriginalFiles().Count() ? FxUtf8(qvString(pack.OriginalFiles()[i])) : "");
    if (!f.IsEmpty()) qvFileId(f).SafeDelete(1);
  }
  return m;
}

inline std::vector<std::string> FxLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}
