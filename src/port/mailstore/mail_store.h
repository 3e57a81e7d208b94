// The directory message store behind the MAPI and VIM transports and the test mail system:
// one root directory per MAPI profile or VIM path.
//
//   path                      holds
//   passwd                    "<mailbox>:<hash>" a line: the mailboxes and their crypt(3)
//                             SHA-512 password hashes ("$6$..."); never a password
//   <mailbox>/<folder>/       folders as directories ("inbox", "outbox", "sent items",
//                             sub-folders below them), each with ".props" (a message file's
//                             property lines: the folder's display name and the like)
//   <folder>/<id>.msg         one message (message_file.h); <id> is 16 hex digits, rising
//   <folder>/<id>.att/<n>     the bytes of the message's attachment file n
//   addressbook               "<entry id hex>\t<display name>\t<e-mail address>[\t<proxy>]..."
//                             a line; proxies "SMTP:<address>" (primary), "smtp:..." (others)
//   named                     "<id hex>\t<name>" a line: named property ids (0x8000 up)
//   forms                     "<message class>\t<form class id>" a line
//   outgoing/                 messages to internet addresses, as a gateway would take them
//   .lock                     the store lock
//
// A local mailbox is also an address-book entry: its name is its display name and its
// e-mail address, its entry id the bytes "L" followed by the name.
//
// Every file is written whole (AtomicFile) while the store lock (FileLock on ".lock") is
// held, so the mail reader and the messaging agent share one store. Readers take the files
// as outside input: lines, counts and sizes are bounded and a damaged file is an error with
// a reason, never a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "port/file_lock.h"
#include "port/mailstore/message_file.h"

namespace port::mailstore {

inline constexpr std::size_t kMaxListLine = 4096;
inline constexpr std::size_t kMaxListLines = 100000;
inline constexpr std::size_t kMaxFileBytes = 256u << 20;

enum class StoreError { kNone, kNotFound, kDamaged, kIo, kBusy, kBadName, kNoAccess };

struct AddressEntry {
  std::string entryId;  // bytes
  std::string displayName;
  std::string address;
  std::vector<std::string> proxies;
};

// An attachment to be stored: its row and the file its bytes come from.
struct AttachmentSource {
  AttachmentRow row;
  std::string path;
};

class MailStore {
 public:
  explicit MailStore(std::string root) : root_(std::move(root)) {}

  const std::string& Root() const { return root_; }
  StoreError LastError() const { return error_; }
  // What went wrong last, for a log (never a password).
  const std::string& Why() const { return why_; }

  // The store lock, held while a change is made (waits up to 10 s).
  std::optional<FileLock> Lock() const;

  // passwd
  std::optional<std::vector<std::string>> Mailboxes() const;
  bool HasMailbox(std::string_view mailbox) const;
  // Whether password matches the mailbox's hash (compared in constant time).
  bool CheckPassword(std::string_view mailbox, std::string_view password) const;

  // Folders: "inbox", "sent items", "inbox/sub" (parts divided by "/").
  static bool IsSafeName(std::string_view name);
  static bool IsSafeFolder(std::string_view folder);
  std::string FolderPath(std::string_view mailbox, std::string_view folder) const;
  // The sub-folders' names (sorted); nothing for a folder that does not exist.
  std::optional<std::vector<std::string>> SubFolders(std::string_view mailbox, std::string_view folder) const;
  // Makes the folder (and its parents); false when it cannot.
  bool MakeFolder(std::string_view mailbox, std::string_view folder);
  bool RemoveFolder(std::string_view mailbox, std::string_view folder);
  std::optional<MessageFile> FolderProps(std::string_view mailbox, std::string_view folder) const;
  bool WriteFolderProps(std::string_view mailbox, std::string_view folder, const MessageFile& props);

  // Messages (folder "" with mailbox "" is outgoing/).
  std::optional<std::vector<std::string>> MessageIds(std::string_view mailbox, std::string_view folder) const;
  std::optional<MessageFile> ReadMessage(std::string_view mailbox, std::string_view folder, std::string_view id) const;
  // A new message with its attachments' bytes; its id, or nothing.
  std::optional<std::string> AddMessage(std::string_view mailbox, std::string_view folder, const MessageFile& message,
                                        const std::vector<AttachmentSource>& attachments);
  // Writes a message with the bytes of its attachments (row.file is set here): a new one
  // when *id is empty (*id becomes its id), else over the message *id.
  bool SaveMessage(std::string_view mailbox, std::string_view folder, std::string* id, const MessageFile& message,
                   const std::vector<std::pair<AttachmentRow, std::string>>& attachments);
  bool RewriteMessage(std::string_view mailbox, std::string_view folder, std::string_view id,
                      const MessageFile& message);
  // Reads the message, lets change alter it and writes it back, all under the store lock.
  bool UpdateMessage(std::string_view mailbox, std::string_view folder, std::string_view id,
                     const std::function<void(MessageFile&)>& change);
  bool RemoveMessage(std::string_view mailbox, std::string_view folder, std::string_view id);
  std::string AttachmentPath(std::string_view mailbox, std::string_view folder, std::string_view id,
                             std::string_view file) const;

  // Sends a message: a copy into the inbox of every mailbox named in locals, and, when
  // remote, one into outgoing/. False (and error) when a copy could not be stored.
  bool Deliver(const MessageFile& message, const std::vector<AttachmentSource>& attachments,
               const std::vector<std::string>& locals, bool remote);

  // The address book with the local mailboxes after its own entries.
  std::optional<std::vector<AddressEntry>> AddressBook() const;
  // Named property ids (0x8000 up): the id of name, made when create is set.
  std::optional<uint16_t> NamedId(std::string_view name, bool create);
  // The form class id registered for a message class.
  std::optional<std::string> FormFor(std::string_view messageClass) const;

 private:
  bool Fail(StoreError e, std::string why) const;
  std::optional<std::string> ReadFile(const std::string& path) const;
  std::optional<std::vector<std::string>> ReadLines(const std::string& path, bool missingIsEmpty) const;
  bool WriteFile(const std::string& path, std::string_view text) const;
  std::string MessageDir(std::string_view mailbox, std::string_view folder) const;

  std::string root_;
  mutable StoreError error_ = StoreError::kNone;
  mutable std::string why_;
};

// Parses one address-book line; nothing for a damaged one.
std::optional<AddressEntry> ParseAddressLine(std::string_view line);
std::string HexBytes(std::string_view bytes);
std::optional<std::string> BytesFromHex(std::string_view hex);

}  // namespace port::mailstore
