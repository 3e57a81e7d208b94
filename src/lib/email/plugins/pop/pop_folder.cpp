// The inbox: listing in batches by message reference, one object per mail message.
#include "lib/core/qvexception.h"
#include "lib/email/plugins/pop/pop_env.h"

namespace {

// Ends the folder's POP3 session on every way out of a listing that does not keep it; a
// failing end is dropped (the operation's own outcome stands).
class qvEmPopSessionGuard {
 public:
  explicit qvEmPopSessionGuard(qvEmPOP3Env& env) : env_(env) { env_.StartSession(); }
  ~qvEmPopSessionGuard() {
    if (!keep_) env_.EndSession(false);
  }
  // The session stays open after a listing that found messages.
  void Keep() { keep_ = true; }
  qvEmPopSessionGuard(const qvEmPopSessionGuard&) = delete;
  qvEmPopSessionGuard& operator=(const qvEmPopSessionGuard&) = delete;

 private:
  qvEmPOP3Env& env_;
  bool keep_ = false;
};

}  // namespace

qvEmPOP3Folder::~qvEmPOP3Folder() {
  // What the folder still knows goes with it (objects still counted elsewhere included:
  // the environment, and so the folder, outlive every message by the model's rules).
  auto known = std::move(messages_);
  messages_.clear();
  for (auto& [ref, doc] : known) {
    doc->DetachFromFolder();
    doc->COMEmDelete();
  }
}

int qvEmPOP3Folder::ListDocs(qvPtrCollection<qvEmDoc*>& docs) {
  docs.SetCount(0);
  listed_.clear();
  if (retrieveCount_ > 0) return retrieveCount_;
  if (!env_->IsLoggedOn()) return 0;
  return List(-1, docs);
}

int qvEmPOP3Folder::ListMoreDocs(qvPtrCollection<qvEmDoc*>& docs) const {
  if (retrieveCount_ <= 0) return 0;
  if (!List(retrieveCount_, docs)) {
    CloseListMoreDocs();
    return 0;
  }
  return 1;
}

int qvEmPOP3Folder::List(int n, qvPtrCollection<qvEmDoc*>& docs) const {
  // A listing starts a session of its own: the deletions of the one before take effect at
  // its QUIT. The new session stays open for the retrievals and deletions of the messages
  // listed (RFC 1939: one session may list, retrieve and delete them all), and ends with
  // the next listing, CloseListMoreDocs, a listing that found nothing, or the log-off.
  env_->EndSession(false);
  qvEmPopSessionGuard session(*env_);
  qvEmPOP3Client& client = env_->Client();
  int count = 0;
  if (const int stat = client.Stat(count); stat != 0) qvEmPOP3Env::RaiseResult(stat, client.Detail());
  int listedNow = 0;
  for (int i = 0; i < count && (n < 0 || listedNow < n); ++i) {
    qvString text;
    if (const int got = client.Reference(i, text); got != 0) qvEmPOP3Env::RaiseResult(got, client.Detail());
    if (listed_.count(text)) continue;
    listed_.insert(text);
    qvEmPOP3Doc* doc = nullptr;
    if (auto found = messages_.find(text); found != messages_.end()) {
      doc = found->second;
    } else {
      qvEmMailRecord headers;
      if (const int got = client.Headers(i, headers); got != 0) qvEmPOP3Env::RaiseResult(got, client.Detail());
      doc = new qvEmPOP3Doc(*env_, headers.subject, headers.sender, qvEmPOP3MsgRef{text, i},
                            const_cast<qvEmPOP3Folder*>(this));
      // A message whose header block is over its limit is listed by the fields read, and
      // refused when it is used; the listing goes on.
      if (!headers.refused.empty()) doc->HeaderTooLarge();
      messages_.emplace(text, doc);
    }
    doc->IncrementRef();
    docs.Append(doc);
    ++listedNow;
  }
  if (listedNow > 0) session.Keep();
  return listedNow > 0;
}

void qvEmPOP3Folder::CloseListMoreDocs() const {
  listed_.clear();
  env_->EndSession(false);
}

void qvEmPOP3Folder::Forget(qvEmPOP3Doc* doc) {
  auto found = messages_.find(doc->Reference().text);
  if (found != messages_.end() && found->second == doc) messages_.erase(found);
}

void qvEmPOP3Folder::ForgetAll() {
  auto known = std::move(messages_);
  messages_.clear();
  for (auto& [ref, doc] : known) {
    doc->DetachFromFolder();
    doc->Attachments().RemoveAll();
    doc->RemoveRef();
  }
}

int qvEmPOP3Folder::SetProperty(qvEmPropCode, int) { QvExThrow(kEmNotSupported); }
int qvEmPOP3Folder::SetProperty(const qvString&, int, unsigned) { QvExThrow(kEmNotSupported); }
int qvEmPOP3Folder::SetProperty(qvEmPropCode, long) { QvExThrow(kEmNotSupported); }
int qvEmPOP3Folder::SetProperty(const qvString&, long, unsigned) { QvExThrow(kEmNotSupported); }
int qvEmPOP3Folder::SetProperty(qvEmPropCode, const qvString&) { QvExThrow(kEmNotSupported); }
int qvEmPOP3Folder::SetProperty(const qvString&, const qvString&, unsigned) { QvExThrow(kEmNotSupported); }
int qvEmPOP3Folder::DeleteProperty(qvEmPropCode) { QvExThrow(kEmNotSupported); }
int qvEmPOP3Folder::DeleteProperty(const qvString&) { QvExThrow(kEmNotSupported); }
