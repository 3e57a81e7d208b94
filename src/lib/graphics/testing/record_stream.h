// A binary stream in memory to write records into and read them back, the bytes written
// as hex, and records written and read back: for the tests and the fuzz target.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "lib/core/qvobj.h"
#include "lib/platform/stream_adapter.h"
#include "lib/platform/stream_file.h"

class GfxRecordStream {
 public:
  GfxRecordStream() {
    s.Attach(qvStreamVariant(qvStreamAdapter(&store_)), qvString(u""),
             qvFileMode(qvFileMode::kReadWrite, qvFileMode::kBinary, qvFileMode::kNoRule, qvFileMode::kPermanent));
  }
  explicit GfxRecordStream(const std::string& bytes) : GfxRecordStream() {
    if (!bytes.empty()) s.Write(static_cast<const void*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    Rewind();
  }
  void Rewind() { s.Position(qvFilePosition(0, qvFilePosition::kStart)); }
  std::string Bytes() {
    Rewind();
    std::string out;
    unsigned char c;
    while (s.Read(&c)) out.push_back(static_cast<char>(c));
    Rewind();
    return out;
  }
  std::string Hex() {
    std::string out;
    char b[4];
    for (unsigned char c : Bytes()) {
      std::snprintf(b, sizeof b, out.empty() ? "%02X" : " %02X", c);
      out += b;
    }
    return out;
  }

  qvStreamFile s;

 private:
  qvMemoryStreamAdapter store_;
};

// The bytes of obj's record written with flags.
inline std::string GfxRecord(const qvArchObj& obj, unsigned long flags) {
  GfxRecordStream out;
  obj.Serialize(&out.s, flags);
  return out.Bytes();
}

// obj read back from bytes.
template <class T>
void GfxReadRecord(T& obj, const std::string& bytes) {
  GfxRecordStream in(bytes);
  obj.Deserialize(&in.s);
}

// The object a record written with its type id reads back as, through the registry.
inline std::unique_ptr<qvArchObj> GfxReadByType(const std::string& bytes) {
  GfxRecordStream in(bytes);
  return std::unique_ptr<qvArchObj>(qvArchObj::DeserializeByType(&in.s));
}
