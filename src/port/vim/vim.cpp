// The VIM functions over the directory message store: the handle tables, sessions, the
// inbox container, received and outgoing messages, and the address book.
#include "port/vim/vim.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "port/mailstore/mail_store.h"
#include "port/registry.h"

namespace port::vim {

namespace {

namespace ms = port::mailstore;

// Keys for MessageFile's Text and Set. Values are kept as text under them, so flags, importance
// and receipt are written as decimal digits and parsed back when read.
constexpr uint32_t kTagSubject = 0x0037001E, kTagSenderName = 0x0C1A001E, kTagSenderAddress = 0x0C1F001E,
                   kTagBody = 0x1000001E, kTagFlags = 0x0E070003, kTagImportance = 0x00170003,
                   kTagReceipt = 0x0029000B, kTagClass = 0x001A001E;
// Bounds the recorded list: once it is this long further calls still run but are no longer added.
constexpr std::size_t kMaxRecords = 100000;

struct Session {
  std::shared_ptr<ms::MailStore> store;
  std::string mailbox;
};

// Holds the session's number and not a pointer; each use looks the session up again.
struct Container {
  Handle session = 0;
  // The inbox's message ids as last listed, and the folder directory's change time then:
  // an enumeration that goes on from a position reuses them while the directory is
  // unchanged, so that listing a message at a time does not read the whole folder each time.
  std::vector<std::string> ids;
  // Means something only while listed is true.
  struct timespec stamp {};
  bool listed = false;
};

// A container of 0 can stand for a message being made because handles are numbered from 1. The
// functions that set parts of a message, and VIMSendMessage, refuse any other value with
// kBadHandle.
struct OpenMessage {
  Handle session = 0;
  Handle container = 0;  // 0 for a message being made
  std::string id;
  ms::MessageFile file;
  std::vector<ms::AttachmentSource> outgoing;  // attachments of a message being made
  int keepCopy = 0;
};

// A copy of the names taken when the book is opened; the positions handed to callers are indexes
// into it, so it must not be reordered while the book is open.
struct Book {
  Handle session = 0;
  std::vector<std::string> names;  // sorted
};

// One counter numbers sessions, containers, messages and books alike, so a handle of one kind is
// not found in the table of another and gives kBadHandle. Everything here is read and changed
// under lock.
struct State {
  std::mutex lock;
  int started = 0;
  Handle next = 1;
  std::map<Handle, Session> sessions;
  std::map<Handle, Container> containers;
  std::map<Handle, OpenMessage> messages;
  std::map<Handle, Book> books;
  std::string failFunction;
  Status failStatus = 0;
  bool recording = false;
  std::vector<CallRecord> calls;
};

// In static storage and never destroyed: calls may come from other statics' destructors,
// and a library that holds this file and is unloaded leaves no heap block behind as long
// as every handle was closed.
State& Global() {
  // The buffer has no destructor to run and the pointer is a plain static, so nothing destroys the
  // State at exit. The language makes the first initialisation happen once even when threads race
  // to it.
  alignas(State) static unsigned char storage[sizeof(State)];
  static State* state = new (storage) State;
  return *state;
}

// Enters a call: the lock, the record, the hook. A non-zero status is the hook's.
class Call {
 public:
  // The lock is taken before the body touches the state and is held until the VIM function
  // returns. The mutex is not recursive, so a VIM function must not call another one, nor FailNext
  // or RecordCalls, while its Call exists.
  explicit Call(const char* name) : hold_(Global().lock) {
    State& s = Global();
    // Recorded before the hook is looked at, so a call that is made to fail appears in the list
    // too.
    if (s.recording && s.calls.size() < kMaxRecords) s.calls.push_back({name, std::this_thread::get_id()});
    if (!s.failFunction.empty() && s.failFunction == name) {
      hooked_ = s.failStatus;
      // Disarms the hook, so it hits one call only. The swap also gives back the string's heap
      // block, which clear() may keep.
      std::string().swap(s.failFunction);
    }
  }
  Status Hooked() const { return hooked_; }

 private:
  std::lock_guard<std::mutex> hold_;
  Status hooked_ = 0;
};

// Splits an id of 16 hex digits into halves: "000000010000002A" gives high 1 and low 42. The id
// must begin with a hex number that fits 64 bits, since stoull throws otherwise.
MsgRef RefOf(std::string_view id) {
  const uint64_t v = std::stoull(std::string(id), nullptr, 16);
  return {static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)};
}

// The reverse of RefOf: {1, 42} gives "000000010000002A". The zero padding and the single letter
// case make text order equal number order, which the search in VIMEnumerateMessages needs. The
// buffer holds 16 digits and the closing zero.
std::string IdOf(const MsgRef& r) {
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", r.high, r.low);
  return text;
}

// Cuts the text to fit and always closes it when there is room for a byte: "subject" into 5 bytes
// becomes "subj" and a zero. A null buffer or size 0 is skipped, so callers may leave out results
// they do not want.
void CopyText(void* buffer, uint32_t size, std::string_view text) {
  if (!buffer || size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  static_cast<char*>(buffer)[n] = 0;
}

// Null becomes an empty string. Reading stops at the limit, so a fixed field with no closing zero
// is not read past its end; with the default, longer text is cut at 4096 bytes.
std::string TextOf(const char* text, std::size_t limit = 4096) {
  return text ? std::string(text, strnlen(text, limit)) : std::string();
}

// Turns a VIM class into the number kept in a recipient's type. 0 means an unknown class, which
// VIMSetMessageRecipient refuses.
int RecipientType(uint32_t recipientClass) {
  return recipientClass == kClassTo ? 1 : recipientClass == kClassCc ? 2 : recipientClass == kClassBcc ? 3 : 0;
}

// The name comes from the effective user's password entry, and from USER only when there is none.
// It is copied into a string because getpwuid may reuse its storage.
std::string LoginName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

}  // namespace

Status VIMInitialize() {
  Call call("VIMInitialize");
  if (call.Hooked()) return call.Hooked();
  // The count serves VIMTerminate alone; no other function here asks whether it is above zero.
  ++Global().started;
  return kSuccess;
}

Status VIMTerminate() {
  Call call("VIMTerminate");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  // A call without a matching VIMInitialize fails, which keeps the count from going below zero.
  // Open handles are not touched here; they have their own close functions.
  if (s.started == 0) return kFailure;
  --s.started;
  return kSuccess;
}

Status VIMGetDefaultSessionInfo(char* path, uint32_t pathSize, char* user, uint32_t userSize) {
  Call call("VIMGetDefaultSessionInfo");
  if (call.Hooked()) return call.Hooked();
  // StateDir's mailstore directory is the default path, in the form VIMOpenSession takes.
  CopyText(path, pathSize, StateDir() + "/mailstore");
  CopyText(user, userSize, LoginName());
  return kSuccess;
}

// Checks go from the path to the mailbox to the password, each with its own status, and a handle
// is given out only when all have passed.
Status VIMOpenSession(const char* path, const char* user, const char* password, uint32_t, uint32_t, Handle* session) {
  Call call("VIMOpenSession");
  if (call.Hooked()) return call.Hooked();
  if (!session || !path || !*path) return kBadParameter;
  auto store = std::make_shared<ms::MailStore>(TextOf(path));
  const std::string mailbox = TextOf(user);
  auto boxes = store->Mailboxes();
  // A path that cannot serve as a store is noticed here, when its mailboxes cannot be listed.
  if (!boxes) return kBadPath;
  if (std::find(boxes->begin(), boxes->end(), mailbox) == boxes->end()) return kNoUser;
  if (!store->CheckPassword(mailbox, TextOf(password))) return kBadPassword;
  State& s = Global();
  *session = s.next++;
  s.sessions[*session] = {std::move(store), mailbox};
  return kSuccess;
}

Status VIMCloseSession(Handle session) {
  Call call("VIMCloseSession");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  if (!s.sessions.erase(session)) return kBadHandle;
  // Containers and books go with their session. A container left behind would look up a number no
  // longer in the table, and operator[] would then make an empty session with no store.
  std::erase_if(s.containers, [&](const auto& c) { return c.second.session == session; });
  std::erase_if(s.books, [&](const auto& b) { return b.second.session == session; });
  return kSuccess;
}

Status VIMOpenMessageContainer(Handle session, const char* name, Handle* container) {
  Call call("VIMOpenMessageContainer");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto found = s.sessions.find(session);
  if (found == s.sessions.end() || !container) return kBadHandle;
  // Only the unnamed container, the inbox, can be opened; any name at all is refused.
  if (name && *name) return kNoContainer;
  if (!found->second.store->MakeFolder(found->second.mailbox, "inbox")) return kNoContainer;
  *container = s.next++;
  // Creates the entry with listed false, so the first enumeration reads the folder.
  s.containers[*container].session = session;
  return kSuccess;
}

Status VIMCloseMessageContainer(Handle container) {
  Call call("VIMCloseMessageContainer");
  if (call.Hooked()) return call.Hooked();
  return Global().containers.erase(container) ? kSuccess : kBadHandle;
}

// Lists messages in id order. The position is the id of the last message given, not an index, so
// removing messages between calls does not shift what comes next. attrs holds one group of
// attrCount entries for each of the *count messages asked for.
Status VIMEnumerateMessages(Handle container, MsgRef* position, int32_t direction, uint32_t attrCount,
                            const Attribute* attrs, uint32_t* count, uint32_t, uint32_t, const void*, int* more) {
  Call call("VIMEnumerateMessages");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto c = s.containers.find(container);
  if (c == s.containers.end()) return kBadHandle;
  if (!position || !count || !more || direction != 1 || (attrCount && !attrs)) return kBadParameter;
  Session& session = s.sessions[c->second.session];
  Container& listing = c->second;
  struct stat st {};
  // The time is taken before the folder is read. A message that arrives during the read changes
  // the directory after that, so the kept stamp is the older one and the next call reads again.
  const bool stamped = ::stat(session.store->FolderPath(session.mailbox, "inbox").c_str(), &st) == 0;
  // A zero position starts over and always reads the folder afresh, even when the stamp still
  // matches.
  const bool fromStart = position->high == 0 && position->low == 0;
  if (fromStart || !listing.listed || !stamped || st.st_mtim.tv_sec != listing.stamp.tv_sec ||
      st.st_mtim.tv_nsec != listing.stamp.tv_nsec) {
    auto fresh = session.store->MessageIds(session.mailbox, "inbox");
    if (!fresh) {
      listing.listed = false;
      return kNoContainer;
    }
    listing.ids = std::move(*fresh);
    listing.stamp = st.st_mtim;
    // Without a stamp there is nothing to compare next time, so the list is not marked reusable.
    listing.listed = stamped;
  }
  const std::vector<std::string>* ids = &listing.ids;
  const std::string after = IdOf(*position);
  // The first id strictly above the position. With ids ending in 01, 03 and 05 and a position of
  // 03 it finds 05, and still does if 03 has since been removed. This needs the ids in ascending
  // order.
  auto from = std::upper_bound(ids->begin(), ids->end(), after);
  uint32_t made = 0;
  while (from != ids->end() && made < *count) {
    auto file = session.store->ReadMessage(session.mailbox, "inbox", *from);
    if (!file) {
      // A listed message may be gone by the time it is read. It is passed over without using up
      // one of the caller's groups; any other failure ends the call.
      if (session.store->LastError() == ms::StoreError::kNotFound) {
        ++from;
        continue;
      }
      return kNotRead;
    }
    // Groups are counted by messages made and not by ids visited, so skipped ones leave no gap:
    // with 3 attributes, the third message fills attrs[6] to attrs[8].
    const Attribute* group = attrs + static_cast<std::size_t>(made) * attrCount;
    for (uint32_t i = 0; i < attrCount; ++i) {
      const Attribute& a = group[i];
      switch (a.attribute) {
        case kAttrReference:
          // A missing or too small buffer is passed over without an error. memcpy is used because
          // the caller's buffer need not be aligned for a MsgRef.
          if (a.buffer && a.size >= sizeof(MsgRef)) {
            const MsgRef r = RefOf(*from);
            std::memcpy(a.buffer, &r, sizeof r);
          }
          break;
        case kAttrSender: CopyText(a.buffer, a.size, file->Text(kTagSenderName).value_or("")); break;
        case kAttrSubject: CopyText(a.buffer, a.size, file->Text(kTagSubject).value_or("")); break;
        case kAttrUnread:
          if (a.buffer && a.size >= 2) {
            // Bit 0 of the flags means read, so the answer is its opposite: flags "3" give 0, and
            // a message with no flags gives 1.
            const uint16_t unread = (std::strtoul(file->Text(kTagFlags).value_or("0").c_str(), nullptr, 10) & 1) ? 0 : 1;
            std::memcpy(a.buffer, &unread, 2);
          }
          break;
        default: return kBadParameter;
      }
    }
    *position = RefOf(*from);
    ++made;
    ++from;
  }
  *count = made;
  *more = from != ids->end();
  return kSuccess;
}

Status VIMOpenMessage(Handle container, const MsgRef* message, uint32_t, Handle* handle) {
  Call call("VIMOpenMessage");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto c = s.containers.find(container);
  if (c == s.containers.end()) return kBadHandle;
  if (!message || !handle) return kBadParameter;
  Session& session = s.sessions[c->second.session];
  const std::string id = IdOf(*message);
  auto file = session.store->ReadMessage(session.mailbox, "inbox", id);
  // Tells a message that no longer exists from one that is there but cannot be read.
  if (!file) return session.store->LastError() == ms::StoreError::kNotFound ? kGone : kNotRead;
  *handle = s.next++;
  // The parsed message is kept in the table, so later calls list its recipients and items without
  // reading the message again. The container's number, never 0, marks it as received. Closing the
  // container does not close the message.
  s.messages[*handle] = {c->second.session, container, id, std::move(*file), {}, 0};
  return kSuccess;
}

Status VIMCloseMessage(Handle message) {
  Call call("VIMCloseMessage");
  if (call.Hooked()) return call.Hooked();
  return Global().messages.erase(message) ? kSuccess : kBadHandle;
}

// The position counts within the class asked for, not over the whole recipient list.
Status VIMEnumerateMessageRecipients(Handle message, uint32_t* position, uint32_t recipientClass, uint32_t attrCount,
                                     const Attribute* attrs, uint32_t* count, uint32_t, int* more) {
  Call call("VIMEnumerateMessageRecipients");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto m = s.messages.find(message);
  if (m == s.messages.end()) return kBadHandle;
  if (!position || !count || !more || (attrCount && !attrs)) return kBadParameter;
  const int type = RecipientType(recipientClass);
  // Picks out one class in file order, so with To Ann, Cc Bob, To Cid the To class has Ann at 0
  // and Cid at 1. It is built anew on each call, and the position stays valid because the order
  // does not change.
  std::vector<const ms::Recipient*> of;
  for (const auto& r : m->second.file.recipients)
    if (r.type == type) of.push_back(&r);
  uint32_t made = 0;
  while (*position < of.size() && made < *count) {
    const Attribute* group = attrs + static_cast<std::size_t>(made) * attrCount;
    for (uint32_t i = 0; i < attrCount; ++i)
      if (group[i].attribute == kAttrName) CopyText(group[i].buffer, group[i].size, of[*position]->name);
    ++*position;
    ++made;
  }
  *count = made;
  *more = *position < of.size();
  return kSuccess;
}

Status VIMEnumerateMessageItems(Handle message, uint32_t* position, uint32_t itemClass, uint32_t* count, ItemInfo* items,
                                uint32_t, uint32_t, int* more) {
  Call call("VIMEnumerateMessageItems");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto m = s.messages.find(message);
  if (m == s.messages.end()) return kBadHandle;
  if (!position || !count || !items || !more) return kBadParameter;
  // The text is item 0 of class 62; attachment n is item n + 1 of class 6.
  std::vector<ItemInfo> of;
  const ms::MessageFile& file = m->second.file;
  if (itemClass == kItemText) {
    if (auto body = file.Text(kTagBody)) {
      ItemInfo t;
      t.itemClass = kItemText;
      // Only the text item gets its size here; attachment entries keep the default.
      t.size = static_cast<uint32_t>(body->size());
      CopyText(t.type, sizeof t.type, "VIM_TEXT");
      of.push_back(t);
    }
  } else if (itemClass == kItemAttachment) {
    for (std::size_t n = 0; n < file.attachments.size(); ++n) {
      ItemInfo a;
      a.itemClass = kItemAttachment;
      // Counted from 1 because VIMGetMessageItem takes a low half of 0 as the text.
      a.item = {0, static_cast<uint32_t>(n + 1)};
      CopyText(a.name, sizeof a.name, file.attachments[n].name);
      CopyText(a.type, sizeof a.type, "VIM_BINARY");
      of.push_back(a);
    }
  }
  uint32_t made = 0;
  while (*position < of.size() && made < *count) items[made++] = of[(*position)++];
  *count = made;
  *more = *position < of.size();
  return kSuccess;
}

Status VIMGetMessageItem(Handle message, const MsgRef* item, uint32_t toFile, void* target, uint32_t* size) {
  Call call("VIMGetMessageItem");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto m = s.messages.find(message);
  if (m == s.messages.end()) return kBadHandle;
  // The size is needed only for a copy into memory; with toFile set, target is a file name and
  // size is ignored.
  if (!item || !target || (!toFile && !size)) return kBadParameter;
  OpenMessage& open = m->second;
  std::string bytes;
  if (item->low == 0) {
    bytes = open.file.Text(kTagBody).value_or("");
  } else {
    // Numbers run from 1 to the attachment count. 0 has gone the other way already, so the
    // subtraction below cannot wrap.
    if (item->low > open.file.attachments.size()) return kBadParameter;
    const ms::AttachmentRow& row = open.file.attachments[item->low - 1];
    Session& session = s.sessions[open.session];
    const std::string path = session.store->AttachmentPath(session.mailbox, "inbox", open.id, row.file);
    // An empty path is treated like a file that does not open.
    FILE* in = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!in) return kNotRead;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    // fread returns 0 both at the end and on an error, so the stream is asked which it was, and
    // before fclose makes it unusable. Without this a broken read would pass as a shorter
    // attachment.
    const bool bad = std::ferror(in) != 0;
    std::fclose(in);
    if (bad) return kNotRead;
  }
  if (toFile) {
    FILE* out = std::fopen(static_cast<const char*>(target), "wb");
    if (!out) return kNotRead;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition so that the file is closed after a short write too. Its
    // result counts because buffered bytes may fail to reach the file only then.
    if (std::fclose(out) != 0 || !ok) return kNotRead;
    return kSuccess;
  }
  // Copies no more than the caller's size and adds no closing zero: a 10 byte item with a size of
  // 4 gives 4 bytes, and *size then says 4.
  const std::size_t n = std::min<std::size_t>(bytes.size(), *size);
  std::memcpy(target, bytes.data(), n);
  *size = static_cast<uint32_t>(n);
  return kSuccess;
}

Status VIMMarkMessageAsRead(Handle container, const MsgRef* message) {
  Call call("VIMMarkMessageAsRead");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto c = s.containers.find(container);
  if (c == s.containers.end()) return kBadHandle;
  if (!message) return kBadParameter;
  Session& session = s.sessions[c->second.session];
  const std::string id = IdOf(*message);
  const bool marked = session.store->UpdateMessage(session.mailbox, "inbox", id, [](ms::MessageFile& file) {
    const unsigned long flags = std::strtoul(file.Text(kTagFlags).value_or("0").c_str(), nullptr, 10);
    // Adds the read bit and keeps the others: "4" becomes "5", and "5" stays as it is.
    file.Set(kTagFlags, std::to_string(flags | 1));
  });
  if (marked) return kSuccess;
  return session.store->LastError() == ms::StoreError::kNotFound ? kGone : kNotRead;
}

// Every failure of the store is reported as kGone. A handle already open on the message keeps its
// parsed copy in the table.
Status VIMRemoveMessage(Handle container, const MsgRef* message) {
  Call call("VIMRemoveMessage");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto c = s.containers.find(container);
  if (c == s.containers.end()) return kBadHandle;
  if (!message) return kBadParameter;
  Session& session = s.sessions[c->second.session];
  return session.store->RemoveMessage(session.mailbox, "inbox", IdOf(*message)) ? kSuccess : kGone;
}

Status VIMCreateMessage(Handle session, const char* type, Handle* message) {
  Call call("VIMCreateMessage");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto found = s.sessions.find(session);
  if (found == s.sessions.end()) return kBadHandle;
  if (!message || TextOf(type) != "VIM_MAIL") return kBadParameter;
  // The container stays 0, which is what lets the setters and VIMSendMessage accept this message.
  OpenMessage m;
  m.session = session;
  m.file.Set(kTagClass, "IPM.Note");
  // The mailbox name serves as both the sender's name and address.
  m.file.Set(kTagSenderName, found->second.mailbox);
  m.file.Set(kTagSenderAddress, found->second.mailbox);
  *message = s.next++;
  s.messages[*message] = std::move(m);
  return kSuccess;
}

Status VIMSetMessageHeader(Handle message, uint32_t selector, uint32_t size, const void* value) {
  Call call("VIMSetMessageHeader");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto m = s.messages.find(message);
  if (m == s.messages.end() || m->second.container) return kBadHandle;
  if (!value) return kBadParameter;
  uint16_t number = 0;
  // The subject is text of up to size bytes; the other selectors take a number of exactly 2 bytes.
  // An unknown selector ends in kBadParameter either here or in the switch.
  if (selector != kSelectSubject) {
    if (size != 2) return kBadParameter;
    std::memcpy(&number, value, 2);
  }
  switch (selector) {
    // Ends at the first zero or at size, whichever comes first, so the subject need not be closed
    // by a zero.
    case kSelectSubject: m->second.file.Set(kTagSubject, TextOf(static_cast<const char*>(value), size)); break;
    // VIM's priority: 2 high, 1 normal, 0 low, the store's importance the same way round.
    case kSelectPriority: m->second.file.Set(kTagImportance, std::to_string(std::min<uint16_t>(number, 2))); break;
    case kSelectReceipt: m->second.file.Set(kTagReceipt, number ? "1" : "0"); break;
    // Kept beside the message and not in it: it is an instruction for VIMSendMessage, not part of
    // what is delivered.
    case kSelectKeepCopy: m->second.keepCopy = number != 0; break;
    default: return kBadParameter;
  }
  return kSuccess;
}

Status VIMSetMessageRecipient(Handle message, uint32_t recipientClass, const RecipientRecord* recipient) {
  Call call("VIMSetMessageRecipient");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto m = s.messages.find(message);
  if (m == s.messages.end() || m->second.container) return kBadHandle;
  const int type = RecipientType(recipientClass);
  if (!recipient || !type) return kBadParameter;
  // The limit is the field's own size, so a name that fills it without a closing zero is read
  // correctly.
  const std::string name = TextOf(recipient->name, sizeof recipient->name);
  if (name.empty()) return kBadParameter;
  // The name is stored twice, and no check is made against the mailboxes; VIMSendMessage sorts
  // local names from others.
  m->second.file.recipients.push_back({type, name, name});
  return kSuccess;
}

// Two forms are accepted: text given in memory, and an attachment given as a file path. Text from
// a file or an attachment from memory is refused.
Status VIMSetMessageItem(Handle message, uint32_t itemClass, const char* type, const char* name, uint32_t,
                         const ItemData* data) {
  Call call("VIMSetMessageItem");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto m = s.messages.find(message);
  if (m == s.messages.end() || m->second.container) return kBadHandle;
  if (!data || (data->size && !data->data)) return kBadParameter;
  if (itemClass == kItemText) {
    if (TextOf(type) != "VIM_TEXT" || data->fromFile) return kBadParameter;
    // The length comes from size, so the text needs no closing zero and may hold zero bytes.
    m->second.file.Set(kTagBody, std::string(static_cast<const char*>(data->data), data->size));
    return kSuccess;
  }
  if (itemClass != kItemAttachment || !data->fromFile) return kBadParameter;
  ms::AttachmentSource a;
  // Numbered from 0 in the order added, as the size is taken before the push below.
  a.row.number = static_cast<uint32_t>(m->second.outgoing.size());
  a.row.method = 1;
  a.row.name = TextOf(name);
  // Here data holds the path, not the contents. The file is not opened in this call, so it must
  // still be there when the message is sent.
  a.path = std::string(static_cast<const char*>(data->data), data->size);
  m->second.outgoing.push_back(std::move(a));
  return kSuccess;
}

Status VIMSendMessage(Handle message, const void*, uint32_t) {
  Call call("VIMSendMessage");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto m = s.messages.find(message);
  if (m == s.messages.end() || m->second.container) return kBadHandle;
  // The message leaves the table before anything can fail, so its handle is used up whether or not
  // sending works. After kNotSent the caller has to build the message again.
  OpenMessage open = std::move(m->second);
  s.messages.erase(m);
  Session& session = s.sessions[open.session];
  if (open.file.recipients.empty()) return kNotSent;
  auto boxes = session.store->Mailboxes();
  if (!boxes) return kNotSent;
  // A name that is a mailbox of the store is delivered there; any other goes out.
  std::vector<std::string> locals;
  bool remote = false;
  for (const auto& r : open.file.recipients) {
    if (std::find(boxes->begin(), boxes->end(), r.name) != boxes->end()) {
      // A mailbox named twice, say under both To and Cc, is put in the list once and so gets one
      // copy.
      if (std::find(locals.begin(), locals.end(), r.name) == locals.end()) locals.push_back(r.name);
    } else {
      remote = true;
    }
  }
  // One call covers both ways out: the local mailboxes by name, and a single flag for everyone
  // else, whose names are in the message itself.
  if (!session.store->Deliver(open.file, open.outgoing, locals, remote)) return kNotSent;
  // The sender's copy is filed only after delivery succeeded, so a message that could not be
  // delivered leaves none in "sent items".
  if (open.keepCopy && !session.store->AddMessage(session.mailbox, "sent items", open.file, open.outgoing))
    return kNotSent;
  return kSuccess;
}

Status VIMEnumerateAddressBooks(Handle session, uint32_t* position, uint32_t attrCount, const Attribute* attrs,
                                uint32_t* count, uint32_t, int* more) {
  Call call("VIMEnumerateAddressBooks");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  if (!s.sessions.count(session)) return kBadHandle;
  if (!position || !count || !more || (attrCount && !attrs)) return kBadParameter;
  uint32_t made = 0;
  // There is a single book, so the position is just 0 for not yet given and 1 for given; a second
  // call returns a count of 0.
  if (*position == 0 && *count > 0) {
    for (uint32_t i = 0; i < attrCount; ++i)
      if (attrs[i].attribute == kAttrBookName || attrs[i].attribute == kAttrName)
        CopyText(attrs[i].buffer, attrs[i].size, "Address Book");
    made = 1;
    *position = 1;
  }
  *count = made;
  *more = 0;
  return kSuccess;
}

Status VIMOpenAddressBook(Handle session, const char* name, Handle* book) {
  Call call("VIMOpenAddressBook");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto found = s.sessions.find(session);
  if (found == s.sessions.end()) return kBadHandle;
  // The name must be exactly the one VIMEnumerateAddressBooks gives.
  if (!book || TextOf(name) != "Address Book") return kBadParameter;
  auto entries = found->second.store->AddressBook();
  if (!entries) return kFailure;
  Book b{session, {}};
  for (const auto& e : *entries) b.names.push_back(e.displayName);
  // VIMMatchAddressBook searches by halves and needs this order. It compares bytes, so in ASCII
  // capitals come before small letters.
  std::sort(b.names.begin(), b.names.end());
  *book = s.next++;
  s.books[*book] = std::move(b);
  return kSuccess;
}

Status VIMCloseAddressBook(Handle book) {
  Call call("VIMCloseAddressBook");
  if (call.Hooked()) return call.Hooked();
  return Global().books.erase(book) ? kSuccess : kBadHandle;
}

// The position is the index of the next name to give, so one set by VIMMatchAddressBook can be
// passed on here and the listing starts with the matching name itself.
Status VIMEnumerateAddressBookEntries(Handle book, uint32_t* position, uint32_t attrCount, const Attribute* attrs,
                                      uint32_t* count, uint32_t, uint32_t, const void*, uint32_t, uint32_t, int* more) {
  Call call("VIMEnumerateAddressBookEntries");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto b = s.books.find(book);
  if (b == s.books.end()) return kBadHandle;
  if (!position || !count || !more || (attrCount && !attrs)) return kBadParameter;
  uint32_t made = 0;
  while (*position < b->second.names.size() && made < *count) {
    const Attribute* group = attrs + static_cast<std::size_t>(made) * attrCount;
    for (uint32_t i = 0; i < attrCount; ++i)
      if (group[i].attribute == kAttrName) CopyText(group[i].buffer, group[i].size, b->second.names[*position]);
    ++*position;
    ++made;
  }
  *count = made;
  *more = *position < b->second.names.size();
  return kSuccess;
}

Status VIMMatchAddressBook(Handle book, uint32_t attribute, uint32_t valueSize, const void* value, uint32_t, uint32_t,
                           uint32_t* position, int* found) {
  Call call("VIMMatchAddressBook");
  if (call.Hooked()) return call.Hooked();
  State& s = Global();
  auto b = s.books.find(book);
  if (b == s.books.end()) return kBadHandle;
  if (attribute != kAttrName || !value || !position) return kBadParameter;
  const std::string prefix = TextOf(static_cast<const char*>(value), valueSize);
  const auto& names = b->second.names;
  // The first name not below the prefix is the only candidate, since names that share a prefix
  // stand together. With Adams, Baker and Bates, "Ba" stops at Baker, position 1. "Bc" runs off
  // the end and gives kNoMatch. An empty prefix matches the first name.
  auto at = std::lower_bound(names.begin(), names.end(), prefix);
  // Cleared before the result is known, so kNoMatch leaves it at 0; the position is then left as
  // it was.
  if (found) *found = 0;
  if (at == names.end() || at->compare(0, prefix.size(), prefix) != 0) return kNoMatch;
  *position = static_cast<uint32_t>(at - names.begin());
  if (found) *found = 1;
  return kSuccess;
}

Status VIMStatusText(Handle, Status status, char* text, uint32_t textSize, char* extended, uint32_t extendedSize) {
  Call call("VIMStatusText");
  if (call.Hooked()) return call.Hooked();
  const char* what = nullptr;
  // Only the low 16 bits choose the text, while the extended text below prints the whole status. A
  // status with no text here returns kFailure and writes neither buffer.
  switch (status & 0xFFFF) {
    case kFailure: what = "General failure"; break;
    case kBadPath: what = "The message store path cannot be used"; break;
    case kBadHandle: what = "Invalid handle"; break;
    case kNoContainer: what = "The message container cannot be opened"; break;
    case kBadPassword: what = "Bad password"; break;
    case kNotSent: what = "The message cannot be sent"; break;
    case kNotRead: what = "The message cannot be read"; break;
    case kNoMatch: what = "No match"; break;
    case kNoUser: what = "No such mailbox"; break;
    case kBadParameter: what = "Invalid parameter"; break;
    default: return kFailure;
  }
  CopyText(text, textSize, what);
  CopyText(extended, extendedSize, "status " + std::to_string(status));
  return kSuccess;
}

// Arms a single failure: the next call to the named function returns the status without doing its
// work. A second FailNext before that replaces the first, and an empty name disarms it. A status
// of 0 is used up without any effect.
void FailNext(std::string_view function, Status status) {
  // Takes the lock itself and makes no Call, so it is neither recorded nor able to set off the
  // hook.
  std::lock_guard<std::mutex> hold(Global().lock);
  Global().failFunction = std::string(function);
  Global().failStatus = status;
}

void RecordCalls(bool on) {
  std::lock_guard<std::mutex> hold(Global().lock);
  Global().recording = on;
  // Turning recording on or off empties the list, so RecordedCalls has to be read before turning
  // it off. The swap also frees the memory.
  std::vector<CallRecord>().swap(Global().calls);
}

std::vector<CallRecord> RecordedCalls() {
  std::lock_guard<std::mutex> hold(Global().lock);
  // The copy is made while the lock is held, so calls from other threads cannot change it under
  // the reader.
  return Global().calls;
}

}  // namespace port::vim
