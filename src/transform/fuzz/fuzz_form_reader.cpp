// Compiled forms come from outside: any bytes, opened by the agent's form reader, walked
// field by field and asked every property, must give results, never a crash, a hang or
// an allocation the file's size does not justify.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "port/file.h"
#include "port/tempfile.h"
#include "transform/form_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  auto tmp = port::TempFile::Create("", "QVF", ".mdf");
  if (!tmp) return 0;
  {
    port::File f = port::File::Open(tmp->path(), "wb");
    if (!f || std::fwrite(data, 1, size, f.get()) != size) return 0;
  }
  FormReaderPtr r;
  if (FormReaderOpen(r, tmp->path()) == 0) {
    char text[70];
    for (int fields = 0; fields < 100000 && FormReaderNextField(*r) == 0; ++fields) {
      int64_t v = 0;
      for (int id = 0; id <= 152; ++id) FormReaderNumber(*r, id, v);
      for (int id = 16; id <= 40; ++id) FormReaderString(*r, id, text, sizeof text);
    }
  }
  FormReaderClose(r);
  return 0;
}
