// MAPI buffers (a buffer owns what is allocated more onto it), row sets and address lists,
// copies of property values, and GUIDs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "port/mapi/mapi.h"

namespace port::mapi {

namespace {

// Hands out memory blocks that carry a hidden head just before the address the caller sees, and
// builds the copying and freeing of property values on top of them. MAPIAllocateBuffer makes such
// a block, MAPIAllocateMore records further blocks in its head, and MAPIFreeBuffer releases the
// lot in one call. Copies of values go either into one block sized beforehand (ScDupPropset) or
// onto an existing one (PropCopyMore); both measure with PointedSize and fill with CopyPointed, so
// these two must agree on sizes for every type. GUID comparison and conversion to and from text
// stand apart and use plain malloc memory.
struct alignas(16) BufferHead {
  std::vector<void*>* more = nullptr;
  uint64_t magic = 0x4D41504942554621ull;
};

// Valid only for an address MAPIAllocateBuffer returned: it steps back over the head. A block from
// MAPIAllocateMore has no head in front of it.
BufferHead* HeadOf(void* p) { return reinterpret_cast<BufferHead*>(static_cast<char*>(p) - sizeof(BufferHead)); }

// Bytes a value points to.
std::size_t PointedSize(const SPropValue& v) {
  switch (PropType(v.ulPropTag)) {
    case PT_STRING8: return v.Value.lpszA ? std::strlen(v.Value.lpszA) + 1 : 0;
    case PT_BINARY: return v.Value.bin.cb;
    case PT_CLSID: return v.Value.lpguid ? sizeof(GUID) : 0;
    case PT_MV_I2: return v.Value.MVi.cValues * sizeof(int16_t);
    case PT_MV_LONG: return v.Value.MVl.cValues * sizeof(int32_t);
    case PT_MV_CURRENCY: return v.Value.MVcur.cValues * sizeof(int64_t);
    // The pointer array comes first and the texts follow it: with 8-byte pointers, "ab" and "c"
    // need 16 + 3 + 2 = 21 bytes.
    case PT_MV_STRING8: {
      std::size_t n = v.Value.MVszA.cValues * sizeof(char*);
      for (ULONG i = 0; i < v.Value.MVszA.cValues; ++i) n += std::strlen(v.Value.MVszA.lppszA[i]) + 1;
      return n;
    }
    default: return 0;
  }
}

// Copies what source points to into place (PointedSize bytes) and points dest there.
void CopyPointed(SPropValue& dest, const SPropValue& source, char* place) {
  // Copies the tag, plain numbers and element counts; the cases below then only redirect pointers.
  // A null text or GUID stays null because its case does nothing.
  dest = source;
  switch (PropType(source.ulPropTag)) {
    case PT_STRING8:
      if (source.Value.lpszA) {
        std::strcpy(place, source.Value.lpszA);
        dest.Value.lpszA = place;
      }
      break;
    case PT_BINARY:
      if (source.Value.bin.cb) std::memcpy(place, source.Value.bin.lpb, source.Value.bin.cb);
      dest.Value.bin.lpb = reinterpret_cast<uint8_t*>(place);
      break;
    case PT_CLSID:
      if (source.Value.lpguid) {
        std::memcpy(place, source.Value.lpguid, sizeof(GUID));
        dest.Value.lpguid = reinterpret_cast<GUID*>(place);
      }
      break;
    case PT_MV_I2:
      std::memcpy(place, source.Value.MVi.lpi, source.Value.MVi.cValues * sizeof(int16_t));
      dest.Value.MVi.lpi = reinterpret_cast<int16_t*>(place);
      break;
    case PT_MV_LONG:
      std::memcpy(place, source.Value.MVl.lpl, source.Value.MVl.cValues * sizeof(int32_t));
      dest.Value.MVl.lpl = reinterpret_cast<int32_t*>(place);
      break;
    case PT_MV_CURRENCY:
      std::memcpy(place, source.Value.MVcur.lpcur, source.Value.MVcur.cValues * sizeof(int64_t));
      dest.Value.MVcur.lpcur = reinterpret_cast<int64_t*>(place);
      break;
    case PT_MV_STRING8: {
      auto** strings = reinterpret_cast<char**>(place);
      // The texts start right behind the pointer array, the same layout PointedSize measured.
      char* text = place + source.Value.MVszA.cValues * sizeof(char*);
      for (ULONG i = 0; i < source.Value.MVszA.cValues; ++i) {
        std::strcpy(text, source.Value.MVszA.lppszA[i]);
        strings[i] = text;
        text += std::strlen(text) + 1;
      }
      dest.Value.MVszA.lppszA = strings;
      break;
    }
    default: break;
  }
}

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16, 20 becomes 32.
std::size_t Aligned(std::size_t n) { return (n + 15) & ~std::size_t{15}; }

}  // namespace

bool GUID::operator==(const GUID& o) const {
  return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && std::memcmp(data4, o.data4, 8) == 0;
}

// These ids differ only in data1 and are compared by value with operator==, so a caller's own copy
// of an id works as well.
const IID IID_IMAPIPropData{0x0002031A, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IStream{0x0000000C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMessage{0x00020307, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID PS_PUBLIC_STRINGS{0x00020329, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT MAPIAllocateBuffer(ULONG size, void** out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  // calloc hands the caller zeroed memory, and a request for 0 bytes still gets one, so success
  // always yields a usable address.
  void* raw = std::calloc(1, sizeof(BufferHead) + (size ? size : 1));
  if (!raw) return MAPI_E_NOT_ENOUGH_MEMORY;
  new (raw) BufferHead;
  *out = static_cast<char*>(raw) + sizeof(BufferHead);
  return S_OK;
}

// Ties a zeroed block to parent's lifetime. Parent must itself come from MAPIAllocateBuffer; the
// new block must not be passed to MAPIFreeBuffer, as the parent's head frees it.
HRESULT MAPIAllocateMore(ULONG size, void* parent, void** out) {
  if (!parent || !out) return MAPI_E_INVALID_PARAMETER;
  BufferHead* head = HeadOf(parent);
  if (head->magic != BufferHead().magic) return MAPI_E_INVALID_PARAMETER;
  void* raw = std::calloc(1, size ? size : 1);
  if (!raw) return MAPI_E_NOT_ENOUGH_MEMORY;
  if (!head->more) head->more = new std::vector<void*>;
  head->more->push_back(raw);
  *out = raw;
  return S_OK;
}

ULONG MAPIFreeBuffer(void* buffer) {
  if (!buffer) return 0;
  BufferHead* head = HeadOf(buffer);
  if (head->more) {
    for (void* p : *head->more) std::free(p);
    delete head->more;
  }
  head->magic = 0;
  std::free(head);
  return 0;
}

// Every row's values are a buffer of their own, so they go first, while the row array that points
// to them still exists.
void FreeProws(SRowSet* rows) {
  if (!rows) return;
  for (ULONG i = 0; i < rows->cRows; ++i) MAPIFreeBuffer(rows->aRow[i].lpProps);
  MAPIFreeBuffer(rows);
}

void FreePadrlist(ADRLIST* list) {
  if (!list) return;
  for (ULONG i = 0; i < list->cEntries; ++i) MAPIFreeBuffer(list->aEntries[i].rgPropVals);
  MAPIFreeBuffer(list);
}

// Copies the values into a single buffer: the array first, then what each value points to, each
// piece starting on a 16-byte step. One MAPIFreeBuffer releases everything. The sizing loop and
// the copying loop must advance by the same amounts. A count of 0 gives a valid, empty buffer.
HRESULT ScDupPropset(int count, const SPropValue* values, void** out) {
  if (count < 0 || (count && !values) || !out) return MAPI_E_INVALID_PARAMETER;
  std::size_t total = Aligned(sizeof(SPropValue) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) total += Aligned(PointedSize(values[i]));
  void* buffer = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(total), &buffer); hr != S_OK) return hr;
  auto* dest = static_cast<SPropValue*>(buffer);
  char* place = static_cast<char*>(buffer) + Aligned(sizeof(SPropValue) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    CopyPointed(dest[i], values[i], place);
    place += Aligned(PointedSize(values[i]));
  }
  *out = buffer;
  return S_OK;
}

HRESULT PropCopyMore(SPropValue* dest, const SPropValue* source, void* parent) {
  if (!dest || !source || !parent) return MAPI_E_INVALID_PARAMETER;
  const std::size_t n = PointedSize(*source);
  void* place = nullptr;
  // Values that point to nothing, such as numbers, need no block. Allocating before the copy
  // leaves dest untouched on failure.
  if (n) {
    if (HRESULT hr = MAPIAllocateMore(static_cast<ULONG>(n), parent, &place); hr != S_OK) return hr;
  }
  CopyPointed(*dest, *source, static_cast<char*>(place));
  return S_OK;
}

bool CLSIDFromText(const char* text, CLSID* out) {
  unsigned a = 0, b = 0, c = 0, d[8] = {};
  int used = 0;
  // Accepts only the braced form of 38 characters: 32 hex digits, 4 hyphens, 2 braces. The 11
  // conversions do not include %n, which is stored only once the closing brace has matched, so
  // used == 38 also proves the brace was there.
  if (!text || std::strlen(text) != 38 ||
      std::sscanf(text, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &a, &b, &c, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5],
                  &d[6], &d[7], &used) != 11 ||
      used != 38)
    return false;
  out->data1 = a;
  out->data2 = static_cast<uint16_t>(b);
  out->data3 = static_cast<uint16_t>(c);
  for (int i = 0; i < 8; ++i) out->data4[i] = static_cast<uint8_t>(d[i]);
  return true;
}

int32_t StringFromCLSID(const CLSID& id, char** out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  // 38 characters and the terminator. The caller frees this with CoTaskMemFree; it has no buffer
  // head, so MAPIFreeBuffer must not be used on it.
  auto* text = static_cast<char*>(std::malloc(39));
  if (!text) return MAPI_E_NOT_ENOUGH_MEMORY;
  std::snprintf(text, 39, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.data1, id.data2, id.data3,
                id.data4[0], id.data4[1], id.data4[2], id.data4[3], id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  *out = text;
  return S_OK;
}

void CoTaskMemFree(void* p) { std::free(p); }

}  // namespace port::mapi
