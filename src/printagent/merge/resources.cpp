/*
 * Finds named data inside the form stream and lets callers read it through the same handle as a
 * plain file. ResourceLookup loads the index when needed, ResourceOpen prefers an embedded entry
 * over a file, and the read, tell and seek calls branch on the handle's embedded flag. Embedded
 * handles share the one form stream, so each keeps its own position. The index is shared by the
 * whole process and stays until ResourceFreeIndex, which must run before another form's resources
 * are looked up.
 */
#include "printagent/merge/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "printagent/merge/form_loader.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "printagent/merge/pdf417_files.h"
#include "printagent/merge/url_refs.h"
#include "runtime/strutil.h"
#include "runtime/trusted.h"

namespace {

struct ResourceEntry {
  std::string name;
  int64_t offset = 0;
  int32_t size = 0;
};

struct ResourceIndex {
  std::vector<ResourceEntry> entries;
  // Set only once the chain's end mark was reached, so an index without entries still counts as
  // loaded.
  bool read = false;
};

ResourceIndex& TheIndex() {
  static ResourceIndex index;
  return index;
}

std::string NameOf(const std::string& path) {
  for (char sep : {'/', '\\', ':'})
    if (std::size_t p = path.rfind(sep); p != std::string::npos) return path.substr(p + 1);
  return path;
}

}  // namespace

void ResourceFreeIndex() { TheIndex() = ResourceIndex{}; }

void ResourceLoadIndex() {
  // Entries are appended without clearing the old ones, so the index should be empty on entry.
  ResourceIndex& index = TheIndex();
  const int64_t start = Job().loadedForm.resourceIndex;
  if (!Job().formstream || start <= 0) return;
  for (int64_t at = start; at >= 0 && at < ImFsize();) {
    // 269 bytes hold the longest entry head: 259 for the path, the NUL, the unread byte and 8 for
    // the size.
    char buf[270] = {};
    if (ImFseek(at, 0) != 0) break;
    const std::size_t n = ImFread(buf, 1, 269);
    if (n == 0) break;
    const std::size_t len = strnlen(buf, 260);
    if (len == 0) {
      index.read = true;
      return;
    }
    // Stops when no NUL lies within the first 260 bytes, or when the file ends before the size
    // field does.
    if (len > 259 || len + 10 > n) break;
    const int32_t size = ParseMdfNumber(buf + len + 2, 8);
    // A size that runs past the end of the file makes the chain unusable.
    if (size < 0 || size > ImFsize() - (at + static_cast<int64_t>(len) + 10)) break;
    // An entry at 1000 with an 8-character path has its data at 1018; with a size of 500 the next
    // entry starts at 1518.
    index.entries.push_back({NameOf(std::string(buf, len)), at + static_cast<int64_t>(len) + 10, size});
    at += static_cast<int64_t>(len) + 10 + size;
  }
  ResourceFreeIndex();
}

bool ResourceLookup(const std::string& name, int64_t& offset, int32_t& size) {
  if (!TheIndex().read) ResourceLoadIndex();
  // Stored names have lost their directory, while the caller's name is compared as given. The
  // first match wins, and a miss leaves offset and size untouched.
  for (const ResourceEntry& e : TheIndex().entries) {
    if (StrEqualNoCase(e.name, name)) {
      offset = e.offset;
      size = e.size;
      return true;
    }
  }
  return false;
}

bool ResourceExists(const std::string& name) {
  int64_t o = 0;
  int32_t s = 0;
  return ResourceLookup(name, o, s);
}

namespace {
constexpr std::size_t kReadChunk = 30000;
constexpr std::size_t kResourceCopyBlock = 1024;

// A file the form names is read only from a trusted directory; the barcode symbol images
// the agent wrote itself and the copies of fetched URLs are read where they lie.
bool FileIsUntrusted(const std::string& name) {
  return !IsTrustedFile(name) && !IsPDF417TempFile(name) && !IsFetchedCopy(name);
}

}  // namespace

bool ResourceIsUntrusted(const std::string& name) { return !ResourceExists(name) && FileIsUntrusted(name); }

std::unique_ptr<ResourceHandle> ResourceOpen(const std::string& name, const char* mode) {
  auto h = std::make_unique<ResourceHandle>();
  if (ResourceLookup(name, h->offset, h->size)) {
    h->embedded = true;
    if (ImFseek(h->offset, 0) != 0) return nullptr;
    return h;
  }
  // Checked only after the lookup failed, so embedded data needs no trusted directory.
  if (FileIsUntrusted(name)) return nullptr;
  h->plain = port::File::Open(name, mode != nullptr ? mode : "rb");
  if (!h->plain) return nullptr;
  return h;
}

std::size_t ResourceRead(void* buffer, std::size_t size, std::size_t count, ResourceHandle* h) {
  if (h == nullptr || size == 0 || count == 0) return 0;
  if (!h->embedded) return std::fread(buffer, size, count, h->plain.get());
  const int64_t left = std::max<int64_t>(0, h->size - h->position);
  // Where size * count would overflow, the rest of the resource is the limit. With 20 bytes left,
  // a request for 100 reads 20.
  const std::size_t want = static_cast<std::size_t>(
      std::min<int64_t>(left, count > SIZE_MAX / size ? left : static_cast<int64_t>(size * count)));
  // Other reads may have moved the shared stream, so every read seeks to its own place first.
  if (want == 0 || ImFseek(h->offset + h->position, 0) != 0) return 0;
  char* out = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < want) {
    const std::size_t chunk = std::min(kReadChunk, want - got);
    const std::size_t n = ImFread(out + got, 1, chunk);
    got += n;
    if (n < chunk) break;
  }
  // The position counts bytes, including those of an incomplete last item: 10 bytes left read as
  // items of 4 return 2 and leave the position at the end.
  h->position += static_cast<int64_t>(got);
  return got / size;
}

int64_t ResourceTell(ResourceHandle* h) {
  if (h == nullptr) return -1;
  return h->embedded ? h->position : static_cast<int64_t>(std::ftell(h->plain.get()));
}

int ResourceSeek(ResourceHandle* h, int64_t offset, int whence) {
  if (h == nullptr) return -1;
  if (!h->embedded) {
    const int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
    if (w < 0) return -1;
    return std::fseek(h->plain.get(), static_cast<long>(offset), w);
  }
  int64_t p = 0;
  switch (whence) {
    case 0: p = offset; break;
    case 1: p = h->position + offset; break;
    case 2: p = h->size; break;
    default: return -1;
  }
  // Out-of-range targets are clamped, not refused: from position 3, a move by -5 ends at 0 and
  // returns 0. The stream itself moves at the next read.
  h->position = std::clamp<int64_t>(p, 0, h->size);
  return 0;
}

// Closes a plain file; for an embedded resource the form stream stays open.
void ResourceClose(std::unique_ptr<ResourceHandle> h) { h.reset(); }

int ResourceCopyToFile(ResourceHandle* h, const std::string& path) {
  if (h == nullptr) return -99;
  port::File out = port::File::Open(path, "wb");
  if (!out) return -99;
  // Rewinding makes the copy whole wherever the caller had read to; the handle is left at the end.
  if (ResourceSeek(h, 0, 0) != 0) return -99;
  char block[kResourceCopyBlock];
  for (;;) {
    const std::size_t n = ResourceRead(block, 1, sizeof block, h);
    if (n == 0) break;
    if (std::fwrite(block, 1, n, out.get()) != n) return -99;
  }
  // Buffered bytes may reach the disk only at the close, so its result counts too.
  return out.Close() ? 0 : -99;
}
