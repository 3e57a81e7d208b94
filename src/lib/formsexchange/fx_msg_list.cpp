// Walking the form messages of a folder.
#include "lib/formsexchange/fx_msg_list.h"

#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_text.h"

namespace {

// Keeps a filtered list of a folder's messages and walks it by index. Reset lists afresh or moves
// to a given message, Next asks Fetch for a further batch when the index reaches the end, and
// every listing passes through Filter before use. docs_ holds one reference per entry, dropped by
// Filter and Clear. started_ tells a fresh list, where Next begins at index 0, from one already
// being walked.
qvString WithoutTrailingBlanks(const qvString& s) {
  uint32_t n = s.Length();
  while (n && (s[n - 1] == u' ' || s[n - 1] == u'\t')) --n;
  return s.Substring(0, n);
}

// n must not exceed the length, or the unsigned subtraction wraps; the callers test with
// QvFxStartsWith first.
qvString After(const qvString& s, uint32_t n) { return s.Substring(n, s.Length() - n); }

}  // namespace

qvFxMsgList::qvFxMsgList(qvEmEnv* env, int unreadOnly, const qvString& msgType, qvEmFolder* folder, long batch,
                         int noFetch)
    : env_(env), unreadOnly_(unreadOnly), msgType_(msgType), batch_(static_cast<int32_t>(batch)) {
  prefixA_ = QvFxText(qvFxText::kPrefixA);
  prefixB_ = QvFxText(qvFxText::kPrefixB);
  if (prefixA_.IsEmpty() || prefixB_.IsEmpty()) QvExThrow(qvFxMsg::kNoText);
  folder_ = folder;
  if (!folder_) {
    folder_ = env_->Folder(qvEmInbox);
    folder_->IncrementRef();
    ownsFolder_ = 1;
  }
  try {
    // A negative batch lists the whole folder at once, and Fetch then does nothing; 0 and above
    // leave further batches to ListMoreDocs.
    if (batch_ < 0) {
      batch_ = -1;
      folder_->AddFilter(prefixA_);
      folder_->AddFilter(prefixB_);
    } else {
      folder_->RetrieveCount(static_cast<unsigned>(batch_));
    }
    if (noFetch)
      Clear();
    else
      Reset(nullptr, 0);
  } catch (...) {
    // A throwing constructor gets no destructor call, so message and folder references are dropped
    // here.
    Clear();
    if (ownsFolder_) folder_->RemoveRef();
    throw;
  }
}

qvFxMsgList::qvFxMsgList(const qvFxMsgList& o) : qvObj(o), qvDependencySubject(o), env_(o.env_) { Copy(o); }

qvFxMsgList& qvFxMsgList::operator=(const qvFxMsgList& o) {
  if (this != &o) {
    Clear();
    if (ownsFolder_) folder_->RemoveRef();
    ownsFolder_ = 0;
    Copy(o);
  }
  return *this;
}

qvFxMsgList::~qvFxMsgList() {
  Clear();
  if (ownsFolder_) folder_->RemoveRef();
}

void qvFxMsgList::Copy(const qvFxMsgList& o) {
  env_ = o.env_;
  folder_ = o.folder_;
  for (unsigned i = 0; i < o.docs_.Count(); ++i) {
    o.docs_[i]->IncrementRef();
    docs_.Append(o.docs_[i]);
  }
  position_ = o.position_;
  started_ = o.started_;
  unreadOnly_ = o.unreadOnly_;
  msgType_ = o.msgType_;
  prefixA_ = o.prefixA_;
  prefixB_ = o.prefixB_;
  ownsFolder_ = o.ownsFolder_;
  if (ownsFolder_) folder_->IncrementRef();
  batch_ = o.batch_;
}

bool qvFxMsgList::operator==(const qvFxMsgList& o) const {
  if (folder_ != o.folder_ || docs_.Count() != o.docs_.Count() || position_ != o.position_ ||
      started_ != o.started_ || unreadOnly_ != o.unreadOnly_ || !(msgType_ == o.msgType_))
    return false;
  for (unsigned i = 0; i < docs_.Count(); ++i)
    if (docs_[i] != o.docs_[i]) return false;
  return true;
}

void qvFxMsgList::Clear() {
  while (docs_.Count()) {
    qvEmDoc* d = docs_[docs_.Count() - 1];
    docs_.RemoveLast();
    d->RemoveRef();
  }
  position_ = 0;
  started_ = 0;
}

void qvFxMsgList::Reset(const qvEmDoc* doc, int deleteIt) {
  if (!doc) {
    Clear();
    folder_->ListDocs(docs_);
    Filter(0);
    return;
  }
  unsigned i = 0;
  for (;;) {
    for (; i < docs_.Count(); ++i)
      if (docs_[i] == doc) break;
    if (i < docs_.Count()) break;
    const unsigned before = docs_.Count();
    // Fetch returns at once while position_ is inside the list; moving it to the end makes Fetch
    // ask for more.
    position_ = static_cast<int32_t>(before);
    if (!Fetch() || docs_.Count() == before) break;
  }
  position_ = static_cast<int32_t>(i);
  // Counts as started so that Next steps past doc: found at index 3, the next candidate is 4.
  started_ = 1;
  if (deleteIt && i < docs_.Count()) docs_[i]->Delete();
}

qvEmDoc* qvFxMsgList::Next() {
  if (started_)
    ++position_;
  else
    started_ = 1, position_ = 0;
  Fetch();
  for (; static_cast<uint32_t>(position_) < docs_.Count(); ++position_) {
    qvEmDoc* d = docs_[static_cast<uint32_t>(position_)];
    if (d->IsDeleted()) continue;
    d->IncrementRef();
    return d;
  }
  return nullptr;
}

// Positions past the end are stepped over: with 3 undeleted entries and none to fetch, the fourth
// Next returns null at position 3, and Previous then hands out entry 2.
qvEmDoc* qvFxMsgList::Previous() {
  while (position_ > 0) {
    --position_;
    if (static_cast<uint32_t>(position_) >= docs_.Count()) continue;
    qvEmDoc* d = docs_[static_cast<uint32_t>(position_)];
    if (d->IsDeleted()) continue;
    d->IncrementRef();
    return d;
  }
  return nullptr;
}

void qvFxMsgList::Filter(unsigned from) {
  unsigned i = from;
  while (i < docs_.Count()) {
    qvEmDoc* d = docs_[i];
    if ((unreadOnly_ && d->ReadFlag()) || !MatchingMsgType(msgType_, d)) {
      // Removal moves the following entry to i, so i stays; d keeps the pointer for the release.
      docs_.RemoveAt(i);
      d->RemoveRef();
    } else {
      ++i;
    }
  }
}

int qvFxMsgList::Fetch() {
  if (batch_ < 0) return 0;
  if (static_cast<uint32_t>(position_) < docs_.Count()) return 1;
  int more = 0;
  // A batch may be filtered away completely; asking on until an entry is kept or the folder has no
  // more keeps Next from ending early.
  do {
    const unsigned end = docs_.Count();
    more = folder_->ListMoreDocs(docs_);
    Filter(end);
    if (docs_.Count() > end) break;
  } while (more);
  return more;
}

int qvFxMsgList::MatchingMsgType(const qvString& msgType, qvEmDoc* doc) const {
  qvString subject = static_cast<qvString>(*doc);
  // A bare prefix may lack its trailing blanks; such a subject has no message type and fits only
  // when none is asked for.
  if (subject == WithoutTrailingBlanks(prefixA_) || subject == WithoutTrailingBlanks(prefixB_))
    return msgType.IsEmpty();
  if (QvFxStartsWith(subject, prefixA_)) {
    subject = After(subject, prefixA_.Length());
  } else if (QvFxStartsWith(subject, prefixB_)) {
    subject = After(subject, prefixB_.Length());
    const qvString b2 = QvFxText(qvFxText::kPrefixB2);
    if (b2.IsEmpty()) QvExThrow(qvFxMsg::kNoText);
    if (QvFxStartsWith(subject, b2)) subject = After(subject, b2.Length());
  } else {
    return 0;
  }
  // Only the start is compared, so type "Order" also accepts "Orders 5".
  if (!msgType.IsEmpty() && !QvFxStartsWith(subject, msgType)) return 0;
  return 1;
}
