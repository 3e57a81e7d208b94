// The VIM inbox: listing by message reference, in batches or all at once, one object per
// VIM message while it exists.
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"
#include "lib/email/plugins/vim/vim_env.h"
#include "lib/email/plugins/vim/vim_text.h"

namespace vim = port::vim;

// Closing the container can raise on a bad status, which must not leave a destructor.
qvEmVimFolder::~qvEmVimFolder() {
  try {
    CloseListMoreDocs();
  } catch (...) {
  }
}

// The members change only after the status check, so a failed open leaves the folder closed and
// the next listing tries again.
void qvEmVimFolder::OpenContainer() const {
  if (open_) return;
  uint32_t container = 0;
  CheckVimStatus(VimOpenMessageContainer::Call(env_->Worker(), env_->Session(), nullptr, &container), env_->Session());
  container_ = container;
  open_ = 1;
  position_ = {};
}

void qvEmVimFolder::CloseContainer() const {
  if (!open_) return;
  // Marked closed before the call, so a failing close is reported once and not repeated by a later
  // cleanup.
  open_ = 0;
  position_ = {};
  CheckVimStatus(VimCloseMessageContainer::Call(env_->Worker(), container_), env_->Session());
}

int qvEmVimFolder::ListDocs(qvPtrCollection<qvEmDoc*>& docs) {
  docs.SetCount(0);
  if (!env_->IsLoggedOn()) return 0;
  OpenContainer();
  // An already open container keeps its place from an earlier listing, so the place is reset to
  // start from the beginning.
  position_ = {};
  // With a batch size set, this only prepares the run; ListMoreDocs then fetches the messages.
  if (batch_ >= 0) return 0;
  return List(docs);
}

int qvEmVimFolder::ListMoreDocs(qvPtrCollection<qvEmDoc*>& docs) const {
  if (batch_ < 0 || !open_) return 0;
  return List(docs);
}

// Returns 1 while more may follow, 0 at the end. With a batch size of 20 and 45 new messages,
// three calls append 20, 20 and 5, and the third returns 0.
int qvEmVimFolder::List(qvPtrCollection<qvEmDoc*>& docs) const {
  std::vector<qvEmVimDoc*> made;
  int more = 1;
  while (more && (batch_ < 0 || static_cast<int32_t>(made.size()) < batch_)) {
    vim::MsgRef ref;
    char sender[1024] = {}, subject[1024] = {};
    uint16_t unread = 0;
    const vim::Attribute attrs[4] = {{vim::kAttrReference, sizeof ref, &ref},
                                     {vim::kAttrSender, sizeof sender, sender},
                                     {vim::kAttrSubject, sizeof subject, subject},
                                     {vim::kAttrUnread, sizeof unread, &unread}};
    uint32_t count = 1;
    // VIM advances a copy, so a failing call leaves the stored place where the last good one put
    // it.
    vim::MsgRef position = position_;
    CheckVimStatus(VimEnumerateMessages::Call(env_->Worker(), container_, &position, 1, 4, attrs, &count, 58, 0,
                                              nullptr, &more),
                   env_->Session());
    position_ = position;
    if (count == 0) break;
    const qvEmVimMsgRef key{ref.high, ref.low};
    // A message that already has an object is not listed twice. It does not count towards the
    // batch, and the place has already moved past it, so the loop goes on.
    if (messages_.count(key)) continue;
    auto* doc = new qvEmVimDoc(*env_, qvEmVimText(subject), qvEmVimText(sender), key,
                               const_cast<qvEmVimFolder*>(this), unread == 0);
    messages_.emplace(key, doc);
    made.push_back(doc);
  }
  // In the order of their references (VIM lists them so; kept so when it does not).
  std::sort(made.begin(), made.end(),
            [](const qvEmVimDoc* a, const qvEmVimDoc* b) { return a->Reference() < b->Reference(); });
  for (qvEmVimDoc* doc : made) {
    // The map holds plain pointers without counting them; this reference is the caller's.
    doc->IncrementRef();
    docs.Append(doc);
  }
  if (!more) {
    position_ = {};
    return 0;
  }
  return 1;
}

void qvEmVimFolder::CloseListMoreDocs() const {
  // A message its caller still counts stays until the caller's last RemoveRef; it leaves
  // the folder now (its store message is closed, nothing of it is listed again).
  auto known = std::move(messages_);
  messages_.clear();
  for (auto& [ref, doc] : known) {
    doc->DetachFromFolder();
    if (doc->RefCount() == 0) doc->COMEmDelete();
    else doc->CloseMessage();
  }
  CloseContainer();
}

void qvEmVimFolder::Forget(qvEmVimDoc* doc) {
  auto found = messages_.find(doc->Reference());
  // The pointer is compared too, so a document that merely has the same reference, such as the
  // default 0/0, cannot remove another one's entry.
  if (found != messages_.end() && found->second == doc) messages_.erase(found);
}

void qvEmVimFolder::ForgetAll() {
  auto known = std::move(messages_);
  messages_.clear();
  for (auto& [ref, doc] : known) {
    doc->DetachFromFolder();
    doc->Attachments().RemoveAll();
    // Closing comes before RemoveRef, after which the document may no longer exist. The container
    // is closed last, once its messages are.
    doc->CloseMessage();
    doc->RemoveRef();
  }
  CloseContainer();
}

// Changing or deleting a folder property raises, whereas the folder's getters just return 0.
int qvEmVimFolder::SetProperty(qvEmPropCode, int) { QvExThrow(kEmNotSupported); }
int qvEmVimFolder::SetProperty(const qvString&, int, unsigned) { QvExThrow(kEmNotSupported); }
int qvEmVimFolder::SetProperty(qvEmPropCode, long) { QvExThrow(kEmNotSupported); }
int qvEmVimFolder::SetProperty(const qvString&, long, unsigned) { QvExThrow(kEmNotSupported); }
int qvEmVimFolder::SetProperty(qvEmPropCode, const qvString&) { QvExThrow(kEmNotSupported); }
int qvEmVimFolder::SetProperty(const qvString&, const qvString&, unsigned) { QvExThrow(kEmNotSupported); }
int qvEmVimFolder::DeleteProperty(qvEmPropCode) { QvExThrow(kEmNotSupported); }
int qvEmVimFolder::DeleteProperty(const qvString&) { QvExThrow(kEmNotSupported); }
