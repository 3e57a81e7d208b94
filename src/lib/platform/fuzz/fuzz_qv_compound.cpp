// Any bytes opened as a compound file: every storage enumerated (to the nesting limit),
// every stream read whole, every element that names a property set opened and its first
// ids read. Each step ends with data or a numbered error.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/platform/property_set.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/struct_file.h"

namespace {

void Walk(qvStructuredFile& dir, int depth) {
  qvArray<qvString> names;
  dir.Enumerate(names);
  for (uint32_t i = 0; i < names.Count(); ++i) {
    try {
      qvStreamFile s;
      dir.OpenStream(names[i], qvFileMode::ReadBinary(), s);
      char buf[4096];
      while (s.Read(buf, sizeof buf) > 0) {
      }
    } catch (const qvExFull&) {
    }
    try {
      const qvUniqueId id(names[i]);
      if (!id.IsNull()) {
        qvPropertySet set(id);
        set.Open(dir, qvFileMode::ReadBinary());
        for (int32_t pid = 0; pid < 20; ++pid) {
          qvPropertyValue v;
          set.GetProperty(qvPropertyId(pid, qvString(u""), qvPropEmpty), v);
        }
      }
    } catch (const qvExFull&) {
    }
    if (depth < 80) {
      try {
        qvStructuredFile sub;
        dir.OpenStruct(names[i], qvFileMode::ReadBinary(), sub);
        Walk(sub, depth + 1);
      } catch (const qvExFull&) {
      }
    }
  }
}

}  // namespace

// libgsf's OLE reader drops some directory entries of a damaged file without freeing them
// (GLib allocations reached from nowhere else): those are its leaks, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("fuzz_qv_compound", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) < 0) {
    ::close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    qvStructuredFile f;
    f.Open(qvString(path.c_str()), qvFileMode::ReadBinary());
    Walk(f, 0);
    f.Close();
  } catch (const qvExFull&) {
  }
  ::close(fd);
  return 0;
}
