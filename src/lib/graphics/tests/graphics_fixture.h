// Test support: a binary stream in memory to write records into and read them back, the
// bytes written as hex, and the message id an operation raised.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/core/qvgeometry.h"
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

// The first message id an operation raised; 0 when it raised nothing.
template <class Operation>
uint16_t GfxRaised(Operation operation) {
  try {
    operation();
  } catch (const qvExFull& e) {
    return e.FirstResId();
  }
  return 0;
}

inline qvUnitSpan In3(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitInch, v); }
inline qvCoordPair Pt3(int32_t x, int32_t y) { return {In3(x), In3(y)}; }
inline qvRect Rect3(int32_t l, int32_t t, int32_t r, int32_t b) { return {In3(l), In3(t), In3(r), In3(b)}; }
