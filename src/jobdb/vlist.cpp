// VList handles and record access; the block cache is in vlist_cache.cpp.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

#include "jobdb/byte_order.h"
#include "jobdb/vlist_internal.h"
#include "runtime/log.h"

namespace {

int g_lastError = 0;
int g_lastSystemError = 0;
std::uint32_t g_serial = 0;
VListFaultHook g_hook = nullptr;
// The open handles, so that a stale or foreign pointer is told apart without reading it.
std::unordered_set<const VList*>& OpenHandles() {
  static std::unordered_set<const VList*> open;
  return open;
}

using dbbytes::Get32;
using dbbytes::Put32;

// Records per block and blocks per record of a record size (above 0).
void SetLayout(VList* vl, std::int32_t recordSize) {
  vl->recordSize = recordSize;
  if (recordSize <= kVLBlockSize) {
    vl->recordsPerBlock = kVLBlockSize / recordSize;
    vl->blocksPerRecord = 1;
  } else {
    vl->recordsPerBlock = 1;
    vl->blocksPerRecord = static_cast<std::int32_t>((static_cast<std::int64_t>(recordSize) + kVLBlockSize - 1) / kVLBlockSize);
  }
}

// The block count that holds count records; -1 when it passes what a block number can
// address.
std::int64_t BlocksFor(const VList* vl, std::int64_t count) {
  std::int64_t blocks = vl->recordSize <= kVLBlockSize ? (count + vl->recordsPerBlock - 1) / vl->recordsPerBlock
                                                       : count * vl->blocksPerRecord;
  return blocks > INT32_MAX - 1 ? -1 : blocks;
}

void EncodeHeader(const VList* vl, unsigned char* h) {
  std::memset(h, 0, kVLHeaderSize);
  std::memcpy(h, kVLMark, sizeof kVLMark);
  Put32(h + 28, vl->serial);
  Put32(h + 36, static_cast<std::uint32_t>(vl->recordSize));
  Put32(h + 40, static_cast<std::uint32_t>(vl->flags));
  Put32(h + 44, static_cast<std::uint32_t>(vl->priority));
  Put32(h + 48, static_cast<std::uint32_t>(vl->recordCount));
  Put32(h + 52, static_cast<std::uint32_t>(vl->blockCount));
  Put32(h + 56, static_cast<std::uint32_t>(vl->recordsPerBlock));
  Put32(h + 60, static_cast<std::uint32_t>(vl->blocksPerRecord));
}

bool WriteHeader(VList* vl) {
  unsigned char h[kVLHeaderSize];
  EncodeHeader(vl, h);
  if (std::fseek(vl->file.get(), 0, SEEK_SET) != 0) {
    VLSetLastError(kVLErrSeek);
    return false;
  }
  if (std::fwrite(h, 1, sizeof h, vl->file.get()) != sizeof h) {
    VLSetLastError(kVLErrWrite);
    return false;
  }
  return true;
}

// Takes the counts from an existing file after checking that it is a VList of this layout.
bool ReadHeader(VList* vl) {
  unsigned char h[kVLHeaderSize];
  if (std::fseek(vl->file.get(), 0, SEEK_SET) != 0) {
    VLSetLastError(kVLErrSeek);
    return false;
  }
  if (std::fread(h, 1, sizeof h, vl->file.get()) != sizeof h) {
    VLSetLastError(kVLErrHeaderRead);
    return false;
  }
  if (std::memcmp(h, kVLMark, sizeof kVLMark) != 0) {
    VLSetLastError(kVLErrNotVList);
    return false;
  }
  if (Get32(h + 36) != vl->recordSize || Get32(h + 56) != vl->recordsPerBlock || Get32(h + 60) != vl->blocksPerRecord) {
    VLSetLastError(kVLErrLayout);
    return false;
  }
  std::int32_t records = Get32(h + 48), blocks = Get32(h + 52);
  if (records < 0 || BlocksFor(vl, records) != blocks) {
    VLSetLastError(kVLErrLayout);
    return false;
  }
  vl->recordCount = records;
  vl->blockCount = blocks;
  return true;
}

// A handle whose open failed part way: no flush, no cached blocks to keep.
void Abandon(VList* vl) {
  vl->flags |= kVLReadOnly;
  vl->file.Close();
  if ((vl->flags & kVLTemporary) && !vl->nameless) {
    if (vl->temp)
      vl->temp.reset();
    else if (!vl->name.empty())
      port::RemoveFile(vl->name);
  }
  delete vl;
}

VList* NewHandle(const char* name, std::int32_t recordSize, int flags, int priority) {
  if (recordSize <= 0 || priority < 0 || priority >= kVLPriorities) {
    VLSetLastError(kVLErrBadArgument);
    return nullptr;
  }
  VList* vl = new (std::nothrow) VList;
  if (!vl) {
    VLSetLastError(kVLErrNoMemory);
    return nullptr;
  }
  std::memcpy(vl->mark, kVLMark, sizeof kVLMark);
  vl->name = name ? name : "";
  vl->serial = g_serial++;
  vl->flags = (flags & kVLTemporary) ? ((flags | kVLCreate) & ~kVLReadOnly) : flags;
  vl->priority = priority;
  SetLayout(vl, recordSize);
  return vl;
}

VList* Finish(VList* vl, bool existed) {
  // Every access seeks first, which empties a stdio buffer anyway; unbuffered, a block
  // write reaches the file (or fails) when it is made.
  std::setvbuf(vl->file.get(), nullptr, _IONBF, 0);
  if (existed && !ReadHeader(vl)) {
    Abandon(vl);
    return nullptr;
  }
  // A read-only handle has no write access to record its open in the header.
  if (!(vl->flags & kVLReadOnly) && !WriteHeader(vl)) {
    Abandon(vl);
    return nullptr;
  }
  OpenHandles().insert(vl);
  return vl;
}

void Report(const char* what, const VList* vl, std::int32_t n) {
  char text[600];
  std::snprintf(text, sizeof text, "%s failed - Name '%.500s' RecNum %ld", what, vl->name.c_str(), static_cast<long>(n));
  MsgReportStr(-400, text);
}

bool Extend(VList* vl, std::int64_t count) {
  if (count <= vl->recordCount) return true;
  std::int64_t blocks = count > INT32_MAX ? -1 : BlocksFor(vl, count);
  if (blocks < 0) {
    VLSetLastError(kVLErrBadArgument);
    return false;
  }
  vl->recordCount = static_cast<std::int32_t>(count);
  vl->blockCount = static_cast<std::int32_t>(blocks);
  return true;
}

// VLGet and VLPut: one routine with a direction.
bool Access(VList* vl, std::int32_t n, unsigned char* buffer, bool write) {
  if (!VLValid(vl)) return false;
  auto fail = [&](int code) {
    VLSetLastError(code);
    Report(write ? "VLPut" : "VLGet", vl, n);
    return false;
  };
  if (g_hook && g_hook(vl, write, n)) return fail(write ? kVLErrWrite : kVLErrSeek);
  if (write && (vl->flags & kVLReadOnly)) return fail(kVLErrReadOnly);
  if (n < 0) return fail(kVLErrBadArgument);
  if (n >= vl->recordCount) {
    if (!write) return fail(kVLErrPastEnd);
    if (!Extend(vl, static_cast<std::int64_t>(n) + 1)) return fail(kVLErrBadArgument);
  }
  std::int32_t block, offset = 0;
  if (vl->recordSize <= kVLBlockSize) {
    block = n / vl->recordsPerBlock;
    offset = (n % vl->recordsPerBlock) * vl->recordSize;
  } else {
    block = static_cast<std::int32_t>(static_cast<std::int64_t>(n) * vl->blocksPerRecord);
  }
  std::int32_t left = vl->recordSize;
  while (left > 0) {
    std::int32_t piece = std::min<std::int32_t>(left, kVLBlockSize - offset);
    VLCacheBlock* b = VLCacheLoad(vl, block);
    if (!b) return fail(VListLastError());
    if (write) {
      std::memcpy(b->data + offset, buffer, static_cast<std::size_t>(piece));
      b->changed = true;
    } else {
      std::memcpy(buffer, b->data + offset, static_cast<std::size_t>(piece));
    }
    VLCacheTouch(b);
    buffer += piece;
    left -= piece;
    offset = 0;
    ++block;
  }
  return true;
}

}  // namespace

void VLSetLastError(int code) {
  // Called right after the call that failed: its errno is the reason (0 for a failure of
  // this layer's own, such as a file that is not a VList).
  const bool system = code == kVLErrOpen || code == kVLErrSeek || code == kVLErrHeaderRead || code == kVLErrWrite;
  g_lastSystemError = system ? errno : 0;
  g_lastError = code;
}
int VListLastError() { return g_lastError; }
int VListLastSystemError() { return g_lastSystemError; }
void VListClearLastError() {
  g_lastError = 0;
  g_lastSystemError = 0;
}

VListFaultHook VLSetFaultHook(VListFaultHook hook) {
  VListFaultHook old = g_hook;
  g_hook = hook;
  return old;
}

VList* VLOpen(const char* name, std::int32_t recordSize, int flags, int priority) {
  if (!name || !*name) {
    VLSetLastError(kVLErrBadArgument);
    return nullptr;
  }
  VList* vl = NewHandle(name, recordSize, flags, priority);
  if (!vl) return nullptr;
  bool existed = false;
  if (vl->flags & kVLTemporary) {
    // Made new and exclusively ("x"): a temporary file never takes over a file that is
    // already there, nor follows a link planted under its name.
    if (vl->flags & kVLNameless) {
      const std::string path(name);
      const std::size_t slash = path.rfind('/');
      const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (fd >= 0) {
        if (std::FILE* f = ::fdopen(fd, "w+b")) {
          vl->file = port::File(f);
          vl->nameless = true;
        } else {
          ::close(fd);
        }
      }
    }
    if (!vl->file) vl->file = port::File::Open(name, "w+x");
  } else {
    vl->file = port::File::Open(name, (vl->flags & kVLReadOnly) ? "r" : "r+");
    existed = static_cast<bool>(vl->file);
    if (!existed && (vl->flags & kVLCreate)) vl->file = port::File::Open(name, "w+x");
  }
  if (!vl->file) {
    VLSetLastError(kVLErrOpen);
    vl->flags &= ~kVLTemporary;  // nothing of ours to remove
    Abandon(vl);
    return nullptr;
  }
  return Finish(vl, existed);
}

VList* VLOpenTemp(port::TempFile file, std::int32_t recordSize, int priority) {
  // A file without a name (O_TMPFILE) is nameless from the start, reached through its
  // descriptor.
  const bool unnamed = !file.named();
  VList* vl = NewHandle(file.Where().c_str(), recordSize, kVLTemporary | kVLCreate, priority);
  if (!vl) return nullptr;  // the file goes with `file`
  vl->temp.emplace(std::move(file));
  vl->nameless = unnamed;
  vl->file = port::File::Open(unnamed ? vl->temp->SelfPath() : vl->temp->path(), "r+");
  if (!vl->file) {
    VLSetLastError(kVLErrOpen);
    Abandon(vl);
    return nullptr;
  }
  return Finish(vl, false);
}

bool VLValid(const VList* vl) {
  if (!vl || OpenHandles().count(vl) == 0 || std::memcmp(vl->mark, kVLMark, 17) != 0) {
    VLSetLastError(kVLErrBadArgument);
    return false;
  }
  return true;
}

bool VLUnlinkName(VList* vl) {
  if (!VLValid(vl) || !(vl->flags & kVLTemporary) || vl->nameless) return false;
  if (!port::RemoveFile(vl->name)) return false;
  // The records are read and written through the VList's own stream; the caller's
  // descriptor is closed without removing the name again (another file may hold it by now).
  if (vl->temp) {
    vl->temp->Keep();
    vl->temp.reset();
  }
  vl->nameless = true;
  return true;
}

bool VLClose(VList* vl) {
  if (!VLValid(vl)) return false;
  bool ok = true;
  if (!(vl->flags & (kVLTemporary | kVLReadOnly))) ok = VLFlush(vl);
  VLCacheDrop(vl);
  // A temporary file's content is thrown away, so only a durable file's close counts.
  bool closed = vl->file.Close();
  if (!(vl->flags & (kVLTemporary | kVLReadOnly))) ok = closed && ok;
  if ((vl->flags & kVLTemporary) && !vl->nameless) {
    if (vl->temp)
      vl->temp.reset();
    else
      port::RemoveFile(vl->name);
  }
  OpenHandles().erase(vl);
  std::memcpy(vl->mark, "--closed--", 11);
  delete vl;
  return ok;
}

bool VLGet(VList* vl, std::int32_t n, void* buffer) { return Access(vl, n, static_cast<unsigned char*>(buffer), false); }

bool VLPut(VList* vl, std::int32_t n, const void* buffer) {
  // Access only reads from the buffer when writing.
  return Access(vl, n, static_cast<unsigned char*>(const_cast<void*>(buffer)), true);
}

bool VLExtend(VList* vl, std::int32_t count) {
  if (!VLValid(vl)) return false;
  return Extend(vl, count);
}

bool VLFlush(VList* vl) {
  if (!VLValid(vl)) return false;
  if (vl->flags & kVLReadOnly) return true;  // nothing can have changed
  if (!VLCacheWriteBack(vl) || !WriteHeader(vl)) return false;
  if (std::fflush(vl->file.get()) != 0) {
    VLSetLastError(kVLErrWrite);
    return false;
  }
  return true;
}

std::int32_t VLCount(const VList* vl) { return VLValid(vl) ? vl->recordCount : -1; }

const char* VLName(const VList* vl) { return VLValid(vl) ? vl->name.c_str() : ""; }

bool VLReadBlock(VList* vl, std::int32_t block, unsigned char* data) {
  std::FILE* f = vl->file.get();
  if (std::fseek(f, (static_cast<long>(block) + 1) * kVLBlockSize, SEEK_SET) != 0) {
    VLSetLastError(kVLErrSeek);
    return false;
  }
  std::size_t n = std::fread(data, 1, kVLBlockSize, f);
  if (n < static_cast<std::size_t>(kVLBlockSize)) {
    // Past the end of the file a block reads as zeros; a device error is no such block.
    if (std::ferror(f)) {
      std::clearerr(f);
      VLSetLastError(kVLErrSeek);
      return false;
    }
    std::memset(data + n, 0, kVLBlockSize - n);
    std::clearerr(f);
  }
  return true;
}

bool VLWriteBlock(VList* vl, std::int32_t block, const unsigned char* data) {
  std::FILE* f = vl->file.get();
  if (std::fseek(f, (static_cast<long>(block) + 1) * kVLBlockSize, SEEK_SET) != 0) {
    VLSetLastError(kVLErrSeek);
    return false;
  }
  if (std::fwrite(data, 1, kVLBlockSize, f) != static_cast<std::size_t>(kVLBlockSize)) {
    VLSetLastError(kVLErrWrite);
    return false;
  }
  return true;
}
