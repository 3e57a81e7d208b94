// qvFile: opening by name, by URL or inside a structured file; closing with the URL's copy
// sent back, the container told and a temporary file deleted; the errors that name a file.
#include "lib/platform/file.h"

#include <exception>
#include <utility>

#include "lib/core/qvformat.h"
#include "lib/platform/struct_file.h"

namespace {

constexpr uint16_t kNamedFile = 16652;

bool HasServerString(const qvString& s) {
  uint32_t at = 0;
  return s.FindNoCase(qvString(u"://"), at) != 0;
}

bool NameStartsNoCase(const qvString& s, const char16_t* prefix) {
  const qvString p(prefix);
  return s.Length() >= p.Length() && s.Substring(0, p.Length()).CompareNoCase(p) == 0;
}

// Empties the name whatever the close raised: the file is closed either way.
struct ForgetName {
  qvThreadSafeString& name;
  ~ForgetName() { name.Empty(); }
};

}  // namespace

void qvFile::Open(const qvString& name, const qvFileMode& mode) {
  auto binding = std::make_unique<qvUrlBinding>();
  qvString local;
  if (HasServerString(name) && !NameStartsNoCase(name, u"File:///") && mode.Access() == qvFileMode::kWrite) {
    // Written to a new empty file of its own, sent on Close.
    qvFileId copy;
    copy.TempName(nullptr);
    binding->BindLocalCopy(name, copy.UserName());
    local = copy.UserName();
  } else {
    local = binding->LocalPathFor(name);
  }
  DoOpen(local, mode);  // a failure takes the binding, and any copy, with it
  binding_ = std::move(binding);
  name_ = name;
  mode_ = mode;
  container_ = nullptr;
}

void qvFile::Open(qvStructuredFile& container, const qvString& name, const qvFileMode& mode) {
  DoOpen(container, name, mode);
  name_ = name;
  mode_ = mode;
  container_ = &container;
}

void qvFile::Close() {
  ForgetName forget{name_};
  const qvString name = name_;
  if (qvStructuredFile* container = std::exchange(container_, nullptr)) {
    // The child is gone whatever its close raised, so the container stops counting it and
    // a temporary one leaves no element behind; the first error goes on.
    std::exception_ptr failed;
    try {
      DoClose();
    } catch (...) {
      failed = std::current_exception();
    }
    container->ClosedFile();
    if (mode_.Duration() == qvFileMode::kTemporary && !name.IsEmpty()) container->Delete(name);
    if (failed) std::rethrow_exception(failed);
    return;
  }
  DoClose();
  if (std::unique_ptr<qvUrlBinding> binding = std::move(binding_)) {
    if (CanWrite()) binding->PutBack();
  }
  if (mode_.Duration() == qvFileMode::kTemporary && !name.IsEmpty()) qvFileId(name).Delete(0);
}

void qvFile::AddErrorInfo(qvExFull& e, uint16_t id, const qvString& name, const qvString* detail) {
  e.Insert(detail ? qvExFull(qvFormat(id) << *detail) : qvExFull(id), 1);
  if (!name.IsEmpty()) e.Insert(qvExFull(qvFormat(kNamedFile) << name), 1);
}

void qvFile::Error(uint16_t id, const qvString* name, const qvString* detail) {
  qvExFull e;
  AddErrorInfo(e, id, name ? *name : qvString(u""), detail);
  throw e;
}

void qvFile::Error(uint16_t id, int withName, const qvString* detail) const {
  Error(id, withName ? &name_ : nullptr, detail);
}
