#include "printagent/merge/resources.h"

#include <cstring>
#include <vector>

#include "printagent/merge/form_loader.h"
#include "printagent/merge/im_stream.h"
#include "printagent/merge/jobstate.h"
#include "runtime/strutil.h"

namespace {

struct ResourceEntry {
  std::string name;
  int64_t offset = 0;
  int32_t size = 0;
};

struct ResourceIndex {
  std::vector<ResourceEntry> entries;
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
  ResourceIndex& index = TheIndex();
  const int64_t start = Job().loadedForm.resourceIndex;
  if (!Job().formstream || start <= 0) return;
  for (int64_t at = start; at >= 0 && at < ImFsize();) {
    char buf[270] = {};
    if (ImFseek(at, 0) != 0) break;
    const std::size_t n = ImFread(buf, 1, 269);
    if (n == 0) break;
    const std::size_t len = strnlen(buf, 260);
    if (len == 0) {
      index.read = true;
      return;
    }
    if (len > 259 || len + 10 > n) break;
    const int32_t size = ParseMdfNumber(buf + len + 2, 8);
    if (size < 0) break;
    index.entries.push_back({NameOf(std::string(buf, len)), at + static_cast<int64_t>(len) + 10, size});
    at += static_cast<int64_t>(len) + 10 + size;
  }
  ResourceFreeIndex();
}

bool ResourceLookup(const std::string& name, int64_t& offset, int32_t& size) {
  if (!TheIndex().read) ResourceLoadIndex();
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
