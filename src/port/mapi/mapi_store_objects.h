// The stand-in's store objects: the message store, folders, messages and attachments over
// the directory message store (mapi.h has the entry ids).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "port/mapi/mapi_objects.h"

namespace port::mapi {

// The parts of a parsed entry id. Kind F also fills folder, which is empty for the mailbox root,
// and kind M fills folder and id as well; the other kinds set only mailbox.
struct EntryId {
  char kind = 0;  // S store, F folder, M message, A address entry, G global address list
  std::string mailbox;  // for A: the address-book entry id's bytes
  std::string folder;
  std::string id;
};

// Returns nothing for null, too short, too long or malformed input.
std::optional<EntryId> ParseEntryId(ULONG size, const void* bytes);
// The form entry ids compare in (hex digits upper case).
std::string NormalEntryId(ULONG size, const void* bytes);
std::string FolderEntryId(const Profile& p, const std::string& folder);
std::string MessageEntryId(const Profile& p, const std::string& folder, const std::string& id);
// On success the caller owns the buffer and frees it with MAPIFreeBuffer.
HRESULT CopyEntryId(const std::string& id, ULONG* size, void** entryId);
HRESULT OpenStoreEntry(const Profile& profile, ULONG size, const void* entryId, ULONG* type, IUnknown** out);

class MsgStore : public PropObject<IMsgStore> {
 public:
  explicit MsgStore(Profile profile);
  HRESULT GetReceiveFolder(const char* messageClass, ULONG flags, ULONG* size, void** entryId,
                           char** explicitClass) override;
  HRESULT OpenEntry(ULONG size, const void* entryId, const IID* iid, ULONG flags, ULONG* type,
                    IUnknown** out) override;
  HRESULT StoreLogoff(ULONG* flags) override;

 protected:
  const char* Kind() const override { return "IMsgStore"; }
};

// One folder of a mailbox. Its properties are loaded at construction, while tables are read from
// the store on each request.
class Folder : public PropObject<IMAPIFolder> {
 public:
  Folder(Profile profile, std::string folder);
  HRESULT GetContentsTable(ULONG flags, IMAPITable** table) override;
  HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) override;
  HRESULT CreateMessage(const IID* iid, ULONG flags, IMessage** out) override;
  HRESULT DeleteMessages(const ENTRYLIST* list, uintptr_t window, void* progress, ULONG flags) override;
  HRESULT DeleteFolder(ULONG size, const void* entryId, uintptr_t window, void* progress, ULONG flags) override;
  HRESULT OpenEntry(ULONG size, const void* entryId, const IID* iid, ULONG flags, ULONG* type,
                    IUnknown** out) override;

 protected:
  HRESULT Save() override;
  const char* Kind() const override { return "IMAPIFolder"; }

 private:
  // Path below the mailbox with slashes between the parts; empty for the root, which holds
  // subfolders but no messages.
  std::string folder_;
};

// A message held in memory. Changes to properties, recipients and attachments stay here until Save
// writes them together; SetReadFlag alone updates a stored message directly.
class Message : public PropObject<IMessage> {
 public:
  struct Attachment {
    ms::AttachmentRow row;
    std::string bytes;
    // False while the bytes are still only in the stored file; LoadBytes sets it once they are
    // read.
    bool loaded = false;
  };
  // id "" for a message not yet saved in folder.
  Message(Profile profile, std::string folder, std::string id, ms::MessageFile file);
  HRESULT GetAttachmentTable(ULONG flags, IMAPITable** table) override;
  HRESULT OpenAttach(ULONG number, const IID* iid, ULONG flags, IAttach** out) override;
  HRESULT CreateAttach(const IID* iid, ULONG flags, ULONG* number, IAttach** out) override;
  HRESULT DeleteAttach(ULONG number, uintptr_t window, void* progress, ULONG flags) override;
  HRESULT GetRecipientTable(ULONG flags, IMAPITable** table) override;
  HRESULT ModifyRecipients(ULONG flags, const ADRLIST* list) override;
  HRESULT SubmitMessage(ULONG flags) override;
  HRESULT SetReadFlag(ULONG flags) override;

  // An attachment's saved state.
  void PutAttachment(const Attachment& a);

 protected:
  HRESULT Save() override;
  const char* Kind() const override { return "IMessage"; }

 private:
  Attachment* FindAttachment(ULONG number);
  HRESULT LoadBytes(Attachment& a);

  // id_ is empty until the first Save.
  std::string folder_, id_;
  // The working list of attachments; file_.attachments is kept empty in its favour.
  std::vector<Attachment> attachments_;
};

// An open attachment, working on its own copy. Two levels of saving apply: its Save updates the
// message, and the message's Save updates the store.
class Attach : public PropObject<IAttach> {
 public:
  Attach(Message* message, const Message::Attachment& a);
  ~Attach() override;

 protected:
  HRESULT Save() override;
  const char* Kind() const override { return "IAttach"; }

 private:
  // A counted reference, taken in the constructor and released in the destructor.
  Message* message_;
  // Fixed at construction, so Save replaces the same attachment even if the PR_ATTACH_NUM property
  // has been changed.
  ULONG number_ = 0;
};

}  // namespace port::mapi
