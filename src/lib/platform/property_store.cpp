// Property set streams, read and written by our own codec. All integers little-endian.
//
//   header   OFFSET SIZE  DESCRIPTION
//            0      2     byte order FE FF
//            2      2     version 0
//            4      4     system id (0x00020006: Windows 6)
//            8      16    class id, 0
//            24     4     number of sections (1 written; at least 1 read)
//            28     20n   per section: format id (16), offset of the section (4)
//   section  0      4     size of the section in bytes
//            4      4     number of properties p
//            8      8p    per property: id (4), offset of its value in the section (4)
//            ...          the values, each padded to 4 bytes
//   value    0      2     variant type; 2 bytes 0; then the data:
//                         VT_I2 2, VT_UI2 18, VT_BOOL 11 (0 or FFFF): 2 bytes + 2 padding
//                         VT_UI1 17: 1 byte + 3; VT_I4 3, VT_UI4 19, VT_R4 4: 4 bytes
//                         VT_R8 5: 8 bytes
//                         VT_LPSTR 30: byte count with the NUL (4), the text, NUL
//                         VT_LPWSTR 31: unit count with the NUL (4), UTF-16 units, NUL
//                         VT_CF 71: size = data length + 4 (4), clip format (4), data
//   dictionary (property 0, no type word): count (4), then per entry id (4), byte count
//                         with the NUL (4), the name in code page 1252 and its NUL
//   code page (property 1): VT_I2 1252
//
// A set written by this system is simple (one stream). A non-simple set (a storage of
// that name holding a "CONTENTS" stream) is read too.
#include "lib/platform/property_store.h"

#include <cstring>

#include "lib/core/charconv.h"
#include "lib/core/qvexception.h"
#include "lib/core/qvformat.h"
#include "lib/platform/compound_tree.h"

namespace {

constexpr uint16_t kPropWriteFailed = 16657;
constexpr uint16_t kPropReadFailed = 16658;
constexpr uint16_t kPropDeleteFailed = 16659;
constexpr uint16_t kPropCommitFailed = 16660;
constexpr uint16_t kPropSetFailed = 16669;
constexpr uint32_t kDictionaryId = 0;
constexpr uint32_t kCodePageId = 1;
constexpr uint16_t kAnsiCodePage = 1252;
constexpr uint32_t kHeaderSize = 28;

enum : uint16_t {
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BOOL = 11,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_LPSTR = 30,
  VT_LPWSTR = 31,
  VT_CF = 71,
};

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Pad4(std::vector<unsigned char>& out) {
  while (out.size() % 4) out.push_back(0);
}
void PutGuid(std::vector<unsigned char>& out, const GUID& g) {
  Put32(out, g.Data1);
  Put16(out, g.Data2);
  Put16(out, g.Data3);
  out.insert(out.end(), g.Data4, g.Data4 + 8);
}
GUID GetGuid(const unsigned char* p) {
  GUID g{};
  g.Data1 = Le32(p);
  g.Data2 = Le16(p + 4);
  g.Data3 = Le16(p + 6);
  std::memcpy(g.Data4, p + 8, 8);
  return g;
}

const qvCharConverter& Ansi() {
  static const std::unique_ptr<qvCharConverter> conv(qvCharConverter::Default()->Clone(u"windows-1252"));
  return *conv;
}

// The bytes of one value with its type word, up to the section's end: what a reader needs
// to skip it; 0 when it runs past the end.
size_t ValueLength(const unsigned char* p, size_t room) {
  if (room < 4) return 0;
  const uint16_t type = Le16(p);
  size_t n = 0;
  switch (type) {
    case VT_I2: case VT_UI2: case VT_BOOL: case VT_UI1: case VT_I4: case VT_UI4: case VT_R4: n = 8; break;
    case VT_R8: n = 12; break;
    case VT_LPSTR: case VT_CF:
      if (room < 8) return 0;
      n = 8 + static_cast<size_t>(Le32(p + 4));
      break;
    case VT_LPWSTR:
      if (room < 8) return 0;
      n = 8 + 2 * static_cast<size_t>(Le32(p + 4));
      break;
    default: return room;  // unknown: kept as it stands, up to the end of the section
  }
  if (type == VT_CF && n < 12) return 0;  // a clip record holds at least its format
  return n <= room ? n : 0;
}

}  // namespace

int ParsePropertySet(const std::vector<unsigned char>& s, const GUID& format, PropertyTable& table) {
  table = PropertyTable();
  if (s.size() < kHeaderSize + 20 || s[0] != 0xFE || s[1] != 0xFF) return 0;
  const uint32_t sections = Le32(&s[24]);
  if (sections < 1 || sections > (s.size() - kHeaderSize) / 20) return 0;
  uint32_t offset = Le32(&s[kHeaderSize + 16]);
  for (uint32_t i = 0; i < sections; ++i) {
    const unsigned char* entry = &s[kHeaderSize + 20 * i];
    const GUID g = GetGuid(entry);
    if (std::memcmp(&g, &format, sizeof g) == 0) {
      offset = Le32(entry + 16);
      break;
    }
  }
  if (offset > s.size() || s.size() - offset < 8) return 0;
  const unsigned char* sec = &s[offset];
  const size_t size = Le32(sec);
  const uint32_t count = Le32(sec + 4);
  if (size < 8 || size > s.size() - offset || count > (size - 8) / 8) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = Le32(sec + 8 + 8 * i);
    const uint32_t at = Le32(sec + 12 + 8 * i);
    if (at < 8 || at >= size) return 0;
    const unsigned char* v = sec + at;
    const size_t room = size - at;
    if (id == kDictionaryId) {
      if (room < 4) return 0;
      const uint32_t entries = Le32(v);
      size_t pos = 4;
      if (entries > room / 8) return 0;
      for (uint32_t e = 0; e < entries; ++e) {
        if (room - pos < 8) return 0;
        const uint32_t pid = Le32(v + pos);
        const uint32_t bytes = Le32(v + pos + 4);
        pos += 8;
        if (bytes > room - pos) return 0;
        uint32_t text = bytes;
        while (text && v[pos + text - 1] == 0) --text;
        table.names[pid] = qvString(reinterpret_cast<const char*>(v + pos), text, &Ansi());
        pos += bytes;
      }
      continue;
    }
    const size_t n = ValueLength(v, room);
    if (!n) return 0;
    if (id != kCodePageId) table.values[id].assign(v, v + n);
  }
  return 1;
}

std::vector<unsigned char> WritePropertySet(const PropertyTable& table, const GUID& format) {
  std::vector<unsigned char> out;
  Put16(out, 0xFFFE);
  Put16(out, 0);
  Put32(out, 0x00020006);
  out.insert(out.end(), 16, 0);
  Put32(out, 1);
  PutGuid(out, format);
  Put32(out, kHeaderSize + 20);

  // The values first, each with its offset in the section; the table goes in front.
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> parts;
  if (!table.names.empty()) {
    std::vector<unsigned char> d;
    Put32(d, static_cast<uint32_t>(table.names.size()));
    for (const auto& [id, name] : table.names) {
      const uint32_t bytes = Ansi().ConvertToMB(nullptr, 0, name, name.Length());
      std::vector<char> text(bytes + 1, 0);
      Ansi().ConvertToMB(text.data(), bytes + 1, name, name.Length());
      Put32(d, id);
      Put32(d, bytes + 1);
      d.insert(d.end(), text.begin(), text.begin() + bytes);
      d.push_back(0);
    }
    Pad4(d);
    parts.emplace_back(kDictionaryId, std::move(d));
  }
  {
    std::vector<unsigned char> cp;
    Put16(cp, VT_I2);
    Put16(cp, 0);
    Put16(cp, kAnsiCodePage);
    Put16(cp, 0);
    parts.emplace_back(kCodePageId, std::move(cp));
  }
  for (const auto& [id, bytes] : table.values) {
    std::vector<unsigned char> v = bytes;
    Pad4(v);
    parts.emplace_back(id, std::move(v));
  }
  std::vector<unsigned char> section;
  const uint32_t tableEnd = 8 + 8 * static_cast<uint32_t>(parts.size());
  uint32_t at = tableEnd;
  Put32(section, 0);  // the size, set below
  Put32(section, static_cast<uint32_t>(parts.size()));
  for (const auto& [id, bytes] : parts) {
    Put32(section, id);
    Put32(section, at);
    at += static_cast<uint32_t>(bytes.size());
  }
  for (const auto& part : parts) section.insert(section.end(), part.second.begin(), part.second.end());
  const uint32_t size = static_cast<uint32_t>(section.size());
  for (int i = 0; i < 4; ++i) section[i] = static_cast<unsigned char>(size >> (8 * i));
  out.insert(out.end(), section.begin(), section.end());
  return out;
}

qvPropertySetImpl* qvNewCompoundPropertySet(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> dir,
                                            const qvUniqueId& id, const qvFileMode& mode) {
  return new qvMsPropertySetImpl(std::move(doc), std::move(dir), id, mode);
}

// An existing set is read; a missing one starts empty where the file may be written.
qvMsPropertySetImpl::qvMsPropertySetImpl(std::shared_ptr<CompoundDocument> doc, std::shared_ptr<CompoundNode> dir,
                                         const qvUniqueId& id, const qvFileMode& mode)
    : doc_(std::move(doc)), dir_(std::move(dir)), id_(id), writable_(mode.Access() != qvFileMode::kRead) {
  const qvString name(id_);
  if (writable_ && !doc_->Writable()) CompoundFail(kPropSetFailed, name, nullptr);
  std::shared_ptr<CompoundNode> element = dir_->Child(name);
  if (element && element->storage) element = element->Child(qvString(u"CONTENTS"));
  if (!element) {
    if (!writable_) CompoundFail(kPropSetFailed, name, nullptr);
    return;
  }
  if (element->storage || !ParsePropertySet(doc_->Bytes(*element), id_.GetGUID(), table_))
    CompoundFail(kPropSetFailed, name, "the property set is damaged");
}

void qvMsPropertySetImpl::Fail(uint16_t error, const qvPropertyId& id) const {
  CompoundFail(error, id.GetName().IsEmpty() ? qvString(id_) : id.GetName(), nullptr);
}

void qvMsPropertySetImpl::Get(const qvPropertyId& id, qvPropertyValue& value) {
  auto found = table_.values.find(static_cast<uint32_t>(id.GetId()));
  if (found == table_.values.end()) return;
  const std::vector<unsigned char>& v = found->second;
  const unsigned char* p = v.data();
  switch (Le16(p)) {
    case VT_I2: value.SetQVS16(static_cast<int16_t>(Le16(p + 4))); break;
    case VT_I4: value.SetQVS32(static_cast<int32_t>(Le32(p + 4))); break;
    case VT_R4: {
      float f;
      const uint32_t bits = Le32(p + 4);
      std::memcpy(&f, &bits, 4);
      value.SetFLOAT(f);
      break;
    }
    case VT_R8: {
      double d;
      const uint64_t bits = Le32(p + 4) | static_cast<uint64_t>(Le32(p + 8)) << 32;
      std::memcpy(&d, &bits, 8);
      value.SetDOUBLE(d);
      break;
    }
    case VT_BOOL: value.SetQVBOOL(static_cast<int16_t>(Le16(p + 4))); break;
    case VT_UI1: value.SetQVU8(p[4]); break;
    case VT_UI2: value.SetQVU16(Le16(p + 4)); break;
    case VT_UI4: value.SetQVU32(Le32(p + 4)); break;
    case VT_LPSTR: {
      const uint32_t n = Le32(p + 4);
      std::string text(reinterpret_cast<const char*>(p + 8), n);
      value.SetCHAR(text.c_str());  // ends at the first NUL
      break;
    }
    case VT_LPWSTR: {
      const uint32_t n = Le32(p + 4);
      std::vector<char16_t> text(n + 1, 0);
      for (uint32_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(Le16(p + 8 + 2 * i));
      value.SetWCHAR(text.data());
      break;
    }
    case VT_CF: {
      const uint32_t size = Le32(p + 4);
      value.SetQVCLIPDATA(p + 12, size - 4);
      break;
    }
    default: break;  // a kind this system does not use: the value stays as it was
  }
}

int qvMsPropertySetImpl::Set(const qvPropertyId& id, const qvPropertyValue& value) {
  std::vector<unsigned char> v;
  auto word = [&](uint16_t type) {
    Put16(v, type);
    Put16(v, 0);
  };
  switch (value.GetType()) {
    case qvPropEmpty: case qvPropS8: case qvPropStream: return 1;  // not stored
    case qvPropU8: word(VT_UI1), v.push_back(value.GetQVU8()); break;
    case qvPropS16: word(VT_I2), Put16(v, static_cast<uint16_t>(value.GetQVS16())); break;
    case qvPropU16: word(VT_UI2), Put16(v, value.GetQVU16()); break;
    case qvPropS32: word(VT_I4), Put32(v, static_cast<uint32_t>(value.GetQVS32())); break;
    case qvPropU32: word(VT_UI4), Put32(v, value.GetQVU32()); break;
    case qvPropBool: word(VT_BOOL), Put16(v, static_cast<uint16_t>(value.GetQVBOOL())); break;
    case qvPropFloat: {
      uint32_t bits;
      const float f = value.GetFLOAT();
      std::memcpy(&bits, &f, 4);
      word(VT_R4), Put32(v, bits);
      break;
    }
    case qvPropDouble: {
      uint64_t bits;
      const double d = value.GetDOUBLE();
      std::memcpy(&bits, &d, 8);
      word(VT_R8), Put32(v, static_cast<uint32_t>(bits)), Put32(v, static_cast<uint32_t>(bits >> 32));
      break;
    }
    case qvPropChar: {
      const char* text = value.GetCHAR();
      const uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
      word(VT_LPSTR), Put32(v, n);
      v.insert(v.end(), text, text + n);
      break;
    }
    case qvPropWChar: {
      const char16_t* text = value.GetWCHAR();
      const uint32_t n = qvString::StringLength(text) + 1;
      word(VT_LPWSTR), Put32(v, n);
      for (uint32_t i = 0; i < n; ++i) Put16(v, text[i]);
      break;
    }
    case qvPropClipData: {
      const tagQVCLIPDATA clip = value.GetQVCLIPDATA();
      word(VT_CF), Put32(v, clip.size + 4), Put32(v, 3);
      v.insert(v.end(), clip.data, clip.data + clip.size);
      break;
    }
  }
  if (!writable_) Fail(kPropWriteFailed, id);
  const uint32_t pid = static_cast<uint32_t>(id.GetId());
  if (pid == kDictionaryId || pid == kCodePageId) Fail(kPropWriteFailed, id);  // the set's own entries
  table_.values[pid] = std::move(v);
  if (id.GetName().IsEmpty()) table_.names.erase(pid);
  else table_.names[pid] = id.GetName();
  return 1;
}

int qvMsPropertySetImpl::Delete(const qvPropertyId& id) {
  if (!writable_) Fail(kPropDeleteFailed, id);
  table_.values.erase(static_cast<uint32_t>(id.GetId()));
  table_.names.erase(static_cast<uint32_t>(id.GetId()));
  return 1;
}

// The whole set goes to its stream; a non-simple set read before becomes a simple one.
int qvMsPropertySetImpl::Commit(const qvPropertyId& id) {
  if (!writable_) Fail(kPropCommitFailed, id);
  const qvString name(id_);
  auto node = std::make_shared<CompoundNode>();
  node->name = name;
  node->bytes = WritePropertySet(table_, id_.GetGUID());
  dir_->Remove(name);
  dir_->children.push_back(std::move(node));
  doc_->Changed();
  return 1;
}
