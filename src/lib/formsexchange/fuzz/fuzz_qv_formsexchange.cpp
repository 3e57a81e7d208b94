// Fuzz target of what a received form brings: the bytes as a packed message file loaded
// into a form, as a routing record inside a packed file, as a stored circulation list and
// as a data file read for its mail fields. Any input gives a numbered message or nothing,
// and every file it unpacks is deleted again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/formsexchange/tests/fx_test_support.h"
#include "lib/platform/packed_file.h"

namespace {

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const qvExFull&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FxDir dir;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string raw = dir.File("in.qvm", bytes);
  FxEnv env(dir.path());
  // The bytes as a packed message file.
  Guarded([&] {
    qvFxMessageBase form(env);
    form.NewDoc();
    form.Load(FxId(raw));
  });
  // The bytes as the routing record of a packed file.
  Guarded([&] {
    const std::string packed = dir.path() + "/rec.qvm";
    qvArray<qvFileId> files;
    files.SetCount(4);
    files[1] = FxId(dir.File("data.dat", "^field x\n1\n"));
    files[3] = FxId(raw);
    qvPackedFile pack;
    qvSecurityContext plain;
    pack.Pack(FxId(packed), plain, files, nullptr);
    qvFxMessageBase form(env);
    form.NewDoc();
    form.Load(FxId(packed));
  });
  // The bytes as a stored circulation list.
  Guarded([&] {
    qvFxCircList list(env);
    list.Load(FxId(raw));
  });
  // The bytes as a data file read for its mail fields.
  Guarded([&] {
    qvFxDataFile file(FxId(raw));
    file.LoadData(1, nullptr);
  });
  return 0;
}
