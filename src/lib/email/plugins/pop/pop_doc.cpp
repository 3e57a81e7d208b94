// Messages of the SMTP/POP3 transport: retrieved when first used, deleted on the server by
// their reference, sent over SMTP.
#include "lib/core/qvexception.h"
#include "lib/email/em_notice.h"
#include "lib/email/plugins/pop/pop_env.h"
#include "lib/email/plugins/pop/pop_ids.h"
#include "lib/email/plugins/pop/smtp_client.h"
#include "lib/platform/file.h"
#include "lib/platform/stream_file.h"

namespace {

// A received attachment's name as a file name: the part after any directory, without
// control characters ("attachment" when nothing is left), so that it cannot lead out of
// the directory it is written to.
qvString SafeAttachmentName(const qvString& name) {
  qvString out;
  for (uint32_t i = 0; i < name.Length(); ++i) {
    const char16_t c = name[i];
    if (c == u'/' || c == u'\\' || c == u':')
      out.Empty();
    else if (c >= 32 && c != 127)
      out += c;
  }
  out.Trim();
  if (out.IsEmpty() || out == qvString(u".") || out == qvString(u"..")) out = u"attachment";
  return out;
}

// Writes bytes to a new temporary file (exclusive, mode 0600) with the name's extension
// (none when it is longer than an extension ever is: a temporary name must fit the file
// system whatever the name).
qvFileId WriteTempFile(const std::string& bytes, const qvFileId& named) {
  constexpr uint32_t kLongestExtension = 32;
  const qvString extension = named.Extension().Length() <= kLongestExtension ? named.Extension() : qvString(u"");
  qvFileId temp;
  temp.TempName(&extension);
  try {
    qvStreamFile out;
    out.Open(temp, qvFileMode::WriteBinary());
    if (!bytes.empty()) out.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    out.Close();
  } catch (...) {
    temp.SafeDelete(1);
    throw;
  }
  return temp;
}

std::string ReadWholeFile(const qvFileId& file, std::size_t limit) {
  qvStreamFile in;
  in.Open(file, qvFileMode::ReadBinary());
  std::string bytes;
  char piece[65536];
  for (;;) {
    const uint32_t n = in.Read(piece, sizeof piece);
    if (n == 0) break;
    if (bytes.size() + n > limit) QvExThrow(kPopAttachmentTooLarge);
    bytes.append(piece, n);
  }
  in.Close();
  return bytes;
}

}  // namespace

qvEmPOP3Doc::qvEmPOP3Doc(qvEmPOP3Env& env)
    : qvEmDoc(env), env_(&env), to_(env), cc_(env), bcc_(env), options_(env.Options()) {}

qvEmPOP3Doc::qvEmPOP3Doc(qvEmPOP3Env& env, const qvString& subject, const qvString& sender, const qvEmPOP3MsgRef& ref,
                         qvEmPOP3Folder* folder)
    : qvEmPOP3Doc(env) {
  subject_ = subject;
  sender_ = sender;
  ref_ = ref;
  folder_ = folder;
}

qvEmPOP3Doc::~qvEmPOP3Doc() {
  if (folder_) folder_->Forget(this);
}

void qvEmPOP3Doc::RemoveRef() {
  if (RefCount() == 0) return;
  qvEmStore::RemoveRef();
  if (RefCount() == 0) COMEmDelete();
}

int qvEmPOP3Doc::GetProperty(qvEmPropCode code, qvString& value) const {
  switch (code) {
    case qvEmSubject: value = subject_; return 1;
    case qvEmSenderName: value = sender_; return 1;
    case qvEmText:
      Retrieve();
      value = text_;
      return 1;
    default: return 0;
  }
}

int qvEmPOP3Doc::GetProperty(const qvString& name, qvString& value, unsigned occurrence) const {
  if (occurrence != 0 || !(name == qvString(u"Reference")) || ref_.text.IsEmpty()) return 0;
  value = ref_.text;
  return 1;
}

int qvEmPOP3Doc::SetProperty(qvEmPropCode code, const qvString& value) {
  Retrieve();
  switch (code) {
    case qvEmSubject: subject_ = value; return 1;
    case qvEmSenderName: sender_ = value; return 1;
    case qvEmText: text_ = value; return 1;
    default: return 0;
  }
}

qvEmAddrList& qvEmPOP3Doc::Recipients(qvEmPropCode field) {
  if (field != qvEmTo && field != qvEmCc && field != qvEmBcc) QvExThrow(kEmNotSupported);
  Retrieve();
  return field == qvEmTo ? to_ : field == qvEmCc ? cc_ : bcc_;
}

qvEmAttachList& qvEmPOP3Doc::Attachments() {
  Retrieve();
  return qvEmDoc::Attachments();
}

void qvEmPOP3Doc::ReadFlag(int read) {
  if (read) Retrieve();
}

void qvEmPOP3Doc::Copy(const qvEmDoc* other) {
  const auto* o = dynamic_cast<const qvEmPOP3Doc*>(other);
  if (!o || o == this) return;
  o->Retrieve();
  subject_ = o->subject_;
  sender_ = o->sender_;
  text_ = o->text_;
  to_ = o->to_;
  cc_ = o->cc_;
  bcc_ = o->bcc_;
  *AttachList() = *o->AttachList();
  options_ = o->options_;
}

void qvEmPOP3Doc::Retrieve() const {
  if (loaded_ || !folder_) return;
  if (!env_->IsLoggedOn()) QvExThrow(kPopNotLoggedOn);
  if (headerTooLarge_) QvExThrow(qvFormat(kPopHeaderTooLarge) << static_cast<unsigned long>(qvEmPOP3Client::kMaxHeaderBytes));
  env_->StartSession();
  qvEmPOP3Client& client = env_->Client();
  try {
    // The session's message count (POP3 numbers stay fixed for a whole session).
    const int count = client.MessageCount();
    // The listed place first, then the whole mailbox, for the message with this reference.
    int index = -1;
    qvString text;
    if (ref_.index >= 0 && ref_.index < count && client.Reference(ref_.index, text) == 0 && text == ref_.text)
      index = ref_.index;
    for (int i = 0; index < 0 && i < count; ++i) {
      if (const int got = client.Reference(i, text); got != 0) qvEmPOP3Env::RaiseResult(got, client.Detail());
      if (text == ref_.text) index = i;
    }
    if (index < 0) {
      qvString gone;
      gone.LoadResource(kPopGone);
      QvExThrow(qvFormat(kEmProtocolFailed) << gone);
    }
    qvEmMailRecord record;
    if (const int got = client.Retrieve(index, record); got != 0) qvEmPOP3Env::RaiseResult(got, client.Detail());
    // Nothing of a message with a part that cannot be taken is used: it stays in the
    // mailbox, and the message says which part and why.
    if (!record.refused.empty()) {
      std::string parts;
      for (const std::string& r : record.refused) parts += (parts.empty() ? "" : "; ") + r;
      QvExThrow(qvFormat(kPopPartRefused) << qvEmBytesToText(parts));
    }
    for (const auto& t : record.to) to_.Add(t, nullptr);
    for (const auto& t : record.cc) cc_.Add(t, nullptr);
    for (const auto& t : record.bcc) bcc_.Add(t, nullptr);
    // A file that cannot be written leaves nothing of the message behind: the files
    // written before it go, and a later use retrieves the message again.
    try {
      for (auto& a : record.attachments) {
        const qvFileId named(SafeAttachmentName(a.name));
        const qvFileId temp = WriteTempFile(a.contents, named);
        auto* attach = new qvEmPOP3Attach(qvEmBytesToText(a.charset));
        attach->OriginalFile(named, 1, &temp);
        AttachList()->Add(attach);
        a.contents.clear();
      }
    } catch (...) {
      AttachList()->RemoveAll();
      to_.RemoveAll();
      cc_.RemoveAll();
      bcc_.RemoveAll();
      throw;
    }
    loaded_ = 1;
    text_ = record.text;
    read_ = 1;
    // One line in the program's log for each part that goes nowhere.
    for (const std::string& part : record.leftOut) {
      qvFormat line(kPopLeftOut);
      line << sender_ << subject_ << qvEmBytesToText(part);
      qvEmNotice(line.GetString());
    }
  } catch (...) {
    env_->EndSession(false);
    throw;
  }
}

void qvEmPOP3Doc::DoDelete() {
  if (!env_->IsLoggedOn()) return;
  env_->StartSession();
  qvEmPOP3Client& client = env_->Client();
  int result = 0;
  try {
    result = client.DeleteByReference(ref_.text, ref_.index);
  } catch (...) {
    env_->EndSession(false);
    throw;
  }
  if (result != 0) {
    const qvString detail = client.Detail();
    env_->EndSession(false);
    qvEmPOP3Env::RaiseResult(result, detail);
  }
  // The server carries the deletion out at the session's QUIT (the next listing or the
  // log-off).
}

void qvEmPOP3Doc::SendMessage() {
  if (!env_->IsLoggedOn()) QvExThrow(kPopNotLoggedOn);
  if (folder_ && !loaded_) Retrieve();
  if (to_.Size() == 0 && cc_.Size() == 0 && bcc_.Size() == 0) QvExThrow(kEmNoRecipient);
  qvEmMailRecord record;
  for (unsigned i = 0; i < to_.Size(); ++i) record.to.push_back(to_[i]->Name());
  for (unsigned i = 0; i < cc_.Size(); ++i) record.cc.push_back(cc_[i]->Name());
  for (unsigned i = 0; i < bcc_.Size(); ++i) record.bcc.push_back(bcc_[i]->Name());
  record.sender = sender_.IsEmpty() ? env_->SenderAddress() : sender_;
  record.subject = subject_;
  record.text = text_;
  const qvEmAttachList& attachs = *AttachList();
  for (unsigned i = 0; i < attachs.Size(); ++i) {
    const qvEmAttach& a = attachs[i];
    record.attachments.push_back({a.OriginalFile().FileExt(), ReadWholeFile(a.CurrentFile(), env_->Limits().maxAttachment), {}});
  }
  qvEmSMTPClient smtp(env_->Limits());
  // Nothing goes to the server before every address is known to be safe to send.
  qvString refused;
  if (!qvEmSMTPClient::CheckEnvelope(record, refused)) qvEmPOP3Env::RaiseResult(101, refused);
  const std::string server = qvEmTextToBytes(env_->SmtpServer());
  try {
    qvEmPOP3Env::RaiseResult(smtp.Connect(server.c_str()), smtp.Detail());
    qvEmPOP3Env::RaiseResult(smtp.Transfer(record, options_.mime), smtp.Detail());
    qvEmPOP3Env::RaiseResult(smtp.Quit(), smtp.Detail());
  } catch (...) {
    smtp.Cleanup();
    throw;
  }
  smtp.Cleanup();
}
