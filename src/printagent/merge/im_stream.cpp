#include "printagent/merge/im_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string_view>
#include <utility>

#include "port/file.h"
#include "printagent/merge/form_dir_entry.h"
#include "printagent/merge/form_file_version.h"
#include "printagent/merge/form_path_check.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/variables.h"

std::optional<std::string> ImFmem(const char* name) {
  port::File f = port::File::Open(name != nullptr ? name : "", "rb");
  if (!f) return std::nullopt;
  std::string data;
  char block[32768];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, f.get());
    data.append(block, n);
    if (n < sizeof block) break;
  }
  if (std::ferror(f.get())) {
    std::fprintf(stderr, "ImFmem: %s\n", std::strerror(errno));
    return std::nullopt;
  }
  return data;
}

namespace {

// A form up to this size is read whole when it is opened, whatever io_memory says: the
// loader and the page starts seek about it, and each seek of the file is a system call
// (a form named again for every record is opened again for every record).
constexpr int64_t kReadWholeForm = int64_t{1} << 20;

// The copy of the form closed last, kept for the next one read whole. The same form opened
// again for every record is the common case: when the file opened is the version the copy
// was read from, the copy is the file's bytes and is not read again; else its buffer, of
// the right size already, takes the new bytes without being allocated and cleared again.
// A copy is of a version only when the file showed that version both before and after the
// read; a short read discards the copy.
//
// A copy of a form opened as an entry of the form directory keeps its file open too, with
// the entry's path: when the entry's fstatat at the path check shows that same version
// (the same inode, size and times), the file held is the entry's file and the copy its
// bytes, so the form is neither opened nor asked about again.
struct SpareForm {
  std::string bytes;
  FormFileVersion version;  // exists only when the bytes are that version's
  port::File file;          // open on that version, when opened as entry
  std::string entry;        // the entry's path (FormDirectory::entryPath) then
};
SpareForm& SpareCopy() {
  static SpareForm spare;
  return spare;
}
// The entry path the open form was opened as (OpenFormStream), else empty.
std::string& OpenedEntry() {
  static std::string entry;
  return entry;
}

}  // namespace

namespace {

// The size of the open form: a regular file's from its fstat, else by seeking to the end
// and back; none for a stream that cannot seek. The fstat gives the version too.
std::optional<int64_t> OpenFormSize(std::FILE* f, bool& regular, FormFileVersion& version) {
  struct stat st {};
  const bool known = ::fstat(fileno(f), &st) == 0;
  version = known ? VersionOfStat(st) : FormFileVersion{};
  regular = known && S_ISREG(st.st_mode);
  if (regular) return static_cast<int64_t>(st.st_size);
  if (std::fseek(f, 0, SEEK_END) != 0) return std::nullopt;
  const int64_t size = std::ftell(f);
  std::rewind(f);
  return size;
}

// Reads a regular file's `size` bytes from its start without moving the stream (pread),
// so that a short read leaves the stream where it was; false on a short read.
bool ReadWholeAt(std::FILE* f, std::string& out, std::size_t size) {
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fileno(f), out.data() + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The form's file: a path the form path check found as an entry of the form directory is
// opened as that entry (form_dir_entry.h). One that went meanwhile is not opened; one that
// became a link meanwhile is opened by its path when that still resolves inside.
port::File OpenFormStream(const char* name, const char* mode) {
  const std::string_view path = name != nullptr ? name : "";
  const FormDirectory& dir = Job().formDirectory;
  OpenedEntry().clear();
  if (!dir.entryPath.empty() && path == dir.entryPath && std::string_view(mode) == "rb") {
    const std::string_view entry = FormEntryName(path, dir.path.native());
    if (port::File f = OpenFormEntry(dir.handle, entry)) {
      OpenedEntry() = dir.entryPath;
      return f;
    }
    const std::optional<FormPathCheck> now = CheckFormPathQuickly(std::string(path), dir.path, dir.plain);
    if (!now || !now->inside) return {};
  }
  return port::File::Open(path, mode);
}

// The file and copy held of the entry the form path check just found, when that check saw
// the version they are of: the form is open then, read whole, with no system call.
// The check's version serves this one open: a later open of the path without a check of
// its own opens the file.
bool ReuseSpareEntry(const char* name, const char* mode) {
  JobState& j = Job();
  FormDirectory& dir = j.formDirectory;
  const FormFileVersion seen = std::exchange(dir.entryVersion, FormFileVersion{});
  SpareForm& spare = SpareCopy();
  if (!spare.file || dir.entryPath.empty() || spare.entry != dir.entryPath || name == nullptr ||
      dir.entryPath != name || std::string_view(mode) != "rb" || !seen.exists || spare.version != seen ||
      spare.bytes.size() != static_cast<std::size_t>(spare.version.size))
    return false;
  LoadedForm& lf = j.loadedForm;
  j.formstream = std::move(spare.file);
  OpenedEntry() = std::move(spare.entry);
  lf.version = spare.version;
  lf.fileSize = static_cast<int64_t>(spare.bytes.size());
  lf.memory = std::move(spare.bytes);
  lf.inMemory = true;
  lf.memoryPos = 0;
  lf.copyIsVersion = true;
  spare = SpareForm{};
  return true;
}

}  // namespace

bool ImFopen(const char* name, const char* mode) {
  ImFclose();
  JobState& j = Job();
  LoadedForm& lf = j.loadedForm;
  // An io_memory copy is read anew from the file, as the setting asks.
  if (!(j.io_memory & 1) && ReuseSpareEntry(name, mode)) return true;
  j.formstream = OpenFormStream(name, mode);
  if (!j.formstream) return false;
  std::FILE* f = j.formstream.get();
  bool regular = false;
  const std::optional<int64_t> size = OpenFormSize(f, regular, lf.version);
  if (!size) {
    j.formstream = port::File{};
    return false;
  }
  lf.fileSize = *size;
  if (j.io_memory & 1) {
    std::optional<std::string> copy = ImFmem(name);
    if (!copy) {
      j.formstream = port::File{};
      return false;
    }
    lf.memory = std::move(*copy);
    lf.fileSize = static_cast<int64_t>(lf.memory.size());
    lf.inMemory = true;
    lf.memoryPos = 0;
  } else if (lf.fileSize >= 0 && lf.fileSize <= kReadWholeForm) {
    SpareForm spare = std::move(SpareCopy());
    SpareCopy() = SpareForm{};
    const auto bytes = static_cast<std::size_t>(lf.fileSize);
    bool whole = false;
    if (regular && spare.version.exists && spare.version == lf.version && spare.bytes.size() == bytes) {
      whole = true;
      lf.copyIsVersion = true;
    } else if (regular) {
      // A short read (the file changed meanwhile) leaves the file to be read as it is.
      whole = ReadWholeAt(f, spare.bytes, bytes);
      // What the bytes are checked against from now on is the version after the read; the
      // copy is that version's only when the read saw no change.
      struct stat after {};
      const FormFileVersion before = lf.version;
      lf.version = ::fstat(fileno(f), &after) == 0 ? VersionOfStat(after) : FormFileVersion{};
      lf.copyIsVersion = whole && before == lf.version;
      lf.copyChanged = whole && before != lf.version;
    } else {
      spare.bytes.resize(bytes);
      whole = std::fread(spare.bytes.data(), 1, bytes, f) == bytes;
      if (!whole) {
        std::clearerr(f);
        std::rewind(f);
      }
    }
    if (whole) {
      lf.memory = std::move(spare.bytes);
      lf.inMemory = true;
      lf.memoryPos = 0;
    }
  }
  return true;
}

std::size_t ImFread(void* buffer, std::size_t size, std::size_t count) {
  JobState& j = Job();
  LoadedForm& lf = j.loadedForm;
  if (size == 0 || count == 0) return 0;
  if (lf.inMemory) {
    const int64_t size64 = static_cast<int64_t>(lf.memory.size());
    if (lf.memoryPos >= size64 || lf.memoryPos < 0) return 0;
    const std::size_t left = static_cast<std::size_t>(size64 - lf.memoryPos);
    const std::size_t n = count > left / size ? left : size * count;
    std::memcpy(buffer, lf.memory.data() + lf.memoryPos, n);
    lf.memoryPos += static_cast<int64_t>(n);
    return n / size;
  }
  if (!j.formstream) return 0;
  return std::fread(buffer, size, count, j.formstream.get());
}

const char* ImFpeek(std::size_t n) {
  const LoadedForm& lf = Job().loadedForm;
  if (!lf.inMemory || lf.memoryPos < 0) return nullptr;
  const auto pos = static_cast<uint64_t>(lf.memoryPos);
  if (pos > lf.memory.size() || lf.memory.size() - pos < n) return nullptr;
  return lf.memory.data() + pos;
}

int ImFseek(int64_t offset, int whence) {
  JobState& j = Job();
  LoadedForm& lf = j.loadedForm;
  if (lf.inMemory) {
    const int64_t base = whence == 0 ? 0 : whence == 1 ? lf.memoryPos : whence == 2 ? lf.fileSize : -1;
    if (base < 0 && whence != 1) return -1;
    lf.memoryPos = base + offset;
    return 0;
  }
  if (!j.formstream) return -1;
  const int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  return std::fseek(j.formstream.get(), static_cast<long>(offset), w) == 0 ? 0 : -1;
}

int64_t ImFtell() {
  JobState& j = Job();
  if (j.loadedForm.inMemory) return j.loadedForm.memoryPos;
  if (!j.formstream) return -1;
  return std::ftell(j.formstream.get());
}

void ImFclose() {
  JobState& j = Job();
  port::File file = std::move(j.formstream);  // leaves the stream closed
  LoadedForm& lf = j.loadedForm;
  std::string entry = std::move(OpenedEntry());
  OpenedEntry().clear();
  // Only a copy of at most kReadWholeForm bytes is kept (an io_memory copy may be larger).
  // An io_memory copy is of no version: its file is not kept.
  if (lf.inMemory && static_cast<int64_t>(lf.memory.size()) <= kReadWholeForm) {
    const bool entryCopy = lf.copyIsVersion && file && !entry.empty();
    SpareCopy() = SpareForm{std::move(lf.memory), lf.copyIsVersion ? lf.version : FormFileVersion{},
                            entryCopy ? std::move(file) : port::File{}, entryCopy ? std::move(entry) : std::string{}};
  }
  lf.memory = std::string{};
  lf.inMemory = false;
  lf.copyIsVersion = false;
  lf.copyChanged = false;
  lf.memoryPos = 0;
  lf.fileSize = 0;
  lf.version = FormFileVersion{};
}

int64_t ImFsize() { return Job().loadedForm.fileSize; }

bool MdfReadExact(void* buffer, std::size_t n) {
  if (n == 0) return true;
  const int64_t pos = ImFtell();
  if (pos < 0 || pos > ImFsize() || static_cast<uint64_t>(ImFsize() - pos) < n) return false;
  return ImFread(buffer, 1, n) == n;
}

namespace {

constexpr const char* kReplacePrefix = "!Replace!";

}  // namespace

int g_lineReplacement = -1;

void ResetLineReplacement() { g_lineReplacement = -1; }

bool DecideLineReplacement() {
  std::string on;
  g_lineReplacement = GetVar(kScopeGroup, kReplacePrefix, on) == 0 && !on.empty() && on[0] == '1' ? 1 : 0;
  return g_lineReplacement == 1;
}

void ReplaceDataLine(std::string& line, std::size_t n) {
  if (!LineReplacementOn() || n == 0) return;
  const std::size_t end = std::min(line.find_first_of("\r\n"), line.size());
  std::string key = kReplacePrefix;
  for (std::size_t i = 0; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    key += (c >= 1 && c <= 32) || c >= 128 ? '!' : line[i];
  }
  std::string value;
  if (GetVar(kScopeGroup, key, value) != 0) return;
  const bool hadLineFeed = line.find('\n') != std::string::npos;
  if (value.size() > n - 1) value.resize(n - 1);
  if (hadLineFeed && value.size() < n - 1) value += '\n';
  line = std::move(value);
}
