// VIM messages (opened when first used, sent through VIM), addresses, address lists,
// attachments and address books.
#include <cstring>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/email/em_ids.h"
#include "lib/email/plugins/vim/vim_env.h"
#include "lib/email/plugins/vim/vim_text.h"

namespace vim = port::vim;

namespace {

// Whether text ends with "@smtp" in any case.
bool EndsWithSmtp(const qvString& text) {
  static const char16_t kTail[] = u"@smtp";
  const uint32_t n = 5;
  // The bare text "@smtp" passes and leaves an empty name.
  if (text.Length() < n) return false;
  for (uint32_t i = 0; i < n; ++i) {
    char16_t c = text[text.Length() - n + i];
    // Folds ASCII capitals alone, which is enough as the tail is ASCII.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kTail[i]) return false;
  }
  return true;
}

// "bob@SMTP" has 8 characters, so the first 3 remain; text without the ending comes back whole.
qvString WithoutSmtp(const qvString& text) {
  return EndsWithSmtp(text) ? text.Substring(0, text.Length() - 5) : text;
}

}  // namespace

// A new document for sending. It has no folder, which makes Open return at once and leaves its
// fields to the caller.
qvEmVimDoc::qvEmVimDoc(qvEmVimEnv& env)
    : qvEmDoc(env), env_(&env), to_(env), cc_(env), bcc_(env), options_(env.DefaultOptions()) {}

// A listed message: subject, sender and reference come from the listing, and the rest is read by
// Open when first needed. The folder pointer marks it as received.
qvEmVimDoc::qvEmVimDoc(qvEmVimEnv& env, const qvString& subject, const qvString& sender, const qvEmVimMsgRef& ref,
                       qvEmVimFolder* folder, int read)
    : qvEmVimDoc(env) {
  subject_ = subject;
  sender_ = sender;
  ref_ = ref;
  folder_ = folder;
  read_ = read;
}

qvEmVimDoc::~qvEmVimDoc() {
  // The folder must drop its pointer before the document is gone. Closing may raise, and an
  // exception must not leave a destructor.
  if (folder_) folder_->Forget(this);
  try {
    CloseMessage();
  } catch (...) {
  }
}

void qvEmVimDoc::CloseMessage() {
  if (!opened_) return;
  // Cleared before the call, so a close that raises isn't tried again by the destructor. The
  // returned status is ignored.
  opened_ = 0;
  VimCloseMessage::Call(env_->Worker(), message_);
  message_ = 0;
}

// The count is read again after the base class has lowered it, so the base call must leave the
// object alive. Nothing may follow COMEmDelete here, since the object may be gone by then.
void qvEmVimDoc::RemoveRef() {
  if (RefCount() == 0) return;
  qvEmStore::RemoveRef();
  if (RefCount() == 0) COMEmDelete();
}

// Reads recipients, attachments and text of a received message once; later calls return at once.
// It is const because the getters call it.
void qvEmVimDoc::Open() const {
  if (opened_ || !folder_) return;
  qvEmVimWorker& worker = env_->Worker();
  const uint32_t session = env_->Session();
  const vim::MsgRef ref{ref_.high, ref_.low};
  uint32_t message = 0;
  CheckVimStatus(VimOpenMessage::Call(worker, folder_->Container(), &ref, 0, &message), session);
  message_ = message;
  // Set before the reads below: if one of them raises, CloseMessage still knows there is a handle
  // to close.
  opened_ = 1;
  struct {
    uint32_t recipientClass;
    qvEmVimAddrList* list;
  } const classes[] = {{vim::kClassTo, &to_}, {vim::kClassCc, &cc_}, {vim::kClassBcc, &bcc_}};
  for (const auto& c : classes) {
    // VIM advances the position itself; each recipient class starts again from 0.
    uint32_t position = 0;
    for (int more = 1; more;) {
      char name[1024] = {};
      const vim::Attribute attr{vim::kAttrName, sizeof name, name};
      // Goes in as the number wanted and comes back as the number delivered; 0 ends the loop even
      // if more is still set.
      uint32_t count = 1;
      CheckVimStatus(
          VimEnumerateMessageRecipients::Call(worker, message_, &position, c.recipientClass, 1, &attr, &count, 0, &more),
          session);
      if (count == 0) break;
      c.list->Add(qvEmVimText(name), nullptr);
    }
  }
  uint32_t position = 0;
  for (int more = 1; more;) {
    vim::ItemInfo item;
    uint32_t count = 1;
    CheckVimStatus(
        VimEnumerateMessageItems::Call(worker, message_, &position, vim::kItemAttachment, &count, &item, 0, 0, &more),
        session);
    if (count == 0) break;
    // Just the item's reference is kept; the bytes stay in VIM until SaveFromDoc asks for them.
    auto* attach = new qvEmVimAttach(*env_, message_, item.item);
    attach->OriginalFileOnly(qvFileId(qvEmVimText(item.name)));
    AttachList()->Add(attach);
  }
  // One request, no loop: the first text item becomes the text, and without one text_ keeps its
  // value.
  position = 0;
  vim::ItemInfo text;
  uint32_t count = 1;
  int more = 0;
  CheckVimStatus(VimEnumerateMessageItems::Call(worker, message_, &position, vim::kItemText, &count, &text, 0, 0, &more),
                 session);
  if (count == 1) {
    // One byte more than the item, for the terminator. The size VIM reports back is capped at the
    // size asked for: with 6 bytes of text the zero goes to index 6 at most, the last of 7.
    std::vector<char> buffer(static_cast<std::size_t>(text.size) + 1, 0);
    uint32_t size = text.size;
    CheckVimStatus(VimGetMessageItem::Call(worker, message_, &text.item, 0, buffer.data(), &size), session);
    buffer[std::min<uint32_t>(size, text.size)] = 0;
    text_ = qvEmVimText(buffer.data());
  }
}

// Subject and sender are answered from the listing, so showing a list opens no message.
int qvEmVimDoc::GetProperty(qvEmPropCode code, qvString& value) const {
  switch (code) {
    case qvEmSubject: value = subject_; return 1;
    case qvEmSenderName: value = sender_; return 1;
    case qvEmText:
      Open();
      value = text_;
      return 1;
    default: return 0;
  }
}

int qvEmVimDoc::SetProperty(qvEmPropCode code, const qvString& value) {
  // Opening first matters for a received message: a later Open would overwrite a text set here
  // with the stored one.
  Open();
  switch (code) {
    case qvEmSubject: subject_ = value; return 1;
    case qvEmSenderName: sender_ = value; return 1;
    case qvEmText: text_ = value; return 1;
    default: return 0;
  }
}

// Priority is read through the long overload; the int getter answers for the copy and receipt
// options and returns 0 for priority, though the int setter accepts it.
int qvEmVimDoc::GetProperty(qvEmPropCode code, long& value) const {
  if (code != qvEmPriority) return 0;
  value = options_.priority;
  return 1;
}

int qvEmVimDoc::GetProperty(qvEmPropCode code, int& value) const {
  if (code == qvEmKeepCopy) value = options_.keepCopy;
  else if (code == qvEmReadReceipt) value = options_.receipt;
  else return 0;
  return 1;
}

int qvEmVimDoc::SetProperty(qvEmPropCode code, int value) {
  switch (code) {
    case qvEmPriority: options_.priority = value; return 1;
    case qvEmKeepCopy: options_.keepCopy = value; return 1;
    case qvEmReadReceipt: options_.receipt = value; return 1;
    default: return 0;
  }
}

int qvEmVimDoc::SetProperty(qvEmPropCode code, long value) {
  if (code != qvEmPriority) return 0;
  options_.priority = value;
  return 1;
}

qvEmAddrList& qvEmVimDoc::Recipients(qvEmPropCode field) {
  if (field != qvEmTo && field != qvEmCc && field != qvEmBcc) QvExThrow(kEmNotSupported);
  // Filled before the reference is handed out, otherwise the caller would see empty lists on a
  // received message.
  Open();
  return field == qvEmTo ? to_ : field == qvEmCc ? cc_ : bcc_;
}

qvEmAttachList& qvEmVimDoc::Attachments() {
  Open();
  return qvEmDoc::Attachments();
}

// The dialog changes options_ in place; 0 means it wasn't shown.
int qvEmVimDoc::EditOptions() { return env_->IgnorePath() ? 0 : env_->EditMsgOptions(&options_); }

// Clearing the mark stays in this object and isn't sent to VIM. Setting it needs a received
// message that has been opened; otherwise the call does nothing.
void qvEmVimDoc::ReadFlag(int read) {
  if (!read) {
    read_ = 0;
    return;
  }
  if (!opened_ || !folder_) return;
  const vim::MsgRef ref{ref_.high, ref_.low};
  CheckVimStatus(VimMarkMessageAsRead::Call(env_->Worker(), folder_->Container(), &ref), env_->Session());
  // Reached after VIM accepted the mark, so a failure leaves the document unread.
  read_ = 1;
}

// Takes over content and options but not folder, reference or read mark: a copy of a received
// message into a new document is still a new document. Another transport's document is ignored,
// and so is a copy onto itself.
void qvEmVimDoc::Copy(const qvEmDoc* other) {
  const auto* o = dynamic_cast<const qvEmVimDoc*>(other);
  if (!o || o == this) return;
  o->Open();
  subject_ = o->subject_;
  sender_ = o->sender_;
  text_ = o->text_;
  to_ = o->to_;
  cc_ = o->cc_;
  bcc_ = o->bcc_;
  *AttachList() = *o->AttachList();
  options_ = o->options_;
}

void qvEmVimDoc::DoDelete() {
  if (!folder_) return;
  const vim::MsgRef ref{ref_.high, ref_.low};
  CheckVimStatus(VimRemoveMessage::Call(env_->Worker(), folder_->Container(), &ref), env_->Session());
}

void qvEmVimDoc::SendMessage(uint32_t session) {
  // Reads a received message in full first, so that passing it on includes its recipients, text
  // and attachments.
  Open();
  // Checked before VIM creates anything, so nothing needs closing on this path.
  if (to_.Size() == 0 && cc_.Size() == 0 && bcc_.Size() == 0) QvExThrow(kEmNoRecipient);
  qvEmVimWorker& worker = env_->Worker();
  uint32_t message = 0;
  CheckVimStatus(VimCreateMessage::Call(worker, session, "VIM_MAIL", &message), session);
  // Until the message is handed over, any raise has to close it, or its handle would stay open in
  // the session.
  try {
    const std::string subject = qvEmVimBytes(subject_);
    // The subject's length includes the terminating zero, unlike the text and path sizes below.
    CheckVimStatus(VimSetMessageHeader::Call(worker, message, vim::kSelectSubject,
                                             static_cast<uint32_t>(subject.size() + 1), subject.c_str()),
                   session);
    // VIM counts priorities the other way round: 2 high, 0 low.
    const uint16_t priority = options_.priority == 0 ? 2 : options_.priority == 2 ? 0 : 1;
    // The options go over as two-byte numbers, matching the length 2 in the calls.
    const uint16_t receipt = options_.receipt ? 1 : 0, keep = options_.keepCopy ? 1 : 0;
    CheckVimStatus(VimSetMessageHeader::Call(worker, message, vim::kSelectPriority, 2, &priority), session);
    CheckVimStatus(VimSetMessageHeader::Call(worker, message, vim::kSelectReceipt, 2, &receipt), session);
    CheckVimStatus(VimSetMessageHeader::Call(worker, message, vim::kSelectKeepCopy, 2, &keep), session);
    struct {
      uint32_t recipientClass;
      const qvEmVimAddrList* list;
    } const classes[] = {{vim::kClassTo, &to_}, {vim::kClassCc, &cc_}, {vim::kClassBcc, &bcc_}};
    for (const auto& c : classes) {
      for (unsigned i = 0; i < c.list->Size(); ++i) {
        vim::RecipientRecord record;
        record.kind = 101;
        record.entryType = 55;
        // Names that never went through Resolve may still carry the ending.
        const std::string name = qvEmVimBytes(WithoutSmtp((*c.list)[i]->Name()));
        std::strncpy(record.name, name.c_str(), 255);
        CheckVimStatus(VimSetMessageRecipient::Call(worker, message, c.recipientClass, &record), session);
      }
    }
    const std::string text = qvEmVimBytes(text_);
    // Kind 0 passes the bytes in memory and kind 1, used for attachments, the path of a file. Both
    // hold bare pointers, so the strings must outlive the call.
    const vim::ItemData textData{0, static_cast<uint32_t>(text.size()), text.data()};
    CheckVimStatus(VimSetMessageItem::Call(worker, message, vim::kItemText, "VIM_TEXT", "", 0, &textData), session);
    const qvEmAttachList& attachs = *AttachList();
    for (unsigned i = 0; i < attachs.Size(); ++i) {
      // The recipient sees the original file's name, while the contents come from the current
      // file, which may be named differently.
      const std::string name = qvEmVimBytes(attachs[i].OriginalFile().FileExt());
      const std::string path = qvEmVimBytes(attachs[i].CurrentFile().UserName());
      const vim::ItemData data{1, static_cast<uint32_t>(path.size()), path.data()};
      CheckVimStatus(
          VimSetMessageItem::Call(worker, message, vim::kItemAttachment, "VIM_BINARY", name.c_str(), 55, &data),
          session);
    }
  } catch (...) {
    // The close status is dropped so that the first error is the one reported.
    VimCloseMessage::Call(worker, message);
    throw;
  }
  // From here the message belongs to VIM.
  CheckVimStatus(VimSendMessage::Call(worker, message, nullptr, 0), session);
}

// Strips the @smtp ending, tries the name as an internet address, then searches the books one by
// one until an entry equals it. Returns 0 if none does; the name stays without its ending.
int qvEmVimAddr::Resolve(qvEmPropCode field) {
  if (EndsWithSmtp(Name())) Name(WithoutSmtp(Name()));
  if (ResolveInternetAddress(field)) return 1;
  qvEmVimWorker& worker = env_->Worker();
  const uint32_t session = env_->Session();
  uint32_t position = 0;
  for (int more = 1; more;) {
    char bookName[1024] = {}, openName[1024] = {};
    // Asks for two names per book; the second is the one VIM opens it by.
    const vim::Attribute attrs[2] = {{vim::kAttrBookName, sizeof bookName, bookName},
                                     {vim::kAttrName, sizeof openName, openName}};
    uint32_t count = 1;
    CheckVimStatus(VimEnumerateAddressBooks::Call(worker, session, &position, 2, attrs, &count, 0, &more), session);
    if (count == 0) break;
    uint32_t book = 0;
    CheckVimStatus(VimOpenAddressBook::Call(worker, session, openName, &book), session);
    uint32_t entry = 0;
    for (int entries = 1; entries;) {
      char name[1024] = {};
      const vim::Attribute attr{vim::kAttrName, sizeof name, name};
      uint32_t got = 1;
      // Kept instead of checked at once, because the book must be closed before an error is
      // raised. The low 16 bits decide, so a status with high bits alone passes.
      const uint32_t status =
          VimEnumerateAddressBookEntries::Call(worker, book, &entry, 1, &attr, &got, 0, 0, nullptr, 0, 0, &entries);
      if ((status & 0xFFFF) != 0) {
        VimCloseAddressBook::Call(worker, book);
        CheckVimStatus(status, session);
      }
      if (got == 0) break;
      if (qvEmVimText(name) == Name()) {
        VimCloseAddressBook::Call(worker, book);
        return 1;
      }
    }
    VimCloseAddressBook::Call(worker, book);
  }
  return 0;
}

int qvEmVimAddrList::UserEdit(qvEmPropCode field) {
  // Editing needs a session for the address books; if the user gives up the logon, the list is
  // left untouched.
  if (!env_->IsLoggedOn() && !env_->Logon(nullptr, nullptr)) return 0;
  return env_->EditAddrList(this, field);
}

void qvEmVimAttach::SaveFromDoc(const qvFileId& file) const {
  if (!received_) QvExThrow(kEmNotSupported);
  std::string path = qvEmVimBytes(file.UserName());
  uint32_t size = 0;
  // Mode 1 makes VIM write the item to the path in the buffer, where Open's mode 0 fills memory;
  // hence size starts at 0.
  CheckVimStatus(VimGetMessageItem::Call(env_->Worker(), message_, &item_, 1, path.data(), &size), env_->Session());
}

qvEmVimAddrBook::~qvEmVimAddrBook() {
  if (opened_) VimCloseAddressBook::Call(env_->Worker(), book_);
}

// Opens the book on first use and keeps it open for later lookups until the destructor. Returns a
// list the caller owns, empty rather than null when nothing matches.
qvEmAddrList* qvEmVimAddrBook::Lookup(const qvString* prefix, int maxCount, void* progress) {
  (void)progress;  // no progress object is ever handed to this transport's books
  qvEmVimWorker& worker = env_->Worker();
  const uint32_t session = env_->Session();
  if (!opened_) {
    const std::string name = qvEmVimBytes(openName_);
    uint32_t book = 0;
    CheckVimStatus(VimOpenAddressBook::Call(worker, session, name.c_str(), &book), session);
    book_ = book;
    opened_ = 1;
  }
  // Held by a unique_ptr so a raise during the listing frees it.
  auto list = std::make_unique<qvEmVimAddrList>(*env_);
  uint32_t position = 0;
  const bool hasPrefix = prefix && !prefix->IsEmpty();
  const std::string start = hasPrefix ? qvEmVimBytes(*prefix) : std::string();
  if (hasPrefix) {
    int found = 0;
    // Moves the position to the first entry with the prefix, so the loop below starts there
    // instead of at the top.
    const uint32_t status = VimMatchAddressBook::Call(worker, book_, vim::kAttrName,
                                                      static_cast<uint32_t>(start.size()), start.c_str(), 0, 0,
                                                      &position, &found);
    if (status == vim::kNoMatch) return list.release();
    CheckVimStatus(status, session);
  }
  for (int more = 1; more;) {
    char name[1024] = {};
    const vim::Attribute attr{vim::kAttrName, sizeof name, name};
    uint32_t count = 1;
    CheckVimStatus(
        VimEnumerateAddressBookEntries::Call(worker, book_, &position, 1, &attr, &count, 0, 0, nullptr, 0, 0, &more),
        session);
    if (count == 0) break;
    // Matching entries stand together, so the first one without the prefix ends the search: "b"
    // gives bob and stops.
    if (hasPrefix && std::strncmp(name, start.c_str(), start.size()) != 0) break;
    auto* addr = new qvEmAddr(qvEmVimText(name), env_);
    list->Add(addr);
    delete addr;
    // Tested after adding, so a limit of 2 returns two names; 0 lifts the limit.
    if (maxCount != 0 && static_cast<int>(list->Size()) >= maxCount) break;
  }
  return list.release();
}
