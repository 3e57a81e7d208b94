// Any bytes as a graphic services record: the first byte chooses the reader (by type
// through the registry, or directly into a pool, a typeface, a font, device information,
// an array of colours, character widths, rectangle options), the rest is the record. A
// reader ends with an object or a numbered message; an object read must write a record
// that reads back to the same record, and using it (widths, a pool's copy and references)
// gives values or a numbered message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/qvobj.h"
#include "lib/graphics/testing/archive_readers.h"
#include "lib/graphics/testing/record_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const GfxArchiveReader& reader = kGfxArchiveReaders[data[0] % kGfxArchiveReaderCount];
  GfxRecordStream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  std::unique_ptr<qvArchObj> obj;
  try {
    obj = reader.read(&in.s);
  } catch (const qvExFull&) {
    return 0;  // a numbered message: the record was refused
  } catch (const qvExMemory&) {
    return 0;
  }
  if (!obj) return 0;
  try {
    if (!GfxExerciseRead(*obj)) {
      std::fprintf(stderr, "%s: the record written did not read back the same\n", reader.name);
      std::abort();
    }
  } catch (const qvExFull& e) {
    std::fprintf(stderr, "%s: message %u reading back what was written\n", reader.name, unsigned{e.FirstResId()});
    std::abort();  // an object read must write a record that reads back
  }
  return 0;
}
