// The VIM functions over the directory message store (port/mailstore): sessions on one
// mailbox of a store, its inbox as the message container, messages with their text and
// attachment items, outgoing messages delivered through the store, and the store's address
// book as the one address book "Address Book". Each function answers a VIM status.
//
//   status  meaning                                 status  meaning
//   0       success (only the low 16 bits count)    15      a message cannot be read
//   1       a general failure                       19      no address-book entry matches
//   4       the store path cannot be used           23      no such mailbox
//   5       a handle that is not open               256     the message is gone
//   8       the container cannot be opened          11      the password does not match
//   14      the message cannot be sent              30      a bad parameter
//
// Message references are the store's message ids: the high and low 32 bits of the 16 hex
// digits. Handles are numbers of this process, valid until closed; the functions may be
// called from any thread (one lock keeps their tables), and with call recording on each
// call notes the thread it ran on. A test hook makes the next call of a named function
// fail with a given status.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace port::vim {

using Status = uint32_t;
using Handle = uint32_t;

inline constexpr Status kSuccess = 0, kFailure = 1, kBadPath = 4, kBadHandle = 5, kNoContainer = 8,
                        kBadPassword = 11, kNotSent = 14, kNotRead = 15, kNoMatch = 19, kNoUser = 23,
                        kBadParameter = 30, kGone = 256;

// Attributes and selectors the store knows.
inline constexpr uint32_t kAttrBookName = 22, kAttrSender = 35, kAttrName = 53, kAttrReference = 76,
                          kAttrSubject = 91, kAttrUnread = 103;
inline constexpr uint32_t kSelectPriority = 71, kSelectReceipt = 79, kSelectKeepCopy = 81, kSelectSubject = 91;
inline constexpr uint32_t kClassTo = 97, kClassCc = 10, kClassBcc = 9, kItemText = 62, kItemAttachment = 6;

struct MsgRef {
  uint32_t high = 0;
  uint32_t low = 0;
};

// One attribute asked for: VIM fills buffer (size bytes; texts end with a zero byte).
struct Attribute {
  uint32_t attribute = 0;
  uint32_t size = 0;
  void* buffer = nullptr;
};

struct RecipientRecord {
  uint32_t kind = 0;       // 101
  uint32_t entryType = 0;  // 55
  char name[256] = {};
  char addressType[64] = {};
  char address[256] = {};
};

struct ItemInfo {
  uint32_t itemClass = 0;
  MsgRef item;
  uint32_t size = 0;
  char name[256] = {};
  char type[32] = {};
};

// Contents of an item to set: bytes, or (fromFile) the path of a file VIM reads.
struct ItemData {
  uint32_t fromFile = 0;
  uint32_t size = 0;
  const void* data = nullptr;
};

Status VIMInitialize();
Status VIMTerminate();
Status VIMGetDefaultSessionInfo(char* path, uint32_t pathSize, char* user, uint32_t userSize);
Status VIMOpenSession(const char* path, const char* user, const char* password, uint32_t version, uint32_t charset,
                      Handle* session);
Status VIMCloseSession(Handle session);
// name null: the inbox.
Status VIMOpenMessageContainer(Handle session, const char* name, Handle* container);
Status VIMCloseMessageContainer(Handle container);
// From after position (0, 0: the start), direction 1 forwards; up to *count messages, each
// filling the attrCount attributes of its own group of attrs (attrs holds attrCount entries
// per message); *count becomes how many came, *more whether more follow. The filter values
// (58, 0, null) are taken as given.
Status VIMEnumerateMessages(Handle container, MsgRef* position, int32_t direction, uint32_t attrCount,
                            const Attribute* attrs, uint32_t* count, uint32_t filterType, uint32_t filterSize,
                            const void* filter, int* more);
Status VIMOpenMessage(Handle container, const MsgRef* message, uint32_t flags, Handle* handle);
Status VIMCloseMessage(Handle message);
// The recipients of one class, one at a time from *position.
Status VIMEnumerateMessageRecipients(Handle message, uint32_t* position, uint32_t recipientClass, uint32_t attrCount,
                                     const Attribute* attrs, uint32_t* count, uint32_t flags, int* more);
// The items of one class, one at a time from *position.
Status VIMEnumerateMessageItems(Handle message, uint32_t* position, uint32_t itemClass, uint32_t* count, ItemInfo* items,
                                uint32_t flags, uint32_t reserved, int* more);
// toFile 0: into target (*size bytes room; *size becomes the item's size); 1: written to
// the file whose path target is.
Status VIMGetMessageItem(Handle message, const MsgRef* item, uint32_t toFile, void* target, uint32_t* size);
Status VIMMarkMessageAsRead(Handle container, const MsgRef* message);
Status VIMRemoveMessage(Handle container, const MsgRef* message);
Status VIMCreateMessage(Handle session, const char* type, Handle* message);
Status VIMSetMessageHeader(Handle message, uint32_t selector, uint32_t size, const void* value);
Status VIMSetMessageRecipient(Handle message, uint32_t recipientClass, const RecipientRecord* recipient);
Status VIMSetMessageItem(Handle message, uint32_t itemClass, const char* type, const char* name, uint32_t flags,
                         const ItemData* data);
// Delivers the message and closes it.
Status VIMSendMessage(Handle message, const void* reserved, uint32_t flags);
Status VIMEnumerateAddressBooks(Handle session, uint32_t* position, uint32_t attrCount, const Attribute* attrs,
                                uint32_t* count, uint32_t flags, int* more);
Status VIMOpenAddressBook(Handle session, const char* name, Handle* book);
Status VIMCloseAddressBook(Handle book);
// Entries in name order, one at a time from *position (attribute 53: the name).
Status VIMEnumerateAddressBookEntries(Handle book, uint32_t* position, uint32_t attrCount, const Attribute* attrs,
                                      uint32_t* count, uint32_t filterType, uint32_t filterSize, const void* filter,
                                      uint32_t entryType, uint32_t flags, int* more);
// Sets *position at the first entry whose attribute begins with value; 19 when none does.
Status VIMMatchAddressBook(Handle book, uint32_t attribute, uint32_t valueSize, const void* value, uint32_t entryType,
                           uint32_t flags, uint32_t* position, int* found);
// The text and the extended text of a status; 1 for a status it has no text for.
Status VIMStatusText(Handle session, Status status, char* text, uint32_t textSize, char* extended,
                     uint32_t extendedSize);

// Test hooks.
void FailNext(std::string_view function, Status status);
void RecordCalls(bool on);
struct CallRecord {
  std::string function;
  std::thread::id thread;
};
std::vector<CallRecord> RecordedCalls();

}  // namespace port::vim
