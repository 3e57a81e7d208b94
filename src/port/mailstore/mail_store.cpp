// The directory message store: locking, the password file, folders, messages with their
// attachment bytes, delivery, the address book, named property ids and form registrations.
#include "port/mailstore/mail_store.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

#include "port/atomic_file.h"
#include "port/shared_library.h"

namespace fs = std::filesystem;

namespace port::mailstore {

namespace {

// crypt_r(3), from libcrypt, loaded for the check and let go after it: a logon is rare,
// and no library state is left behind in a plug-in that is unloaded later.
using CryptR = decltype(&::crypt_r);

// Passed to FileLock::Acquire by Lock; a caller that still cannot get the lock after this wait
// fails with kBusy.
constexpr int kLockWaitMs = 10000;

// Notes a length difference in diff instead of returning at once, then goes through the whole
// common length, so the time taken does not tell where the first differing byte is.
bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  return diff == 0;
}

// Splits at tabs into views of line, which must outlive them. An empty line gives one empty field,
// so f[0] exists for every caller. Splitting stops at 65 fields, which is enough for
// ParseAddressLine to see that its limit of 64 is passed.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', from);
    out.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
    if (tab == std::string_view::npos || out.size() > 64) break;
    from = tab + 1;
  }
  return out;
}

// Takes 16 hex digits and ".msg", 20 characters in all, and sets id only on success. Other entries
// of a folder, such as ".props" or an ".att" directory, are passed over this way.
bool IsMessageFileName(const std::string& name, std::string& id) {
  if (name.size() != 20 || name.compare(16, 4, ".msg") != 0) return false;
  for (std::size_t i = 0; i < 16; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  id = name.substr(0, 16);
  return true;
}

// Callers put the id into a file name, so this check also keeps slashes and dots out of the path.
bool IsMessageId(std::string_view id) {
  if (id.size() != 16) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string HexBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed. 0x4C
    // gives kHex[4] and kHex[12], "4C".
    const auto c = static_cast<unsigned char>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Reverses HexBytes and takes small letters too: "4c" gives 4 * 16 + 12 = 76, the byte "L". Empty
// input gives an empty string, while an odd length or another character gives nothing.
std::optional<std::string> BytesFromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// Needs the id, name and address fields, of which only the id must be non-empty; up to 61 proxies
// may follow. An id field "4C626F62" becomes the bytes "Lbob".
std::optional<AddressEntry> ParseAddressLine(std::string_view line) {
  const auto f = Fields(line);
  if (f.size() < 3 || f.size() > 64 || f[0].empty()) return std::nullopt;
  AddressEntry e;
  auto id = BytesFromHex(f[0]);
  if (!id) return std::nullopt;
  e.entryId = std::move(*id);
  e.displayName = std::string(f[1]);
  e.address = std::string(f[2]);
  for (std::size_t i = 3; i < f.size(); ++i) {
    // A proxy is a kind and an address with a colon between them; one without a colon makes the
    // whole line damaged.
    if (f[i].find(':') == std::string_view::npos) return std::nullopt;
    e.proxies.emplace_back(f[i]);
  }
  for (const char c : line)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return std::nullopt;
  return e;
}

// Returns false so that a bool method can return the call itself; methods with an optional result
// add nullopt. Nothing clears error_ and why_ on success, and an absent optional file leaves
// kNotFound behind even when the call succeeds, so they mean something only after a failed call.
bool MailStore::Fail(StoreError e, std::string why) const {
  error_ = e;
  why_ = std::move(why);
  return false;
}

std::optional<FileLock> MailStore::Lock() const {
  std::error_code ec;
  // The root must exist before the lock file can be made in it. An error here is not looked at,
  // since Acquire then fails and reports it.
  fs::create_directories(root_, ec);
  auto lock = FileLock::Acquire(root_ + "/.lock", kLockWaitMs);
  // EWOULDBLOCK means that another holder kept the lock for the whole wait; other errors count as
  // kIo.
  if (!lock) Fail(errno == EWOULDBLOCK ? StoreError::kBusy : StoreError::kIo, root_ + "/.lock: cannot be locked");
  return lock;
}

std::optional<std::string> MailStore::ReadFile(const std::string& path) const {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, which is
  // then reported as kIo. This also holds for the attachment sources that AddMessage reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    Fail(errno == ENOENT ? StoreError::kNotFound : errno == EACCES ? StoreError::kNoAccess : StoreError::kIo,
         path + ": cannot be opened");
    return std::nullopt;
  }
  // Closes the descriptor on every return below, including the early ones.
  std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* p) {
    ::close(*p);
    delete p;
  });
  struct stat st {};
  // A directory can be opened read-only without an error, so the type is checked on the open
  // descriptor before anything is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Fail(StoreError::kDamaged, path + ": not a plain file");
    return std::nullopt;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    Fail(StoreError::kDamaged, path + ": too large");
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Fail(StoreError::kIo, path + ": cannot be read");
      return std::nullopt;
    }
    if (n == 0) break;
    // The size is checked again while reading because the file may have grown since fstat; text
    // never passes 256 MiB.
    if (text.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
      Fail(StoreError::kDamaged, path + ": too large");
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Drops empty lines and one '\r' at a line's end, and takes a last line without '\n': "a\r\n\nb"
// gives "a" and "b". With missingIsEmpty a file that does not exist counts as an empty list, but
// other errors still fail.
std::optional<std::vector<std::string>> MailStore::ReadLines(const std::string& path, bool missingIsEmpty) const {
  auto text = ReadFile(path);
  if (!text) {
    if (missingIsEmpty && error_ == StoreError::kNotFound) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text->size()) {
    std::size_t end = text->find('\n', from);
    if (end == std::string::npos) end = text->size();
    std::string line = text->substr(from, end - from);
    // For a last line without '\n' this goes one past the text's size, which ends the loop.
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxListLine || lines.size() >= kMaxListLines) {
      Fail(StoreError::kDamaged, path + ": line " + std::to_string(lines.size() + 1) + " too long or too many lines");
      return std::nullopt;
    }
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Takes no lock itself: each caller already holds the store lock. The mode 0600 keeps the file to
// its owner, and a failure at any of the three steps is reported as kIo.
bool MailStore::WriteFile(const std::string& path, std::string_view text) const {
  auto file = AtomicFile::Open(path, 0600);
  if (!file || !file->Write(text) || !file->Commit(false)) return Fail(StoreError::kIo, path + ": cannot be written");
  return true;
}

// Gives the names in the order of the file. A store without passwd has no mailboxes, but a single
// line without a proper name fails the whole list.
std::optional<std::vector<std::string>> MailStore::Mailboxes() const {
  auto lines = ReadLines(root_ + "/passwd", true);
  if (!lines) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& line : *lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || !IsSafeName(std::string_view(line).substr(0, colon))) {
      Fail(StoreError::kDamaged, root_ + "/passwd: a line without a mailbox name");
      return std::nullopt;
    }
    out.push_back(line.substr(0, colon));
  }
  return out;
}

// False also when passwd cannot be read, so a false answer alone does not prove that the mailbox
// is absent.
bool MailStore::HasMailbox(std::string_view mailbox) const {
  auto boxes = Mailboxes();
  return boxes && std::find(boxes->begin(), boxes->end(), mailbox) != boxes->end();
}

// The first line with the mailbox's name decides. The hash is made again from the given password
// and the two strings are compared.
bool MailStore::CheckPassword(std::string_view mailbox, std::string_view password) const {
  auto lines = ReadLines(root_ + "/passwd", false);
  if (!lines) return false;
  for (const auto& line : *lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || std::string_view(line).substr(0, colon) != mailbox) continue;
    const std::string hash = line.substr(colon + 1);
    // Only the "$6$" scheme is accepted; a line with another kind of hash is an error of the
    // store, not a wrong password.
    if (hash.rfind("$6$", 0) != 0) return Fail(StoreError::kDamaged, root_ + "/passwd: not a SHA-512 hash");
    SharedLibrary crypt;
    CryptR cryptR = nullptr;
    std::string error;
    if (!crypt.Open({QV_CRYPT_SONAME}, error) || !crypt.Bind(cryptR, "crypt_r", error))
      return Fail(StoreError::kIo, "the password cannot be checked: " + error);
    // crypt_data is large, so it is kept off the stack, and make_unique zeroes it, as crypt_r
    // needs before its first use.
    auto data = std::make_unique<crypt_data>();
    const std::string secret(password);
    // The stored hash also serves as the setting: crypt_r takes the scheme and salt from its start
    // and returns a complete string of the same form. It reports failure with null or a string
    // that begins with '*', so both are ruled out before comparing.
    const char* made = cryptR(secret.c_str(), hash.c_str(), data.get());
    const bool same = made && made[0] != '*' && ConstantTimeEqual(made, hash);
    if (!same) Fail(StoreError::kNoAccess, "the password does not match");
    return same;
  }
  return Fail(StoreError::kNotFound, "no such mailbox");
}

// A name becomes one path part, so separators and control characters are refused. The ban on a
// leading dot also keeps ".lock" and ".props" from being used as names, and a colon would end the
// name early in passwd. Bytes from 0x80 up are allowed.
bool MailStore::IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == ".." || name[0] == '.') return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':' || c == 0x7F) return false;
  return true;
}

// Tests each part between slashes with IsSafeName. Empty parts fail there, so "/inbox", "inbox/"
// and "a//b" are refused, as is "inbox/../x".
bool MailStore::IsSafeFolder(std::string_view folder) {
  if (folder.empty() || folder.size() > 1024) return false;
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = folder.find('/', from);
    const std::string_view part = folder.substr(from, slash == std::string_view::npos ? slash : slash - from);
    if (!IsSafeName(part)) return false;
    if (slash == std::string_view::npos) return true;
    from = slash + 1;
  }
}

// Only joins the parts; the names must have passed IsSafeName and IsSafeFolder, as MessageDir sees
// to.
std::string MailStore::FolderPath(std::string_view mailbox, std::string_view folder) const {
  return root_ + "/" + std::string(mailbox) + "/" + std::string(folder);
}

// Turns names into a directory for the methods below. An empty result means that a name was
// refused and the error is set, so callers must test for it before they append anything: "" +
// "/.props" would be a path at the file system's root.
std::string MailStore::MessageDir(std::string_view mailbox, std::string_view folder) const {
  if (mailbox.empty() && folder.empty()) return root_ + "/outgoing";
  if (!IsSafeName(mailbox) || !IsSafeFolder(folder)) {
    Fail(StoreError::kBadName, "a mailbox or folder name that is not a plain name");
    return {};
  }
  return FolderPath(mailbox, folder);
}

std::optional<std::vector<std::string>> MailStore::SubFolders(std::string_view mailbox, std::string_view folder) const {
  std::string dir;
  // An empty folder means the mailbox's own directory here. It is handled apart because MessageDir
  // refuses an empty folder for a named mailbox.
  if (folder.empty()) {
    if (!IsSafeName(mailbox)) return Fail(StoreError::kBadName, "bad mailbox name"), std::nullopt;
    dir = root_ + "/" + std::string(mailbox);
  } else {
    dir = MessageDir(mailbox, folder);
    if (dir.empty()) return std::nullopt;
  }
  std::error_code ec;
  std::vector<std::string> out;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // is_directory follows symbolic links, so links to directories need the second test to be left
    // out.
    if (IsSafeName(name) && it->is_directory(ec) && !it->is_symlink(ec)) out.push_back(name);
  }
  if (ec) return Fail(StoreError::kNotFound, dir + ": no such folder"), std::nullopt;
  std::sort(out.begin(), out.end());
  return out;
}

bool MailStore::MakeFolder(std::string_view mailbox, std::string_view folder) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty()) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Fail(StoreError::kIo, dir + ": cannot be made");
  return true;
}

// The names are checked before the lock is taken, and the whole tree below the folder goes, with
// its messages and sub-folders.
bool MailStore::RemoveFolder(std::string_view mailbox, std::string_view folder) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty()) return false;
  auto lock = Lock();
  if (!lock) return false;
  std::error_code ec;
  // remove_all returns 0 without an error when there was nothing to remove, so the count is tested
  // as well as ec.
  if (fs::remove_all(dir, ec) == 0 || ec) return Fail(StoreError::kNotFound, dir + ": no such folder");
  return true;
}

std::optional<MessageFile> MailStore::FolderProps(std::string_view mailbox, std::string_view folder) const {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty()) return std::nullopt;
  auto text = ReadFile(dir + "/.props");
  if (!text) {
    std::error_code ec;
    // ENOENT can mean that the properties or the folder itself are absent. A folder that exists
    // without ".props" has empty properties; an absent folder stays an error.
    if (error_ == StoreError::kNotFound && fs::is_directory(dir, ec)) return MessageFile{};
    return std::nullopt;
  }
  std::string why;
  auto props = ReadMessageFile(*text, &why);
  if (!props) Fail(StoreError::kDamaged, dir + "/.props: " + why);
  return props;
}

bool MailStore::WriteFolderProps(std::string_view mailbox, std::string_view folder, const MessageFile& props) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty()) return false;
  auto lock = Lock();
  return lock && WriteFile(dir + "/.props", WriteMessageFile(props));
}

// Lists ids by their ".msg" files alone, sorted, so back() is the highest when a new id is chosen.
// Takes no lock, which lets AddMessage and SaveMessage call it while they hold it.
std::optional<std::vector<std::string>> MailStore::MessageIds(std::string_view mailbox, std::string_view folder) const {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty()) return std::nullopt;
  std::error_code ec;
  std::vector<std::string> ids;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string id;
    if (IsMessageFileName(it->path().filename().string(), id)) ids.push_back(std::move(id));
    if (ids.size() > kMaxListLines) return Fail(StoreError::kDamaged, dir + ": too many messages"), std::nullopt;
  }
  // A directory that does not exist gives an empty list, unlike in SubFolders, where it is an
  // error.
  if (ec && ec != std::errc::no_such_file_or_directory)
    return Fail(StoreError::kIo, dir + ": cannot be listed"), std::nullopt;
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Takes no lock, so UpdateMessage can call it under its own. An absent message is kNotFound, one
// that cannot be parsed kDamaged with the line in the reason.
std::optional<MessageFile> MailStore::ReadMessage(std::string_view mailbox, std::string_view folder,
                                                  std::string_view id) const {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty()) return std::nullopt;
  if (!IsMessageId(id)) return Fail(StoreError::kBadName, "bad message id"), std::nullopt;
  const std::string path = dir + "/" + std::string(id) + ".msg";
  auto text = ReadFile(path);
  if (!text) return std::nullopt;
  std::string why;
  auto message = ReadMessageFile(*text, &why);
  if (!message) Fail(StoreError::kDamaged, path + ": " + why);
  return message;
}

std::optional<std::string> MailStore::AddMessage(std::string_view mailbox, std::string_view folder,
                                                 const MessageFile& message,
                                                 const std::vector<AttachmentSource>& attachments) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty()) return std::nullopt;
  auto lock = Lock();
  if (!lock) return std::nullopt;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Fail(StoreError::kIo, dir + ": cannot be made"), std::nullopt;
  // The ids must be listed under the lock, or two writers could choose the same new one.
  auto ids = MessageIds(mailbox, folder);
  if (!ids) return std::nullopt;
  uint64_t next = 1;
  // The new id is one above the highest present: after "000000000000000F" comes 0x10, written
  // "0000000000000010". The fixed width makes the order of the text the order of the numbers.
  if (!ids->empty()) next = std::stoull(ids->back(), nullptr, 16) + 1;
  char idText[17];
  std::snprintf(idText, sizeof idText, "%016llX", static_cast<unsigned long long>(next));
  const std::string id = idText;
  MessageFile stored = message;
  // Rows already in message are dropped; the stored ones are built from the attachments argument,
  // so that each names a file written here.
  stored.attachments.clear();
  // The bytes go first: a reader never sees a message whose attachment files are missing.
  if (!attachments.empty()) {
    const std::string attDir = dir + "/" + id + ".att";
    fs::create_directories(attDir, ec);
    if (ec) return Fail(StoreError::kIo, attDir + ": cannot be made"), std::nullopt;
    for (std::size_t n = 0; n < attachments.size(); ++n) {
      AttachmentRow row = attachments[n].row;
      // Files are named by position, "0", "1" and so on, the form that IsAttachmentFileName
      // accepts when the message is read back.
      row.file = std::to_string(n);
      auto bytes = ReadFile(attachments[n].path);
      if (!bytes || !WriteFile(attDir + "/" + row.file, *bytes)) {
        // Takes away the files already written, since no ".msg" will refer to them.
        fs::remove_all(attDir, ec);
        return std::nullopt;
      }
      stored.attachments.push_back(std::move(row));
    }
  }
  if (!WriteFile(dir + "/" + id + ".msg", WriteMessageFile(stored))) return std::nullopt;
  return id;
}

// Works as AddMessage does, but takes the attachment bytes from memory and can replace an existing
// message. A new id is put into *id before the files are written, so *id may be set even when the
// result is false.
bool MailStore::SaveMessage(std::string_view mailbox, std::string_view folder, std::string* id,
                            const MessageFile& message,
                            const std::vector<std::pair<AttachmentRow, std::string>>& attachments) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty() || !id || (!id->empty() && !IsMessageId(*id))) return Fail(StoreError::kBadName, "bad message id");
  auto lock = Lock();
  if (!lock) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Fail(StoreError::kIo, dir + ": cannot be made");
  if (id->empty()) {
    auto ids = MessageIds(mailbox, folder);
    if (!ids) return false;
    const uint64_t next = ids->empty() ? 1 : std::stoull(ids->back(), nullptr, 16) + 1;
    char idText[17];
    std::snprintf(idText, sizeof idText, "%016llX", static_cast<unsigned long long>(next));
    *id = idText;
  }
  const std::string attDir = dir + "/" + *id + ".att";
  // Replacing a message clears its old attachment files first; otherwise a save with two
  // attachments over one with three would leave file "2" behind.
  fs::remove_all(attDir, ec);
  MessageFile stored = message;
  stored.attachments.clear();
  if (!attachments.empty()) {
    fs::create_directories(attDir, ec);
    if (ec) return Fail(StoreError::kIo, attDir + ": cannot be made");
    for (std::size_t n = 0; n < attachments.size(); ++n) {
      AttachmentRow row = attachments[n].first;
      row.file = std::to_string(n);
      if (!WriteFile(attDir + "/" + row.file, attachments[n].second)) return false;
      stored.attachments.push_back(std::move(row));
    }
  }
  return WriteFile(dir + "/" + *id + ".msg", WriteMessageFile(stored));
}

// Replaces only the ".msg" file and leaves the attachment files as they are, so the rows in
// message must still name them.
bool MailStore::RewriteMessage(std::string_view mailbox, std::string_view folder, std::string_view id,
                               const MessageFile& message) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty() || !IsMessageId(id)) return Fail(StoreError::kBadName, "bad message id");
  auto lock = Lock();
  if (!lock) return false;
  const std::string path = dir + "/" + std::string(id) + ".msg";
  std::error_code ec;
  // Tested under the lock, so that a message removed in the meantime is not brought back by the
  // write.
  if (!fs::exists(path, ec)) return Fail(StoreError::kNotFound, path + ": the message is gone");
  return WriteFile(path, WriteMessageFile(message));
}

// The lock spans reading and writing, so a change made by another process between the two cannot
// be lost. It is also held while change runs, which should therefore be short.
bool MailStore::UpdateMessage(std::string_view mailbox, std::string_view folder, std::string_view id,
                              const std::function<void(MessageFile&)>& change) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty() || !IsMessageId(id)) return Fail(StoreError::kBadName, "bad message id");
  auto lock = Lock();
  if (!lock) return false;
  auto message = ReadMessage(mailbox, folder, id);
  if (!message) return false;
  change(*message);
  return WriteFile(dir + "/" + std::string(id) + ".msg", WriteMessageFile(*message));
}

bool MailStore::RemoveMessage(std::string_view mailbox, std::string_view folder, std::string_view id) {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty() || !IsMessageId(id)) return Fail(StoreError::kBadName, "bad message id");
  auto lock = Lock();
  if (!lock) return false;
  const std::string base = dir + "/" + std::string(id);
  std::error_code ec;
  // The ".msg" file goes first, the reverse of the order in AddMessage, so a message still listed
  // keeps its attachments. Once it is gone the message counts as removed, whatever becomes of the
  // ".att" directory.
  if (!fs::remove(base + ".msg", ec)) return Fail(StoreError::kNotFound, base + ".msg: the message is gone");
  fs::remove_all(base + ".att", ec);
  return true;
}

// Only builds the path and does not look whether the file exists; a refused name, id or file gives
// an empty string.
std::string MailStore::AttachmentPath(std::string_view mailbox, std::string_view folder, std::string_view id,
                                      std::string_view file) const {
  const std::string dir = MessageDir(mailbox, folder);
  if (dir.empty() || !IsMessageId(id) || !IsAttachmentFileName(file)) return {};
  return dir + "/" + std::string(id) + ".att/" + std::string(file);
}

// Each copy is a separate AddMessage with its own lock and id. The first failure ends the
// delivery, and copies stored before it stay, so repeating the call stores those again.
bool MailStore::Deliver(const MessageFile& message, const std::vector<AttachmentSource>& attachments,
                        const std::vector<std::string>& locals, bool remote) {
  for (const auto& box : locals)
    if (!AddMessage(box, "inbox", message, attachments)) return false;
  if (remote && !AddMessage("", "", message, attachments)) return false;
  return true;
}

std::optional<std::vector<AddressEntry>> MailStore::AddressBook() const {
  auto lines = ReadLines(root_ + "/addressbook", true);
  if (!lines) return std::nullopt;
  std::vector<AddressEntry> out;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    auto e = ParseAddressLine((*lines)[i]);
    if (!e) {
      Fail(StoreError::kDamaged, root_ + "/addressbook: line " + std::to_string(i + 1) + " is damaged");
      return std::nullopt;
    }
    out.push_back(std::move(*e));
  }
  auto boxes = Mailboxes();
  if (!boxes) return std::nullopt;
  // For a mailbox "bob" this adds the entry id "Lbob" with "bob" as both name and address. Entries
  // of the file that describe the same person are not merged.
  for (const auto& box : *boxes) out.push_back({"L" + box, box, box, {}});
  return out;
}

std::optional<uint16_t> MailStore::NamedId(std::string_view name, bool create) {
  // A tab or line break in the name would break the "<id>\t<name>" line it is stored in.
  if (name.empty() || name.size() > 255 || name.find_first_of("\t\r\n") != std::string_view::npos)
    return Fail(StoreError::kBadName, "bad property name"), std::nullopt;
  // For a new id the lock must be held before the file is read, or two callers could give out the
  // same number. A plain lookup goes without it, since the file is replaced whole.
  std::optional<FileLock> lock = create ? Lock() : std::nullopt;
  if (create && !lock) return std::nullopt;
  auto lines = ReadLines(root_ + "/named", true);
  if (!lines) return std::nullopt;
  uint32_t next = 0x8000;
  for (const auto& line : *lines) {
    const auto f = Fields(line);
    unsigned long id = 0;
    // strtoul stops at the first character that is no hex digit, so "80zz" reads as 0x80 and falls
    // below the lower bound.
    if (f.size() != 2 || f[0].size() != 4 || (id = std::strtoul(std::string(f[0]).c_str(), nullptr, 16)) < 0x8000) {
      Fail(StoreError::kDamaged, root_ + "/named: a damaged line");
      return std::nullopt;
    }
    if (f[1] == name) return static_cast<uint16_t>(id);
    // Goes past the highest id in use, so gaps are not filled: 8000 and 8005 give 8006. The 32-bit
    // type keeps 0xFFFF + 1 from wrapping to 0.
    next = std::max<uint32_t>(next, static_cast<uint32_t>(id) + 1);
  }
  if (!create) return Fail(StoreError::kNotFound, "no such named property"), std::nullopt;
  // The last id given out is 0xFFFE.
  if (next > 0xFFFE) return Fail(StoreError::kDamaged, "no named property id left"), std::nullopt;
  std::string text;
  for (const auto& line : *lines) text += line + "\n";
  char idText[5];
  std::snprintf(idText, sizeof idText, "%04X", next);
  text += std::string(idText) + "\t" + std::string(name) + "\n";
  if (!WriteFile(root_ + "/named", text)) return std::nullopt;
  return static_cast<uint16_t>(next);
}

// Compares the whole class name exactly, and the first matching line wins. A damaged line before
// the match fails the lookup, while an absent file only means that no form is registered.
std::optional<std::string> MailStore::FormFor(std::string_view messageClass) const {
  auto lines = ReadLines(root_ + "/forms", true);
  if (!lines) return std::nullopt;
  for (const auto& line : *lines) {
    const auto f = Fields(line);
    if (f.size() != 2) return Fail(StoreError::kDamaged, root_ + "/forms: a damaged line"), std::nullopt;
    if (f[0] == messageClass) return std::string(f[1]);
  }
  return Fail(StoreError::kNotFound, "no form for the message class"), std::nullopt;
}

}  // namespace port::mailstore
