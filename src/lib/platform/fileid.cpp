// qvFileId: a file id owning its platform implementation; listing and removing
// directories and naming files after the time of day.
#include "lib/platform/fileid.h"

#include <cerrno>

#include "lib/core/qvexception.h"
#include "lib/core/qvtime.h"
#include "lib/platform/file_errors.h"

namespace {

constexpr uint16_t kNoFreeTimeName = 16588;

qvFileIdImpl* NewFileIdImpl(const qvString& text) { return new qvMsFileIdImpl(text); }

}  // namespace

qvFileId::qvFileId() : impl_(NewFileIdImpl(qvString(u""))) {}

qvFileId::qvFileId(const qvString& text) : impl_(NewFileIdImpl(text)) {}

qvFileId::qvFileId(const qvFileId& o) : impl_(o.impl_ ? o.impl_->Clone() : nullptr) {}

qvFileId::~qvFileId() { delete impl_; }

qvFileId& qvFileId::operator=(const qvFileId& o) {
  if (impl_ && this != &o) *impl_ = o.impl_ ? o.impl_->Text() : qvString(u"");
  return *this;
}

qvFileId& qvFileId::operator=(const qvString& text) {
  if (impl_) *impl_ = text;
  return *this;
}

bool qvFileId::operator==(const qvFileId& o) const {
  if (!impl_ || !o.impl_) return !impl_ && !o.impl_;
  return *impl_ == *o.impl_;
}

qvFileId& qvFileId::operator+=(const qvFileId& base) {
  if (impl_ && base.impl_) *impl_ += *base.impl_;
  return *this;
}

qvFileId& qvFileId::operator-=(const qvFileId& base) {
  if (impl_ && base.impl_) *impl_ -= *base.impl_;
  return *this;
}

void qvFileId::SafeDelete(int force) {
  try {
    Delete(force);
  } catch (const qvException&) {
  }
}

void qvFileId::Enumerate(const qvString& pattern, qvStorage<qvFileId>& found) const {
  found.Clear();
  if (!impl_) return;
  qvString search = pattern.IsEmpty() ? qvString(u"\\*") : pattern;
  if (!impl_->IsPathChar(search[0])) search = qvString(u"\\") + search;
  qvStorage<qvFileId> names;
  impl_->Enumerate(search, names);
  qvFileId absolute(*this);
  absolute.AbsoluteName();
  for (uint32_t i = 0; i < names.Count(); ++i) {
    const qvString name = names[i];
    if (name.Equals(u".") || name.Equals(u"..")) continue;
    found.Append(names[i] + absolute);
  }
}

// Entries are removed before the directory; a symbolic link goes as a link, so nothing
// outside the directory is ever touched.
void qvFileId::RemoveDir(int recursive, int force) {
  if (!impl_) return;
  if (recursive) {
    qvStorage<qvFileId> entries;
    Enumerate(qvString(u""), entries);
    for (uint32_t i = 0; i < entries.Count(); ++i) {
      qvFileId& entry = entries[i];
      if (!entry.impl_->IsLink() && entry.FileType() == 2) entry.RemoveDir(recursive, force);
      else entry.Delete(force);
    }
  }
  impl_->RemoveDir(force);
}

// The file is created as the name is chosen, so two callers never get the same name.
void qvFileId::TimeBasedName(const qvString& directory, const qvString* extension) {
  if (!impl_) return;
  const qvString hhmmss = qvTime().Format(0).Substring(0, 6);
  int err = 0;
  for (int i = 0; i < 100; ++i) {
    qvString name = hhmmss;
    name += static_cast<char16_t>(u'0' + i / 10);
    name += static_cast<char16_t>(u'0' + i % 10);
    FileName(name);
    if (extension) Extension(*extension);
    LocPath(directory);
    err = impl_->CreateExclusive();
    if (err != EEXIST) break;
  }
  if (err) ThrowFileError(qvExFull(kNoFreeTimeName), UserName(), err);
}
