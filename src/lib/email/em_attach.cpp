// Attachments (their files and the three states of the current file) and attachment lists.
#include "lib/email/em_attach.h"

#include "lib/platform/stream_file.h"

namespace {

// What operator[] answers past the end: an attachment without files.
class qvEmNoAttach : public qvEmAttach {
 public:
  void SaveFromDoc(const qvFileId&) const override {}
  qvEmAttach* Clone() const override { return new qvEmNoAttach(*this); }
};

}  // namespace

qvEmAttach::qvEmAttach(const qvEmAttach& o) : qvDependencySubject(o), qvComEmObject(o) { Copy(o); }

qvEmAttach& qvEmAttach::operator=(const qvEmAttach& o) {
  if (this != &o) Copy(o);
  return *this;
}

qvEmAttach::~qvEmAttach() { ClearCurrentFile(); }

// OriginalFileOnly goes first because it deletes an owned current file and resets the state. For
// example, (f, 0, nullptr) gives current file f in state 2, while (f, 1, &t) gives t in state 1,
// deleted when cleared.
void qvEmAttach::OriginalFile(const qvFileId& file, int deleteWhenDone, const qvFileId* current) {
  OriginalFileOnly(file);
  current_ = current ? *current : file;
  state_ = deleteWhenDone ? 1 : 2;
}

// In state 0 the contents are written to a temporary file that later calls return again. The
// members change only after SaveFromDoc succeeds, so a call after a failure starts afresh.
const qvFileId& qvEmAttach::CurrentFile() const {
  if (state_ != 0) return current_;
  const qvString key = Key();
  qvFileId made;
  made.TempName(&key);
  try {
    SaveFromDoc(made);
  } catch (...) {
    made.SafeDelete(1);
    throw;
  }
  current_ = made;
  state_ = 1;
  return current_;
}

void qvEmAttach::OriginalFileOnly(const qvFileId& file) {
  ClearCurrentFile();
  original_ = file;
  state_ = 0;
}

// State 0 writes straight to target and makes no temporary file.
void qvEmAttach::Save(const qvFileId& target) const {
  if (state_ == 1 || state_ == 2)
    qvStreamFile::CopyTheFile(target, current_);
  else
    SaveFromDoc(target);
}

// State 2 returns with its path and state untouched, so a caller that replaces the file must set
// both itself.
void qvEmAttach::ClearCurrentFile() noexcept {
  if (state_ != 1) return;
  if (current_.Exists()) current_.SafeDelete(1);
  current_ = qvFileId();
  state_ = 0;
}

// A state 2 source shares its path; otherwise the copy gets a temporary file of its own, since two
// owners would both delete a shared one. A state 0 source is itself moved to state 1 by
// CurrentFile(). original_ is set before Key() reads its extension.
void qvEmAttach::Copy(const qvEmAttach& o) {
  ClearCurrentFile();
  original_ = o.original_;
  if (o.state_ == 2) {
    current_ = o.current_;
    state_ = 2;
    return;
  }
  const qvFileId& source = o.CurrentFile();
  const qvString key = Key();
  qvFileId copy;
  copy.TempName(&key);
  try {
    qvStreamFile::CopyTheFile(copy, source);
  } catch (...) {
    copy.SafeDelete(1);
    throw;
  }
  current_ = copy;
  state_ = 1;
}

qvEmAttachList::qvEmAttachList(const qvEmAttachList& o)
    : qvDependencySubject(o), qvComEmObject(o), env_(o.env_) {
  *this = o;
}

qvEmAttachList& qvEmAttachList::operator=(const qvEmAttachList& o) {
  if (this == &o) return *this;
  RemoveAll();
  for (unsigned i = 0; i < o.attachs_.Count(); ++i) attachs_.Append(o.attachs_[i]->Clone());
  return *this;
}

qvEmAttachList::~qvEmAttachList() { RemoveAll(); }

void qvEmAttachList::Add(qvEmAttach* attach) {
  if (attach) attachs_.Append(attach);
}

void qvEmAttachList::Add(const qvFileId& file, int deleteWhenDone, const qvFileId* current) {
  qvEmAttach* attach = env_->NewAttach();
  try {
    attach->OriginalFile(file, deleteWhenDone, current);
  } catch (...) {
    attach->COMEmDelete();
    throw;
  }
  attachs_.Append(attach);
}

// The entry leaves the array before its object is released, so no dead pointer stays in the list.
void qvEmAttachList::Remove(unsigned index) {
  if (index >= attachs_.Count()) return;
  qvEmAttach* held = attachs_[index];
  attachs_.RemoveAt(index);
  held->COMEmDelete();
}

// Equality means the same original file, so attach need not be in the list; of several matches
// only the first goes.
void qvEmAttachList::Remove(const qvEmAttach* attach) {
  if (!attach) return;
  for (unsigned i = 0; i < attachs_.Count(); ++i) {
    if (*attachs_[i] == *attach) {
      Remove(i);
      return;
    }
  }
}

// Compares current files, not original ones, so each state 0 attachment reached on the way gets
// its temporary file written, which can raise.
void qvEmAttachList::Remove(const qvFileId& file) {
  for (unsigned i = 0; i < attachs_.Count(); ++i) {
    if (attachs_[i]->CurrentFile() == file) {
      Remove(i);
      return;
    }
  }
}

void qvEmAttachList::RemoveAll() {
  while (attachs_.Count()) Remove(0u);
}

const qvEmAttach& qvEmAttachList::operator[](unsigned i) const {
  static const qvEmNoAttach none;
  if (i < attachs_.Count()) return *attachs_[i];
  return none;
}

qvEmAttachList* qvEmAttachList::Clone() const { return new qvEmAttachList(*this); }

qvString qvEmAttachList::Names(const qvString* separator) const {
  qvEmParse joined(separator);
  for (unsigned i = 0; i < attachs_.Count(); ++i) joined.Add(qvString(attachs_[i]->OriginalFile()));
  return joined.Names();
}

// With the separator ";", "a.txt; b.txt" replaces the list with two attachments in state 2, whose
// files are not deleted with them.
void qvEmAttachList::Names(const qvString& text, const qvString* separator) {
  RemoveAll();
  qvEmParse items(text, separator);
  qvString item;
  while (items.Next(item)) Add(qvFileId(item), 0, nullptr);
}

// Matches the pointer itself, unlike Remove; the caller then has to release the object.
void qvEmAttachList::Detach(qvEmAttach* attach) {
  for (unsigned i = 0; i < attachs_.Count(); ++i) {
    if (attachs_[i] == attach) {
      attachs_.RemoveAt(i);
      return;
    }
  }
}

// Order counts: the original files a, b and b, a make unequal lists.
int qvEmAttachList::operator==(const qvEmAttachList& o) const {
  if (attachs_.Count() != o.attachs_.Count()) return 0;
  for (unsigned i = 0; i < attachs_.Count(); ++i)
    if (*attachs_[i] != *o.attachs_[i]) return 0;
  return 1;
}
