// Any bytes unpacked as a packed file, by qvPackedFileMin and by qvPackedFile (which reads
// a security record first), into a private temporary directory; then the same bytes read
// through the scrambler under the method the first byte names. Every member extracted is
// removed again.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/platform/packed_file.h"
#include "lib/platform/security.h"
#include "lib/platform/stream_file.h"
#include "port/testing/fuzz_scratch_dir.h"

namespace {

void Unpack(qvPackedFileMin& p, const qvFileId& id, int secured) {
  try {
    if (secured) static_cast<qvPackedFile&>(p).Unpack(id, nullptr);
    else p.UnpackFiles(id);
  } catch (const qvExFull&) {
  }
  for (uint32_t i = 0; i < p.CurrentFiles().Count(); ++i) p.CurrentFiles()[i].SafeDelete(1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The private directory goes when the run ends.
  ::setenv("TMPDIR", qvtest::FuzzScratchDir("fuzz_qv_packed").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("fuzz_qv_packed", 0);
  if (fd < 0) return 0;
  if (::write(fd, data, size) < 0) {
    ::close(fd);
    return 0;
  }
  const qvFileId id(qvString(("/proc/self/fd/" + std::to_string(fd)).c_str()));
  qvPackedFileMin min;
  Unpack(min, id, 0);
  qvPackedFile full;
  Unpack(full, id, 1);
  try {
    qvStreamFile s;
    s.Open(qvString(id), qvFileMode::ReadBinary());
    s.PushTransformer(qvSecureReadStreamTransformer(qvSecurityContext()));
    s.PushTransformer(qvEncrypt4(size ? data[0] : 0));
    char buf[700];
    while (s.Read(buf, sizeof buf) > 0) {
    }
    s.Position(qvFilePosition(static_cast<int32_t>(size / 2), qvFilePosition::kStart));
    s.Read(buf, sizeof buf);
  } catch (const qvExFull&) {
  }
  ::close(fd);
  return 0;
}
