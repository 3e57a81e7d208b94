// Helpers of the form message tests: a form whose protected operations the tests call,
// a packed file's members read back, text split into lines.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/formsexchange/tests/fx_test_support.h"
#include "lib/platform/packed_file.h"

class FxForm : public qvFxMessageBase {
 public:
  using qvFxMessageBase::qvFxMessageBase;
  using qvFxMessageBase::Subject;
};

// The form's data file, written from text, stays the test's own.
inline void FxGiveData(qvFxMessageBase& form, const FxDir& dir, const std::string& text) {
  form.IgnoreQVMDataFile(1);
  form.Data(FxId(dir.File("form.dat", text)));
}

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

// TMPDIR pointed at a directory of the test's own while it lives, so that the temporary
// files a form makes can be counted.
class FxTmpDir {
 public:
  FxTmpDir() {
    const char* old = std::getenv("TMPDIR");
    old_ = old ? old : "";
    had_ = old != nullptr;
    path_ = dir_.path() + "/tmp";
    std::filesystem::create_directory(path_);
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~FxTmpDir() {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  FxTmpDir(const FxTmpDir&) = delete;
  FxTmpDir& operator=(const FxTmpDir&) = delete;
  const std::string& path() const { return path_; }
  size_t Count() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path_)) ++n;
    return n;
  }

 private:
  FxDir dir_;
  std::string path_, old_;
  bool had_ = false;
};

// A packed message file of the given members (path or "" for none) and stored names.
inline std::string FxPack(const FxDir& dir, const std::string& name, const std::vector<std::string>& files,
                          const std::vector<std::string>& names) {
  qvArray<qvFileId> current, original;
  current.SetCount(static_cast<uint32_t>(files.size()));
  original.SetCount(static_cast<uint32_t>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i].empty()) current[static_cast<uint32_t>(i)] = FxId(files[i]);
    if (i < names.size() && !names[i].empty()) original[static_cast<uint32_t>(i)] = FxId(names[i]);
  }
  const std::string packed = dir.path() + "/" + name;
  qvPackedFile pack;
  qvSecurityContext ctx;
  pack.Pack(FxId(packed), ctx, current, &original);
  return packed;
}
