// The message store behind a MAPI session: the store, folders with their contents and
// hierarchy tables, messages with recipients and attachments, and submission.
#include <algorithm>
#include <cstring>

#include "port/mapi/mapi_objects.h"
#include "port/mapi/mapi_store_objects.h"

namespace port::mapi {

namespace {


// A path with no slash is returned whole; "projects/2024" gives "2024".
std::string LastPart(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

// The mailbox root has the empty folder path, so its id ends in the bar: "F:ann|". ParseEntryId
// ends the mailbox at the first bar, so a mailbox name must not contain one.
std::string FolderEntryId(const Profile& p, const std::string& folder) { return "F:" + p.mailbox + "|" + folder; }
// ParseEntryId takes the id from after the last bar, so a folder path may hold a bar but the
// message id may not.
std::string MessageEntryId(const Profile& p, const std::string& folder, const std::string& id) {
  return "M:" + p.mailbox + "|" + folder + "|" + id;
}

// Splits an entry id into its parts, or returns nothing when it is malformed. "M:ann|inbox|0a1f"
// gives kind M, mailbox "ann", folder "inbox" and id "0A1F". Whether the mailbox, folder or
// message exists is left to the caller.
std::optional<EntryId> ParseEntryId(ULONG size, const void* bytes) {
  // Two bytes are the least that can hold the kind letter and its colon; the upper limit bounds
  // the copy made next.
  if (!bytes || size < 2 || size > 4096) return std::nullopt;
  const std::string text(static_cast<const char*>(bytes), size);
  if (text[1] != ':') return std::nullopt;
  EntryId e;
  e.kind = text[0];
  const std::string rest = text.substr(2);
  // These kinds have no folder part, so everything after the colon, bars included, goes into
  // mailbox.
  if (e.kind == 'S' || e.kind == 'A' || e.kind == 'G') {
    e.mailbox = rest;
    return e;
  }
  const std::size_t bar = rest.find('|');
  if (bar == std::string::npos) return std::nullopt;
  e.mailbox = rest.substr(0, bar);
  e.folder = rest.substr(bar + 1);
  if (e.kind == 'M') {
    // At this point folder still holds both parts, as in "inbox|0a1f"; the last bar divides them.
    const std::size_t last = e.folder.rfind('|');
    if (last == std::string::npos) return std::nullopt;
    e.id = e.folder.substr(last + 1);
    // Upper case makes two spellings of one id compare equal. The cast to unsigned char is needed
    // because toupper is undefined for negative char values.
    for (char& c : e.id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    e.folder = e.folder.substr(0, last);
  } else if (e.kind != 'F') {
    return std::nullopt;
  }
  return e;
}

// Two ids are equal when their normal forms are. Bytes that do not parse come back unchanged, so
// foreign ids still compare byte for byte, and a null pointer gives an empty string.
std::string NormalEntryId(ULONG size, const void* bytes) {
  auto e = ParseEntryId(size, bytes);
  if (!e) return std::string(static_cast<const char*>(bytes), bytes ? size : 0);
  if (e->kind == 'M') return "M:" + e->mailbox + "|" + e->folder + "|" + e->id;
  return std::string(1, e->kind) + ":" + e->mailbox + (e->kind == 'F' ? "|" + e->folder : "");
}

// ---- the message store ----------------------------------------------------------------

MsgStore::MsgStore(Profile profile) : PropObject<IMsgStore>(std::move(profile)) {
  const std::string store = "S:" + profile_.mailbox;
  // The folder ids are built from fixed paths without looking at the disk; a missing folder shows
  // up when its id is opened. The empty path stands for the mailbox root.
  file_.props = {TextProp(PR_DISPLAY_NAME, profile_.mailbox), BinProp(PR_ENTRYID, store),
                 BinProp(PR_IPM_SUBTREE_ENTRYID, FolderEntryId(profile_, "")),
                 BinProp(PR_IPM_OUTBOX_ENTRYID, FolderEntryId(profile_, "outbox")),
                 BinProp(PR_IPM_SENTMAIL_ENTRYID, FolderEntryId(profile_, "sent items"))};
}

// The message class is not looked at: the answer is the inbox, with no explicit class. The id
// comes back in a buffer the caller frees with MAPIFreeBuffer.
HRESULT MsgStore::GetReceiveFolder(const char*, ULONG, ULONG* size, void** entryId, char** explicitClass) {
  // Any result but S_OK from the hook ends the call before arguments are checked or outputs
  // written. The interface methods in this file start the same way; the Save methods do not.
  if (HRESULT hr = Hooked("IMsgStore::GetReceiveFolder"); hr != S_OK) return hr;
  if (!size || !entryId) return MAPI_E_INVALID_PARAMETER;
  if (explicitClass) *explicitClass = nullptr;
  return CopyEntryId(FolderEntryId(profile_, "inbox"), size, entryId);
}

HRESULT MsgStore::OpenEntry(ULONG size, const void* entryId, const IID*, ULONG, ULONG* type, IUnknown** out) {
  if (HRESULT hr = Hooked("IMsgStore::OpenEntry"); hr != S_OK) return hr;
  return OpenStoreEntry(profile_, size, entryId, type, out);
}

// There is nothing to close here, so the hook's result is the whole answer.
HRESULT MsgStore::StoreLogoff(ULONG*) { return Hooked("IMsgStore::StoreLogoff"); }

// The outputs are written only once the allocation has succeeded. The copy has no terminating
// zero, so the size must travel with it.
HRESULT CopyEntryId(const std::string& id, ULONG* size, void** entryId) {
  void* buffer = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &buffer); hr != S_OK) return hr;
  std::memcpy(buffer, id.data(), id.size());
  *size = static_cast<ULONG>(id.size());
  *entryId = buffer;
  return S_OK;
}

// Shared by the OpenEntry methods of the store and the folder, so both accept the same ids. The
// caller receives a new object on each call, even for an id that is already open; type may be
// null.
HRESULT OpenStoreEntry(const Profile& profile, ULONG size, const void* entryId, ULONG* type, IUnknown** out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  auto e = ParseEntryId(size, entryId);
  // An id of another mailbox is answered like a malformed one, which keeps a profile within its
  // own mailbox.
  if (!e || e->mailbox != profile.mailbox) return MAPI_E_UNKNOWN_ENTRYID;
  if (e->kind == 'F') {
    // The root has no path to test, so it skips this check and the directory check below.
    if (!e->folder.empty() && !ms::MailStore::IsSafeFolder(e->folder)) return MAPI_E_UNKNOWN_ENTRYID;
    if (!e->folder.empty()) {
      std::error_code ec;
      // With an error code passed in, is_directory returns false instead of throwing, so an
      // unreadable path ends as not found.
      if (!std::filesystem::is_directory(profile.store->FolderPath(profile.mailbox, e->folder), ec))
        return MAPI_E_NOT_FOUND;
    }
    auto* folder = new Folder(profile, e->folder);
    if (type) *type = MAPI_FOLDER;
    *out = folder;
    return S_OK;
  }
  if (e->kind == 'M') {
    // The message is read at open time, so a missing one fails here and not at the first property
    // read. Its id is already upper case from ParseEntryId.
    auto file = profile.store->ReadMessage(profile.mailbox, e->folder, e->id);
    if (!file) return StoreFailure(*profile.store);
    auto* message = new Message(profile, e->folder, e->id, std::move(*file));
    if (type) *type = MAPI_MESSAGE;
    *out = message;
    return S_OK;
  }
  // Ids of kind S, A and G parse but end here, as only folders and messages can be opened.
  return MAPI_E_UNKNOWN_ENTRYID;
}

// ---- folders --------------------------------------------------------------------------

Folder::Folder(Profile profile, std::string folder) : PropObject<IMAPIFolder>(std::move(profile)), folder_(std::move(folder)) {
  // The root has no stored properties. When the read gives nothing, file_ stays empty and the
  // defaults below fill it.
  if (!folder_.empty())
    if (auto props = profile_.store->FolderProps(profile_.mailbox, folder_)) file_ = std::move(*props);
  // A stored display name wins over the last part of the path.
  if (!file_.Find(PR_DISPLAY_NAME))
    file_.props.push_back(TextProp(PR_DISPLAY_NAME, folder_.empty() ? "Top of Information Store" : LastPart(folder_)));
  // The entry id follows from the mailbox and path, so a stored one is replaced; Save takes it out
  // again before writing.
  file_.Remove(PR_ENTRYID);
  file_.props.push_back(BinProp(PR_ENTRYID, FolderEntryId(profile_, folder_)));
}

// Property changes on the root are accepted but written nowhere, so they last only as long as this
// object.
HRESULT Folder::Save() {
  if (folder_.empty()) return S_OK;
  // The entry id is removed from a copy, so that file_ can still answer for PR_ENTRYID afterwards.
  ms::MessageFile stored = file_;
  stored.Remove(PR_ENTRYID);
  return profile_.store->WriteFolderProps(profile_.mailbox, folder_, stored) ? S_OK : StoreFailure(*profile_.store);
}

// Reads each message of the folder in full to build its row, so the cost grows with the folder.
// The table is a snapshot: later changes in the store do not reach it. The root yields an empty
// table.
HRESULT Folder::GetContentsTable(ULONG, IMAPITable** table) {
  if (HRESULT hr = Hooked("IMAPIFolder::GetContentsTable"); hr != S_OK) return hr;
  if (!table) return MAPI_E_INVALID_PARAMETER;
  std::vector<std::vector<ms::Property>> rows;
  if (!folder_.empty()) {
    auto ids = profile_.store->MessageIds(profile_.mailbox, folder_);
    if (!ids) return StoreFailure(*profile_.store);
    for (const auto& id : *ids) {
      auto file = profile_.store->ReadMessage(profile_.mailbox, folder_, id);
      if (!file) {
        // A message can vanish between the listing and this read; it is then left out, while any
        // other store error fails the whole table.
        if (profile_.store->LastError() == ms::StoreError::kNotFound) continue;
        return StoreFailure(*profile_.store);
      }
      std::vector<ms::Property> row = {BinProp(PR_ENTRYID, MessageEntryId(profile_, folder_, id))};
      // A property the message lacks is left out of its row, so rows can differ in length.
      for (ULONG tag : {PR_SUBJECT, PR_MESSAGE_CLASS, PR_MESSAGE_FLAGS, PR_SENDER_NAME})
        if (const ms::Property* p = file->Find(tag)) row.push_back(*p);
      rows.push_back(std::move(row));
    }
  }
  *table = new Table(std::move(rows));
  return S_OK;
}

HRESULT Folder::GetHierarchyTable(ULONG, IMAPITable** table) {
  if (HRESULT hr = Hooked("IMAPIFolder::GetHierarchyTable"); hr != S_OK) return hr;
  if (!table) return MAPI_E_INVALID_PARAMETER;
  auto subs = profile_.store->SubFolders(profile_.mailbox, folder_);
  if (!subs) return StoreFailure(*profile_.store);
  std::vector<std::vector<ms::Property>> rows;
  for (const auto& name : *subs) {
    // Subfolder names are relative to this folder: "2024" under "projects" becomes
    // "projects/2024", and under the root it stays "2024".
    const std::string path = folder_.empty() ? name : folder_ + "/" + name;
    rows.push_back({BinProp(PR_ENTRYID, FolderEntryId(profile_, path)), TextProp(PR_DISPLAY_NAME, name)});
  }
  *table = new Table(std::move(rows));
  return S_OK;
}

// The message starts with an empty id and no properties, and nothing reaches the store until it is
// saved.
HRESULT Folder::CreateMessage(const IID*, ULONG, IMessage** out) {
  if (HRESULT hr = Hooked("IMAPIFolder::CreateMessage"); hr != S_OK) return hr;
  if (!out) return MAPI_E_INVALID_PARAMETER;
  if (folder_.empty()) return MAPI_E_NO_ACCESS;
  *out = new Message(profile_, folder_, "", ms::MessageFile{});
  return S_OK;
}

// Entries are handled one by one and the first failure ends the call; messages removed before it
// stay removed.
HRESULT Folder::DeleteMessages(const ENTRYLIST* list, uintptr_t, void*, ULONG) {
  if (HRESULT hr = Hooked("IMAPIFolder::DeleteMessages"); hr != S_OK) return hr;
  if (!list) return MAPI_E_INVALID_PARAMETER;
  for (ULONG i = 0; i < list->cValues; ++i) {
    auto e = ParseEntryId(list->lpbin[i].cb, list->lpbin[i].lpb);
    // The id must name a message of this very folder, not just of this mailbox.
    if (!e || e->kind != 'M' || e->mailbox != profile_.mailbox || e->folder != folder_) return MAPI_E_UNKNOWN_ENTRYID;
    if (!profile_.store->RemoveMessage(profile_.mailbox, folder_, e->id)) return StoreFailure(*profile_.store);
  }
  return S_OK;
}

HRESULT Folder::DeleteFolder(ULONG size, const void* entryId, uintptr_t, void*, ULONG) {
  if (HRESULT hr = Hooked("IMAPIFolder::DeleteFolder"); hr != S_OK) return hr;
  auto e = ParseEntryId(size, entryId);
  // The empty path is refused, so the mailbox root cannot be deleted this way.
  if (!e || e->kind != 'F' || e->mailbox != profile_.mailbox || e->folder.empty()) return MAPI_E_UNKNOWN_ENTRYID;
  return profile_.store->RemoveFolder(profile_.mailbox, e->folder) ? S_OK : StoreFailure(*profile_.store);
}

HRESULT Folder::OpenEntry(ULONG size, const void* entryId, const IID*, ULONG, ULONG* type, IUnknown** out) {
  if (HRESULT hr = Hooked("IMAPIFolder::OpenEntry"); hr != S_OK) return hr;
  return OpenStoreEntry(profile_, size, entryId, type, out);
}

// ---- messages -------------------------------------------------------------------------

Message::Message(Profile profile, std::string folder, std::string id, ms::MessageFile file)
    : PropObject<IMessage>(std::move(profile)), folder_(std::move(folder)), id_(std::move(id)) {
  file_ = std::move(file);
  // Attachments move into attachments_ with their bytes still on disk, for LoadBytes to fetch when
  // needed. The list in file_ is then cleared so that they are kept in one place only.
  for (const auto& row : file_.attachments) attachments_.push_back({row, std::string(), false});
  file_.attachments.clear();
  // An unsaved message has no entry id; the first Save gives it one.
  if (!id_.empty()) {
    file_.Remove(PR_ENTRYID);
    file_.props.push_back(BinProp(PR_ENTRYID, MessageEntryId(profile_, folder_, id_)));
  }
}

// Fetches an attachment's bytes from its stored file on first use. With no id there is no stored
// file, so the bytes in memory stand as they are.
HRESULT Message::LoadBytes(Attachment& a) {
  if (a.loaded || id_.empty()) return S_OK;
  const std::string path = profile_.store->AttachmentPath(profile_.mailbox, folder_, id_, a.row.file);
  FILE* in = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!in) return MAPI_E_NOT_FOUND;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) a.bytes.append(buffer, n);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and has
  // to be asked before fclose.
  const bool bad = std::ferror(in) != 0;
  std::fclose(in);
  if (bad) return MAPI_E_CALL_FAILED;
  a.loaded = true;
  return S_OK;
}

HRESULT Message::Save() {
  std::vector<std::pair<ms::AttachmentRow, std::string>> bytes;
  for (auto& a : attachments_) {
    // The store is given the full set of attachments, so those still on disk are loaded first;
    // otherwise they would be written empty.
    if (HRESULT hr = LoadBytes(a); hr != S_OK) return hr;
    bytes.emplace_back(a.row, a.bytes);
  }
  ms::MessageFile stored = file_;
  stored.Remove(PR_ENTRYID);
  // The store gets id_ by pointer, so a first save can fill it in; the entry id below is rebuilt
  // from it.
  if (!profile_.store->SaveMessage(profile_.mailbox, folder_, &id_, stored, bytes)) return StoreFailure(*profile_.store);
  // With id_ now set, an attachment not marked loaded would make LoadBytes append the file to
  // bytes already in memory.
  for (auto& a : attachments_) a.loaded = true;
  file_.Remove(PR_ENTRYID);
  file_.props.push_back(BinProp(PR_ENTRYID, MessageEntryId(profile_, folder_, id_)));
  return S_OK;
}

// Rows come from attachments_, so they include attachments saved to this message but not yet
// written to the store. Numbers are held as decimal text.
HRESULT Message::GetAttachmentTable(ULONG, IMAPITable** table) {
  if (HRESULT hr = Hooked("IMessage::GetAttachmentTable"); hr != S_OK) return hr;
  if (!table) return MAPI_E_INVALID_PARAMETER;
  std::vector<std::vector<ms::Property>> rows;
  for (const auto& a : attachments_)
    rows.push_back({{PR_ATTACH_NUM, {std::to_string(a.row.number)}}, {PR_ATTACH_METHOD, {std::to_string(a.row.method)}},
                    TextProp(PR_ATTACH_FILENAME, a.row.name)});
  *table = new Table(std::move(rows));
  return S_OK;
}

// The pointer goes into attachments_ and holds only until that vector next changes.
Message::Attachment* Message::FindAttachment(ULONG number) {
  for (auto& a : attachments_)
    if (a.row.number == number) return &a;
  return nullptr;
}

HRESULT Message::OpenAttach(ULONG number, const IID*, ULONG, IAttach** out) {
  if (HRESULT hr = Hooked("IMessage::OpenAttach"); hr != S_OK) return hr;
  if (!out) return MAPI_E_INVALID_PARAMETER;
  Attachment* a = FindAttachment(number);
  if (!a) return MAPI_E_NOT_FOUND;
  // Must come before the Attach is made, which copies the bytes into its stream when constructed.
  if (HRESULT hr = LoadBytes(*a); hr != S_OK) return hr;
  *out = new Attach(this, *a);
  return S_OK;
}

HRESULT Message::CreateAttach(const IID*, ULONG, ULONG* number, IAttach** out) {
  if (HRESULT hr = Hooked("IMessage::CreateAttach"); hr != S_OK) return hr;
  if (!out) return MAPI_E_INVALID_PARAMETER;
  ULONG next = 0;
  // Takes one more than the highest number in use: 0 and 2 give 3, and a message without
  // attachments starts at 0.
  for (const auto& a : attachments_) next = std::max(next, a.row.number + 1);
  Attachment a;
  a.row.number = next;
  // There is no stored file under this number yet, so LoadBytes must not look for one.
  a.loaded = true;
  if (number) *number = next;
  *out = new Attach(this, a);
  return S_OK;
}

// Takes the attachment out of memory only; the store sees the change at the next Save of the
// message.
HRESULT Message::DeleteAttach(ULONG number, uintptr_t, void*, ULONG) {
  if (HRESULT hr = Hooked("IMessage::DeleteAttach"); hr != S_OK) return hr;
  const auto before = attachments_.size();
  std::erase_if(attachments_, [&](const Attachment& a) { return a.row.number == number; });
  return attachments_.size() < before ? S_OK : MAPI_E_NOT_FOUND;
}

// Called by Attach::Save. The number decides between replacing and adding, so saving the same
// attachment twice leaves one entry.
void Message::PutAttachment(const Attachment& a) {
  if (Attachment* old = FindAttachment(a.row.number)) {
    *old = a;
    return;
  }
  attachments_.push_back(a);
}

HRESULT Message::GetRecipientTable(ULONG, IMAPITable** table) {
  if (HRESULT hr = Hooked("IMessage::GetRecipientTable"); hr != S_OK) return hr;
  if (!table) return MAPI_E_INVALID_PARAMETER;
  std::vector<std::vector<ms::Property>> rows;
  for (const auto& r : file_.recipients)
    rows.push_back({{PR_RECIPIENT_TYPE, {std::to_string(r.type)}}, TextProp(PR_DISPLAY_NAME, r.name),
                    TextProp(PR_EMAIL_ADDRESS, r.address)});
  *table = new Table(std::move(rows));
  return S_OK;
}

// Only adding is supported, and it appends without looking for duplicates. Entries are taken in
// order and the first bad one ends the call, with those before it already added.
HRESULT Message::ModifyRecipients(ULONG flags, const ADRLIST* list) {
  if (HRESULT hr = Hooked("IMessage::ModifyRecipients"); hr != S_OK) return hr;
  if (!list || !(flags & MODRECIP_ADD)) return MAPI_E_INVALID_PARAMETER;
  for (ULONG i = 0; i < list->cEntries; ++i) {
    const ADRENTRY& e = list->aEntries[i];
    ms::Recipient r;
    for (ULONG v = 0; v < e.cValues; ++v) {
      const SPropValue& p = e.rgPropVals[v];
      if (p.ulPropTag == PR_RECIPIENT_TYPE) r.type = p.Value.l;
      if (p.ulPropTag == PR_DISPLAY_NAME && p.Value.lpszA) r.name = p.Value.lpszA;
      if (p.ulPropTag == PR_EMAIL_ADDRESS && p.Value.lpszA) r.address = p.Value.lpszA;
    }
    // The range is MAPI_TO to MAPI_BCC, and a recipient needs a name.
    if (r.type < 1 || r.type > 3 || r.name.empty()) return MAPI_E_INVALID_PARAMETER;
    // A recipient given by name alone uses the name as address, which lets SubmitMessage match it
    // against the mailbox names.
    if (r.address.empty()) r.address = r.name;
    file_.recipients.push_back(std::move(r));
  }
  return S_OK;
}

// Saves the message, copies it to the local inboxes, stores one copy for the other recipients,
// files one in sent items, and removes the original last. A failure on the way returns at once and
// leaves the original in its folder, along with copies already made.
HRESULT Message::SubmitMessage(ULONG) {
  if (HRESULT hr = Hooked("IMessage::SubmitMessage"); hr != S_OK) return hr;
  if (file_.recipients.empty()) return MAPI_E_NO_RECIPIENTS;
  // Saving first loads the attachment bytes copied below and sets the id that the final removal
  // needs.
  if (HRESULT hr = Save(); hr != S_OK) return hr;
  auto boxes = profile_.store->Mailboxes();
  if (!boxes) return StoreFailure(*profile_.store);
  std::vector<std::string> locals;
  bool remote = false;
  for (const auto& r : file_.recipients) {
    if (std::find(boxes->begin(), boxes->end(), r.address) != boxes->end()) {
      if (std::find(locals.begin(), locals.end(), r.address) == locals.end()) locals.push_back(r.address);
    } else {
      remote = true;
    }
  }
  // The copies carry this mailbox as sender, whatever the caller had set, and no entry id, since
  // that names the original.
  ms::MessageFile sent = file_;
  sent.Remove(PR_ENTRYID);
  sent.Set(PR_SENDER_NAME, profile_.mailbox);
  sent.Set(PR_SENDER_EMAIL_ADDRESS, profile_.mailbox);
  std::vector<std::pair<ms::AttachmentRow, std::string>> bytes;
  for (auto& a : attachments_) bytes.emplace_back(a.row, a.bytes);
  for (const auto& box : locals) {
    // A fresh empty id for each mailbox makes every copy a new message there.
    std::string id;
    if (!profile_.store->SaveMessage(box, "inbox", &id, sent, bytes)) return StoreFailure(*profile_.store);
  }
  // However many recipients are not local, they share one copy, saved under empty mailbox and
  // folder names.
  if (remote) {
    std::string id;
    if (!profile_.store->SaveMessage("", "", &id, sent, bytes)) return StoreFailure(*profile_.store);
  }
  const ms::Property* drop = file_.Find(PR_DELETE_AFTER_SUBMIT);
  // Only the text "1" suppresses the sent copy; a property that is absent or has no value keeps
  // it.
  if (!drop || drop->values.empty() || drop->values[0] != "1") {
    std::string id;
    if (!profile_.store->SaveMessage(profile_.mailbox, "sent items", &id, sent, bytes))
      return StoreFailure(*profile_.store);
  }
  if (!profile_.store->RemoveMessage(profile_.mailbox, folder_, id_)) return StoreFailure(*profile_.store);
  return S_OK;
}

HRESULT Message::SetReadFlag(ULONG flags) {
  if (HRESULT hr = Hooked("IMessage::SetReadFlag"); hr != S_OK) return hr;
  const ms::Property* p = file_.Find(PR_MESSAGE_FLAGS);
  // A missing or non-numeric value counts as 0.
  long value = p && !p->values.empty() ? std::strtol(p->values[0].c_str(), nullptr, 10) : 0;
  // Only the lowest bit changes: 4 becomes 5 when marked read, and 5 goes back to 4 with
  // CLEAR_READ_FLAG.
  value = (flags & CLEAR_READ_FLAG) ? (value & ~1L) : (value | 1L);
  file_.Set(PR_MESSAGE_FLAGS, std::to_string(value));
  // An unsaved message keeps the flag in file_ until its first Save.
  if (id_.empty()) return S_OK;
  // Only the flags go into the stored message, so other unsaved edits in file_ stay unsaved.
  const bool ok = profile_.store->UpdateMessage(profile_.mailbox, folder_, id_, [&](ms::MessageFile& stored) {
    stored.Set(PR_MESSAGE_FLAGS, std::to_string(value));
  });
  return ok ? S_OK : StoreFailure(*profile_.store);
}

// ---- attachments ----------------------------------------------------------------------

Attach::Attach(Message* message, const Message::Attachment& a) : PropObject<IAttach>(message->Owner()), message_(message) {
  // The reference keeps the message alive while the attachment is open, as Save and the destructor
  // both use it.
  message_->AddRef();
  number_ = a.row.number;
  file_.props = {{PR_ATTACH_NUM, {std::to_string(a.row.number)}}, {PR_ATTACH_METHOD, {std::to_string(a.row.method)}}};
  // An unnamed attachment gets neither property, so a reader finds them absent rather than empty.
  if (!a.row.name.empty()) {
    file_.props.push_back(TextProp(PR_ATTACH_FILENAME, a.row.name));
    file_.props.push_back(TextProp(PR_DISPLAY_NAME, a.row.name));
  }
  // The stream starts with a copy of the bytes; writes to it reach the message only through Save.
  streams_.emplace_back(PR_ATTACH_DATA_BIN, a.bytes);
}

// Balances the AddRef in the constructor; this can be the last reference to the message.
Attach::~Attach() { message_->Release(); }

// Builds a new attachment from the method, file name and data stream, and hands it to the message
// in memory. The message itself must be saved afterwards for it to reach the store. Other
// properties are not carried over.
HRESULT Attach::Save() {
  Message::Attachment a;
  a.row.number = number_;
  a.loaded = true;
  for (const auto& p : file_.props) {
    if (p.values.empty()) continue;
    if (p.tag == PR_ATTACH_METHOD) a.row.method = std::atoi(p.values[0].c_str());
    if (p.tag == PR_ATTACH_FILENAME) a.row.name = p.values[0];
  }
  if (std::string* bytes = StreamTarget(PR_ATTACH_DATA_BIN, false)) a.bytes = *bytes;
  message_->PutAttachment(a);
  return S_OK;
}

}  // namespace port::mapi
