// The MAPI stand-in over the directory message store (port/mailstore): the interfaces the
// MAPI transport calls, as abstract classes reference counted with AddRef and Release, and
// the functions that start MAPI and log on.
//
// A profile is the registry key
//   HKEY_CURRENT_USER\Software\Microsoft\Windows Messaging Subsystem\Profiles\<profile>
// with the text values StoreRoot (the store's root directory) and Mailbox (the mailbox
// logged on to); the value DefaultProfile of the Profiles key names the profile a logon
// without a name uses. The password is checked against the store's passwd hash. There are
// no dialogs: MAPI_LOGON_UI, MAPI_DIALOG and the address dialog answer as a user who
// cancels (MAPI_E_USER_CANCEL).
//
// Entry ids (opaque to callers; CompareEntryIDs compares them, hex digits in either case):
//   "S:" mailbox                          the message store
//   "F:" mailbox "|" folder               a folder ("" the IPM subtree)
//   "M:" mailbox "|" folder "|" id        a message
//   "A:" entry id of the address book     an address-book entry; "A:" alone the root,
//                                         "G:" the global address list
// GetProps leaves texts and binaries over 4096 bytes (of stored text) to OpenProperty, as a
// server does (PT_ERROR with MAPI_E_NOT_ENOUGH_MEMORY). A message's properties are its
// ".msg" property lines; its recipients the recipient rows
// (PR_RECIPIENT_TYPE, PR_DISPLAY_NAME, PR_EMAIL_ADDRESS); its attachments the attachment
// rows with their bytes. SubmitMessage delivers a copy to the inbox of every recipient
// whose address is a mailbox of the store, puts one into outgoing/ for the others, keeps
// one in "sent items" unless PR_DELETE_AFTER_SUBMIT is set, and removes the outbox copy.
//
// A test hook makes the next call of a named method ("IMAPITable::QueryRows",
// "MAPILogonEx" ...) answer a given HRESULT.
#pragma once

#include <string>
#include <string_view>

#include "port/mapi/mapi_types.h"

namespace port::mapi {

class IUnknown {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, ULONG size, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG size, ULONG* written) = 0;
  virtual HRESULT Stat(STATSTG* stat, ULONG flags) = 0;
};

class IMAPITable : public IUnknown {
 public:
  virtual HRESULT SetColumns(const SPropTagArray* columns, ULONG flags) = 0;
  virtual HRESULT GetRowCount(ULONG flags, ULONG* count) = 0;
  virtual HRESULT SeekRow(int32_t bookmark, int32_t rows, int32_t* sought) = 0;
  virtual HRESULT QueryRows(int32_t count, ULONG flags, SRowSet** rows) = 0;
  virtual HRESULT Restrict(const SRestriction* restriction, ULONG flags) = 0;
  virtual HRESULT WaitForCompletion(ULONG flags, ULONG timeout, ULONG* status) = 0;
};

class IMAPIProp : public IUnknown {
 public:
  // tags null: every property. Values in one buffer (MAPIFreeBuffer).
  virtual HRESULT GetProps(const SPropTagArray* tags, ULONG flags, ULONG* count, SPropValue** values) = 0;
  virtual HRESULT SetProps(ULONG count, const SPropValue* values, void* problems) = 0;
  virtual HRESULT DeleteProps(const SPropTagArray* tags, void* problems) = 0;
  virtual HRESULT SaveChanges(ULONG flags) = 0;
  virtual HRESULT GetIDsFromNames(ULONG count, const MAPINAMEID* const* names, ULONG flags,
                                  SPropTagArray** tags) = 0;
  virtual HRESULT OpenProperty(ULONG tag, const IID* iid, ULONG options, ULONG flags, IUnknown** out) = 0;
  // Every property (nothing excluded) to dest.
  virtual HRESULT CopyTo(const IID* iid, IMAPIProp* dest, ULONG flags) = 0;
};

class IMAPIContainer : public IMAPIProp {
 public:
  virtual HRESULT GetContentsTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT GetHierarchyTable(ULONG flags, IMAPITable** table) = 0;
};

class IAttach : public IMAPIProp {};

class IMessage : public IMAPIProp {
 public:
  virtual HRESULT GetAttachmentTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenAttach(ULONG number, const IID* iid, ULONG flags, IAttach** out) = 0;
  virtual HRESULT CreateAttach(const IID* iid, ULONG flags, ULONG* number, IAttach** out) = 0;
  virtual HRESULT DeleteAttach(ULONG number, uintptr_t window, void* progress, ULONG flags) = 0;
  virtual HRESULT GetRecipientTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT ModifyRecipients(ULONG flags, const ADRLIST* list) = 0;
  virtual HRESULT SubmitMessage(ULONG flags) = 0;
  virtual HRESULT SetReadFlag(ULONG flags) = 0;
};

class IMAPIFolder : public IMAPIContainer {
 public:
  virtual HRESULT CreateMessage(const IID* iid, ULONG flags, IMessage** out) = 0;
  virtual HRESULT DeleteMessages(const ENTRYLIST* list, uintptr_t window, void* progress, ULONG flags) = 0;
  virtual HRESULT DeleteFolder(ULONG size, const void* entryId, uintptr_t window, void* progress, ULONG flags) = 0;
  virtual HRESULT OpenEntry(ULONG size, const void* entryId, const IID* iid, ULONG flags, ULONG* type,
                            IUnknown** out) = 0;
};

class IMsgStore : public IMAPIProp {
 public:
  virtual HRESULT GetReceiveFolder(const char* messageClass, ULONG flags, ULONG* size, void** entryId,
                                   char** explicitClass) = 0;
  virtual HRESULT OpenEntry(ULONG size, const void* entryId, const IID* iid, ULONG flags, ULONG* type,
                            IUnknown** out) = 0;
  virtual HRESULT StoreLogoff(ULONG* flags) = 0;
};

class IABContainer : public IMAPIContainer {
 public:
  virtual HRESULT ResolveNames(const SPropTagArray* columns, ULONG flags, ADRLIST* list, FlagList* flagList) = 0;
};

class IAddrBook : public IMAPIProp {
 public:
  virtual HRESULT OpenEntry(ULONG size, const void* entryId, const IID* iid, ULONG flags, ULONG* type,
                            IUnknown** out) = 0;
  virtual HRESULT ResolveName(uintptr_t window, ULONG flags, const char* title, ADRLIST* list) = 0;
  virtual HRESULT PrepareRecips(ULONG flags, const SPropTagArray* columns, ADRLIST* list) = 0;
  virtual HRESULT GetSearchPath(ULONG flags, SRowSet** path) = 0;
  virtual HRESULT Address(uintptr_t* window, ADRPARM* parameters, ADRLIST** list) = 0;
};

class IMAPIFormInfo : public IMAPIProp {};

class IMAPIFormMgr : public IUnknown {
 public:
  virtual HRESULT ResolveMessageClass(const char* messageClass, ULONG flags, IMAPIFolder* folder,
                                      IMAPIFormInfo** info) = 0;
  virtual HRESULT PrepareForm(uintptr_t window, ULONG flags, IMAPIFormInfo* info) = 0;
};

class IMAPIMessageSite : public IUnknown {
 public:
  virtual HRESULT GetFolder(IMAPIFolder** folder) = 0;
  virtual HRESULT SaveMessage() = 0;
};

class IMAPISession : public IUnknown {
 public:
  virtual HRESULT GetMsgStoresTable(ULONG flags, IMAPITable** table) = 0;
  virtual HRESULT OpenMsgStore(uintptr_t window, ULONG size, const void* entryId, const IID* iid, ULONG flags,
                               IMsgStore** store) = 0;
  virtual HRESULT OpenAddressBook(uintptr_t window, const IID* iid, ULONG flags, IAddrBook** book) = 0;
  virtual HRESULT QueryIdentity(ULONG* size, void** entryId) = 0;
  virtual HRESULT OpenEntry(ULONG size, const void* entryId, const IID* iid, ULONG flags, ULONG* type,
                            IUnknown** out) = 0;
  virtual HRESULT CompareEntryIDs(ULONG size1, const void* id1, ULONG size2, const void* id2, ULONG flags,
                                  ULONG* equal) = 0;
  virtual HRESULT Logoff(uintptr_t window, ULONG flags, ULONG reserved) = 0;
};

HRESULT MAPIInitialize(const MAPIINIT_0* init);
void MAPIUninitialize();
HRESULT MAPILogonEx(uintptr_t window, const char* profile, const char* password, ULONG flags,
                    IMAPISession** session);
HRESULT MAPIOpenFormMgr(IMAPISession* session, IMAPIFormMgr** manager);
// A new in-memory property object (IPropData).
HRESULT CreateIProp(const IID* iid, IMAPIProp** out);
HRESULT HrQueryAllRows(IMAPITable* table, const SPropTagArray* columns, const SRestriction* restriction,
                       const void* sortOrder, int32_t maxRows, SRowSet** rows);

// Test hooks.
void FailNext(std::string_view method, HRESULT result);
// Consumed by the stand-in's methods: the hooked result for method, or S_OK.
HRESULT Hooked(std::string_view method);
// How many times MAPIInitialize ran without its MAPIUninitialize.
int InitializeCount();
// The flags and profile name of the last MAPILogonEx.
ULONG LastLogonFlags();
std::string LastLogonProfile();

}  // namespace port::mapi
