// Any bytes read through a stream: the first bytes choose the operations (records with
// their skip counts, numbers, lines with byte-order marks, a window and a hidden signature
// block, objects by type over a few registered prototypes), the rest is the file. Every
// operation ends with data or a numbered error.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <memory>

#include "lib/core/encodings.h"
#include "lib/core/qvobj.h"
#include "lib/platform/fileid.h"
#include "lib/platform/stream_file.h"
#include "lib/platform/stream_transformer.h"

namespace {

// Texts of every archive form.
class FuzzTexts : public qvArchObj {
 public:
  qvObj* NewInstance() const override { return new FuzzTexts(); }
  uint16_t Type() const override { return 0x7F01; }
  void Deserialize(qvStreamFile* f) override {
    f->BeginDeserialize();
    CheckVersion(f, 1);
    qvString text;
    text.Deserialize(f);
    qvEncodedString encoded;
    encoded.Deserialize(f);
    qvFileId id;
    id.Deserialize(f);
    f->EndDeserialize();
  }
};

// An object holding another by type: the records nest as deep as the data says.
class FuzzNest : public qvArchObj {
 public:
  qvObj* NewInstance() const override { return new FuzzNest(); }
  uint16_t Type() const override { return 0x7F02; }
  void Deserialize(qvStreamFile* f) override {
    f->BeginDeserialize();
    CheckVersion(f, 1);
    std::unique_ptr<qvArchObj> inner(DeserializeByType(f));
    f->EndDeserialize();
  }
};

qvRegistryMgr g_fuzzRegistry;
const FuzzTexts g_texts;
const FuzzNest g_nest;
const bool g_registered = (qvObj::Register(&g_texts), qvObj::Register(&g_nest), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t ops = std::min<size_t>(data[0] % 32 + 1, size - 1);
  const int fd = ::memfd_create("fuzz_qv_stream", 0);
  if (fd < 0) return 0;
  if (::write(fd, data + 1 + ops, size - 1 - ops) < 0) {
    ::close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    qvStreamFile s;
    s.Open(qvString(path.c_str()), qvFileMode::ReadBinary());
    for (size_t i = 0; i < ops; ++i) {
      const uint8_t op = data[1 + i];
      try {
        switch (op % 11) {
          case 0: s.BeginDeserialize(); break;
          case 1: s.EndDeserialize(); break;
          case 2: s.PushInCount(op >> 4); break;
          case 3: {
            uint32_t v = 0;
            s.ReadNum(&v);
            break;
          }
          case 4: {
            int16_t v = 0;
            s.ReadNum(&v);
            break;
          }
          case 5: {
            qvString line;
            s.Read(line);
            break;
          }
          case 6: s.PushTransformer(qvIgnoreSignatureStreamTransformer()); break;
          case 7: s.PushTransformer(qvSubfileTransformer(op >> 3)); break;
          case 8: s.Position(qvFilePosition(op >> 4, static_cast<qvFilePosition::PositionBase>(op % 3))); break;
          case 9: delete qvArchObj::DeserializeByType(&s); break;
          default: {
            char buf[64];
            s.Read(static_cast<void*>(buf), op % 64);
            break;
          }
        }
      } catch (const qvExFull&) {
      }
    }
    s.Close();
  } catch (const qvExFull&) {
  }
  ::close(fd);
  return 0;
}
