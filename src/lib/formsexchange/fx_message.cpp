// The form message's life: construction over an environment, copies, the mail message it
// holds, its accessors and the files it clears.
#include "lib/formsexchange/fx_message.h"

#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_text.h"

namespace {

// Builds, copies and tears down a form message. The constructor obtains the address and attachment
// lists from the environment and the destructor gives them back; copy construction and assignment
// both end in Copy, which duplicates the mail message and the lists instead of sharing them. Field
// lookups go through one lazily opened reader that ClearFiles drops. State flags decide which
// files ClearFiles may delete, so they have to agree with the file ids.
template <class T>
void Release(T*& p) noexcept {
  if (p) p->COMEmDelete();
  p = nullptr;
}

}  // namespace

qvFxMessageBase::qvFxMessageBase(qvEmEnv& env) : env_(&env), circ_(env) {
  try {
    attachs_ = env.NewAttachList();
    originator_ = env.NewAddr();
    track_ = env.NewAddrList();
    trackFull_ = env.NewAddrList();
    history_ = env.NewAddrList();
  } catch (...) {
    // The destructor does not run for a constructor that throws, so the lists made so far are
    // released here; those not reached are still null.
    Release(attachs_), Release(originator_), Release(track_), Release(trackFull_), Release(history_);
    throw;
  }
  keys_.SetCount(mlSrchKeyCount);
}

qvFxMessageBase::qvFxMessageBase(const qvFxMessageBase& o) : qvFxMessageBase(*o.env_) { Copy(o); }

qvFxMessageBase& qvFxMessageBase::operator=(const qvFxMessageBase& o) {
  if (this != &o) {
    // Must precede Copy, which overwrites the template and CFM ids and the flags that say whether
    // those files are ours to delete.
    ClearFiles(0);
    ClearDoc();
    Copy(o);
  }
  return *this;
}

qvFxMessageBase::~qvFxMessageBase() {
  try {
    ClearFiles(0);
  } catch (...) {
  }
  QvFxDeleteFile(qvm_);
  // Comes before the releases, because ClearDoc still empties attachs_.
  ClearDoc();
  Release(attachs_), Release(originator_), Release(track_), Release(trackFull_), Release(history_);
  delete scanner_;
}

void qvFxMessageBase::Doc(qvEmDoc* doc) {
  ClearDoc();
  doc_ = doc;
  if (doc_) doc_->IncrementRef();
}

void qvFxMessageBase::NewDoc() {
  ClearDoc();
  doc_ = env_->NewDoc();
}

// With no message held nothing is touched, so attachments added before the first Doc or NewDoc
// call survive it.
void qvFxMessageBase::ClearDoc() {
  if (!doc_) return;
  qvEmDoc* held = doc_;
  doc_ = nullptr;
  held->RemoveRef();
  attachs_->RemoveAll();
}

const qvFileId& qvFxMessageBase::TplHistory(unsigned i) const {
  if (i >= tplHistory_.Count()) QvExThrow(qvFxMsg::kTplHistoryIndex);
  return tplHistory_[i];
}

void qvFxMessageBase::TplHistory(unsigned i, const qvFileId& f) {
  // Writing grows the list where reading throws: with 2 entries, storing at index 4 raises the
  // count to 5.
  if (i >= tplHistory_.Count()) tplHistory_.SetCount(i + 1);
  tplHistory_[i] = f;
}

const qvString& qvFxMessageBase::SearchKey(unsigned i) const {
  if (i >= keys_.Count()) QvExThrow(qvFxMsg::kSearchKeyIndex);
  return keys_[i];
}

void qvFxMessageBase::SearchKey(unsigned i, const qvString& key) {
  if (i >= keys_.Count()) QvExThrow(qvFxMsg::kSearchKeyIndex);
  keys_[i] = key;
}

qvString qvFxMessageBase::ResString(uint16_t id) const { return QvFxText(id); }

// Only a reader made by OpenDataFile is deleted; one passed in stays the caller's. Null drops the
// cached reader, so the next lookup opens data_ again.
void qvFxMessageBase::FxDataFile(qvFxDataFile* reader) {
  if (reader_ && !readerGiven_) delete reader_;
  reader_ = reader;
  readerGiven_ = reader != nullptr;
}

void qvFxMessageBase::OpenDataFile() {
  if (reader_) return;
  reader_ = new qvFxDataFile(data_);
  readerGiven_ = 0;
}

int qvFxMessageBase::FieldExists(const qvString& name) {
  OpenDataFile();
  return reader_->FieldExists(name);
}

qvString qvFxMessageBase::FieldData(const qvString& name) {
  OpenDataFile();
  return reader_->FieldData(name);
}

void qvFxMessageBase::ClearFiles(int keepData) {
  FxDataFile(nullptr);
  if (!keepData) received_ = routed_ = 0;
  if (!keepData && !ignoreData_) QvFxDeleteFile(data_);
  // State 0 marks a working template this object must delete; 2 afterwards prevents a second
  // deletion and stops OverrideOptions from forcing IncludeTemplate.
  if (tplState_ == 0) {
    QvFxDeleteFile(tplCurrent_);
    tplState_ = 2;
  }
  if (!cfmGiven_) QvFxDeleteFile(cfm_);
}

void qvFxMessageBase::Copy(const qvFxMessageBase& o) {
  if (o.doc_) {
    if (!doc_) NewDoc();
    doc_->Copy(o.doc_);
  }
  // Cloned before the old list is released, so a failing Clone leaves attachs_ valid.
  qvEmAttachList* clone = o.attachs_->Clone();
  Release(attachs_);
  attachs_ = clone;
  *originator_ = *o.originator_;
  *trackFull_ = *o.trackFull_;
  fullStale_ = o.fullStale_;
  *track_ = *o.track_;
  *history_ = *o.history_;
  options_ = o.options_;
  lockHints_ = o.lockHints_;
  circ_ = o.circ_;
  tplHistory_.SetCount(o.tplHistory_.Count());
  for (unsigned i = 0; i < o.tplHistory_.Count(); ++i) tplHistory_[i] = o.tplHistory_[i];
  step_ = o.step_;
  for (unsigned i = 0; i < mlSrchKeyCount; ++i) keys_[i] = o.keys_[i];
  tplCurrent_ = o.tplCurrent_;
  tplOriginal_ = o.tplOriginal_;
  cfm_ = o.cfm_;
  msgType_ = o.msgType_;
  origDate_ = o.origDate_;
  origTime_ = o.origTime_;
  sendIndex_ = o.sendIndex_;
  mailForm_ = o.mailForm_;
  from_ = o.from_;
  delimiter_ = o.delimiter_;
  delimiterSet_ = o.delimiterSet_;
  db_ = o.db_;
  ctx_ = o.ctx_;
  updateData_ = o.updateData_;
  // A copy never deletes the other's CFM file or its working template.
  cfmGiven_ = 1;
  delete scanner_;
  scanner_ = o.scanner_ ? new qvFxScanner(*o.scanner_) : nullptr;
  tplState_ = o.tplState_ == 0 ? 1 : o.tplState_;
  received_ = o.received_;
  routed_ = o.routed_;
}
