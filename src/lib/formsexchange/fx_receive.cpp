// Loading a received form: from a packed message file (its members become the form's
// files, its routing record the form's history) or from the mail message that carries one;
// recognising which inbox message carries a given packed file; returning a form to the
// sender of an earlier step.
//
// A received packed file comes from outside. Its members unpack into temporary files, and
// every one not taken over is deleted, also when a later step fails. The names it stores
// are kept as names only: an attachment's original name is the stored name's last part,
// without directory, ".." or control characters.
#include <cstring>
#include <memory>

#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/formsexchange/fx_message.h"
#include "lib/formsexchange/fx_msg_list.h"
#include "lib/formsexchange/fx_text.h"
#include "lib/platform/environment.h"
#include "lib/platform/packed_file.h"
#include "lib/platform/stream_file.h"

namespace {

// The extension of an attachment's original file equals the text of id.
int HasExtension(const qvEmAttach& a, uint16_t id) { return a.OriginalFile().Extension() == QvFxText(id); }

// Reads one block; the count read.
uint32_t Block(qvStreamFile& s, char* to, uint32_t n) {
  uint32_t got = 0;
  while (got < n) {
    const uint32_t r = s.Read(to + got, n - got);
    if (r == 0) break;
    got += r;
  }
  return got;
}

}  // namespace

qvString QvFxSafeMemberName(const qvString& stored) {
  uint32_t start = 0;
  for (uint32_t i = 0; i < stored.Length(); ++i)
    if (stored[i] == u'/' || stored[i] == u'\\' || stored[i] == u':') start = i + 1;
  qvString name(u"");
  for (uint32_t i = start; i < stored.Length(); ++i)
    if (stored[i] >= 0x20 && stored[i] != 0x7f) name += stored[i];
  if (name.IsEmpty() || name.Equals(u".") || name.Equals(u"..")) name = u"attachment";
  return name;
}

void qvFxMessageBase::Load(const qvFileId& file) {
  ClearFiles(0);
  step_ = 0;
  if (file.Extension() == ResString(qvFxText::kExtFpk)) {
    LoadFpk(file);
    return;
  }
  if (!doc_) {
    if (qvEnvironment::DefaultPrefBool(qvFxMsg::kSearchFolder, 1) && env_->AllowReadFlagUpdate()) {
      qvFxMsgList list(env_, 0, qvString(u""), nullptr, -1, 0);
      while (qvEmDoc* doc = list.Next()) {
        int match = 0;
        try {
          match = MatchQvmAttachment(doc, file);
          if (match) Load(doc);
        } catch (...) {
          doc->RemoveRef();
          throw;
        }
        doc->RemoveRef();
        if (match) return;
      }
    }
    if (!doc_) NewDoc();
  }
  loadedFromDoc_ = 0;
  qvPackedFile pack;
  try {
    pack.Unpack(file, &ctx_);
  } catch (...) {
    for (unsigned i = 0; i < pack.CurrentFiles().Count(); ++i) QvFxDeleteFile(pack.CurrentFiles()[i]);
    throw;
  }
  options_.EncryptMessage(pack.Encryption() != 0);
  TakeMembers(pack.CurrentFiles(), pack.OriginalFiles());
  received_ = 1;
  routed_ = 0;
  options_.SendAll(1);
}

void qvFxMessageBase::TakeMembers(qvArray<qvFileId>& current, qvArray<qvFileId>& original) {
  const unsigned n = current.Count();
  auto member = [&](unsigned i) { return i < n ? current[i] : qvFileId(); };
  // Members not yet taken over; each is deleted at the end unless handed on.
  std::unique_ptr<int[]> taken(new int[n > 0 ? n : 1]());
  try {
    const qvString tplName = original.Count() > 0 ? qvString(original[0]) : qvString(u"");
    tplOriginal_ = qvFileId(tplName);
    if (!tplName.IsEmpty()) {
      tplCurrent_ = member(0);
      tplState_ = 0;
      if (n > 0) taken[0] = 1;
      options_.IncludeTemplate(1);
      lockHints_.IncludeTemplate(1);
    } else {
      tplCurrent_ = tplOriginal_;
    }
    if (!ignoreData_ && n > 1) {
      data_ = member(1);
      taken[1] = 1;
    }
    if (n > 2) {
      cfm_ = member(2);
      cfmGiven_ = 0;
      taken[2] = 1;
    }
    if (n > 3 && !current[3].IsEmpty()) LoadRcvFile(current[3]);
    if (doc_ && n > 4) {
      if (!current[4].IsEmpty()) {
        qvStreamFile s;
        s.Open(qvString(current[4]), qvFileMode::ReadText());
        qvString text(u""), line;
        int first = 1;
        while (!s.AtEof()) {
          s.Read(line);
          if (s.AtEof() && line.IsEmpty()) break;
          if (!first) text += u'\n';
          text += line;
          first = 0;
        }
        s.Close();
        doc_->SetProperty(qvEmText, text);
      }
      for (unsigned i = 5; i < n; ++i) {
        if (current[i].IsEmpty()) continue;
        const qvString stored = i < original.Count() ? qvString(original[i]) : qvString(u"");
        attachs_->Add(qvFileId(QvFxSafeMemberName(stored)), 1, &current[i]);
        taken[i] = 1;
      }
    }
  } catch (...) {
    for (unsigned i = 0; i < n; ++i)
      if (!taken[i]) QvFxDeleteFile(current[i]);
    throw;
  }
  for (unsigned i = 0; i < n; ++i)
    if (!taken[i]) QvFxDeleteFile(current[i]);
}

void qvFxMessageBase::Load(qvEmDoc* doc) {
  Doc(doc);
  const qvEmAttachList& list = doc->Attachments();
  int found = -1;
  for (unsigned i = 0; i < list.Size(); ++i) {
    if (found < 0 && (HasExtension(list[i], qvFxText::kExtQvm) || HasExtension(list[i], qvFxText::kExtFpk)))
      found = static_cast<int>(i);
    else
      attachs_->Add(list[i].Clone());
  }
  if (found < 0) QvExThrow(qvFxMsg::kNoPackedFile);
  const qvFileId packed = list[static_cast<unsigned>(found)].CurrentFile();
  // Load(file) clears the form's files, not the attachments just cloned; it keeps the
  // message, so it does not search the inbox again.
  Load(packed);
  doc->ReadFlag(1);
  loadedFromDoc_ = 1;
}

int qvFxMessageBase::MatchQvmAttachment(qvEmDoc* doc, const qvFileId& file) {
  if (!doc) return 0;
  const qvEmAttachList& list = doc->Attachments();
  const qvEmAttach* packed = nullptr;
  for (unsigned i = 0; i < list.Size() && !packed; ++i)
    if (HasExtension(list[i], qvFxText::kExtQvm)) packed = &list[i];
  if (!packed) return 0;
  const int read = doc->ReadFlag();
  int same = 1;
  try {
    qvStreamFile a, b;
    a.Open(qvString(packed->CurrentFile()), qvFileMode::ReadBinary());
    b.Open(qvString(file), qvFileMode::ReadBinary());
    // The same length and the same bytes: an empty or cut attachment is another file.
    char x[4096], y[4096];
    for (;;) {
      const uint32_t nx = Block(a, x, sizeof x), ny = Block(b, y, sizeof y);
      if (nx != ny || memcmp(x, y, nx) != 0) {
        same = 0;
        break;
      }
      if (nx < sizeof x) break;
    }
    a.Close();
    b.Close();
  } catch (...) {
    doc->ReadFlag(read);
    throw;
  }
  doc->ReadFlag(read);
  return same;
}

void qvFxMessageBase::Return(unsigned steps) {
  if (!doc_) QvExThrow(qvFxMsg::kPostWithoutDoc);
  if (steps == 0 || steps > step_) QvExThrow(qvFxMsg::kTplHistoryIndex);
  const uint32_t to = step_ - steps;
  if (to >= history_->Size()) QvExThrow(qvFxMsg::kTplHistoryIndex);
  // A sender recorded as a bare name is mailed at the sender's own domain.
  const qvString sender = Qualified((*history_)[to]->Name());
  // Returned in this step's name, as a form sent on goes: the message it came in is the
  // last sender's.
  RenewDoc();
  qvSecurityManager::Unfulfill(ctx_);
  qvEmAddrList& recipients = doc_->Recipients(qvEmTo);
  recipients.RemoveAll();
  recipients.Add(sender, nullptr);
  ctx_.AddRecipient(sender);
  doc_->Recipients(qvEmCc).RemoveAll();
  doc_->Recipients(qvEmBcc).RemoveAll();
  mailForm_ = to < tplHistory_.Count() ? qvString(tplHistory_[to]) : qvString(u"");
  step_ = to;
  qvSecurityManager::FulfillForWrite(ctx_);
  DoSend(ctx_, -static_cast<long>(steps), kReturned);
}
