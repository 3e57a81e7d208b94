// Property values to and from the store's text, property objects, tables and streams.
#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "port/mapi/mapi_objects.h"

namespace port::mapi {

namespace {

// Texts and binaries longer than this come only through OpenProperty (hex doubles binaries).
constexpr std::size_t kMaxGetPropsBytes = 4096;

std::string Number(int64_t v) { return std::to_string(v); }

// Succeeds only when the whole text is one decimal number that fits 64 bits: "12x" stops at the x
// and an empty text is refused up front. errno is cleared first because strtoll sets it on
// overflow but never resets it.
bool ParseInt(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end && *end == 0;
}

// Copies the text with its terminator onto parent, which must be a MAPIAllocateBuffer block; the
// copy is freed along with it.
HRESULT AllocString(const std::string& text, void* parent, char** out) {
  void* p = nullptr;
  if (HRESULT hr = MAPIAllocateMore(static_cast<ULONG>(text.size() + 1), parent, &p); hr != S_OK) return hr;
  std::memcpy(p, text.c_str(), text.size() + 1);
  *out = static_cast<char*>(p);
  return S_OK;
}


// Whether a row matches a restriction.
bool Matches(const std::vector<ms::Property>& row, const SRestriction& r) {
  switch (r.rt) {
    // AND and OR recurse into their parts and stop at the first that decides. With no parts, AND
    // matches every row and OR matches none.
    case RES_AND:
      for (ULONG i = 0; i < r.res.resAnd.cRes; ++i)
        if (!Matches(row, r.res.resAnd.lpRes[i])) return false;
      return true;
    case RES_OR:
      // The OR list is read through resAnd as well.
      for (ULONG i = 0; i < r.res.resAnd.cRes; ++i)
        if (Matches(row, r.res.resAnd.lpRes[i])) return true;
      return false;
    case RES_CONTENT: {
      const ms::Property* p = FindProp(row, r.res.resContent.ulPropTag);
      if (!p || p->values.empty() || !r.res.resContent.lpProp ||
          PropType(r.res.resContent.lpProp->ulPropTag) != PT_STRING8 || !r.res.resContent.lpProp->Value.lpszA)
        return false;
      std::string have = p->values.front(), want = r.res.resContent.lpProp->Value.lpszA;
      // Folds A to Z only; other bytes compare as they are.
      if (r.res.resContent.ulFuzzyLevel & FL_IGNORECASE) have = LowerAscii(have), want = LowerAscii(want);
      // The low 16 bits choose how to compare, the high bits hold flags such as FL_IGNORECASE.
      // With prefix and ignore-case set, a stored "Inbox" and a wanted "IN" become "inbox" and
      // "in", and comparing the first 2 characters matches. A stored text shorter than the wanted
      // one cannot match as a prefix.
      switch (r.res.resContent.ulFuzzyLevel & 0xFFFF) {
        case FL_PREFIX: return have.compare(0, want.size(), want) == 0;
        case FL_SUBSTRING: return have.find(want) != std::string::npos;
        default: return have == want;
      }
    }
    case RES_PROPERTY: {
      // Equality is the only relation supported; others match no row.
      if (r.res.resProperty.relop != RELOP_EQ || !r.res.resProperty.lpProp) return false;
      const ms::Property* p = FindProp(row, r.res.resProperty.ulPropTag);
      // The wanted value is turned into store text and compared as text, element by element, so a
      // number matches only if the row holds it in the form Number writes.
      auto want = FromValue(*r.res.resProperty.lpProp);
      return p && want && p->values == want->values;
    }
    default: return false;
  }
}

// Reads and writes a string that belongs to the owner, through one shared cursor. The stream holds
// a reference on the owner so that the string's holder outlives it. Writes change the owner's
// string at once, with no commit step here.
class Stream : public Counted<IStream> {
 public:
  Stream(IUnknown* owner, std::string* bytes) : owner_(owner), bytes_(bytes) { owner_->AddRef(); }
  ~Stream() override { owner_->Release(); }
  HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
    if (HRESULT hr = Hooked("IStream::Read"); hr != S_OK) return hr;
    // The inner min keeps the subtraction from wrapping when the string has become shorter than
    // the cursor. With 10 bytes and the cursor at 8, a request for 5 yields 2, and the next one
    // yields 0 with S_OK, which is how a reader recognises the end.
    const std::size_t n = std::min<std::size_t>(size, bytes_->size() - std::min(position_, bytes_->size()));
    if (n) std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
    if (HRESULT hr = Hooked("IStream::Write"); hr != S_OK) return hr;
    // Grows the string only when the write runs past its end, so overwriting in the middle keeps
    // the tail. With 10 bytes and the cursor at 8, writing 5 makes it 13.
    if (bytes_->size() < position_ + size) bytes_->resize(position_ + size);
    if (size) std::memcpy(bytes_->data() + position_, buffer, size);
    position_ += size;
    if (written) *written = size;
    return S_OK;
  }
  HRESULT Stat(STATSTG* stat, ULONG) override {
    if (!stat) return MAPI_E_INVALID_PARAMETER;
    // The full length, wherever the cursor stands; the other fields are left as the caller had
    // them.
    stat->cbSize = bytes_->size();
    return S_OK;
  }

 private:
  IUnknown* owner_;
  std::string* bytes_;
  std::size_t position_ = 0;
};

}  // namespace

// Translates the store's last error, so call it right after the store call that failed. It never
// answers S_OK, even when no specific case fits, so callers can return its result directly.
HRESULT StoreFailure(const ms::MailStore& store) {
  switch (store.LastError()) {
    case ms::StoreError::kNotFound: return MAPI_E_NOT_FOUND;
    case ms::StoreError::kNoAccess: return MAPI_E_NO_ACCESS;
    case ms::StoreError::kBadName: return MAPI_E_INVALID_PARAMETER;
    case ms::StoreError::kDamaged: return MAPI_E_CALL_FAILED;
    default: return MAPI_E_CALL_FAILED;
  }
}

// Matches the whole tag, type included. The pointer leads into props and is good only until that
// vector changes.
const ms::Property* FindProp(const std::vector<ms::Property>& props, ULONG tag) {
  for (const auto& p : props)
    if (p.tag == tag) return &p;
  return nullptr;
}

// Gives nothing for a type the store cannot hold, for a null text, GUID or list element, and for a
// binary that claims bytes but has no pointer. ToValue is the reverse, so a type added to one
// needs its case in the other.
std::optional<ms::Property> FromValue(const SPropValue& v) {
  ms::Property p;
  p.tag = v.ulPropTag;
  const PropValueUnion& u = v.Value;
  switch (PropType(v.ulPropTag)) {
    case PT_I2: p.values = {Number(u.i)}; break;
    case PT_LONG: p.values = {Number(u.l)}; break;
    // Any non-zero flag is stored as "1", so equal booleans also compare equal as text in Matches.
    case PT_BOOLEAN: p.values = {u.b ? "1" : "0"}; break;
    case PT_CURRENCY: p.values = {Number(u.cur)}; break;
    case PT_SYSTIME: p.values = {Number(u.ft)}; break;
    case PT_STRING8:
      if (!u.lpszA) return std::nullopt;
      p.values = {u.lpszA};
      break;
    case PT_BINARY:
      // An empty binary may have a null pointer; it becomes one empty text.
      if (u.bin.cb && !u.bin.lpb) return std::nullopt;
      p.values = {ms::HexBytes(std::string_view(reinterpret_cast<const char*>(u.bin.lpb), u.bin.cb))};
      break;
    case PT_CLSID: {
      if (!u.lpguid) return std::nullopt;
      char* text = nullptr;
      StringFromCLSID(*u.lpguid, &text);
      p.values = {text};
      CoTaskMemFree(text);
      break;
    }
    case PT_MV_I2:
      for (ULONG i = 0; i < u.MVi.cValues; ++i) p.values.push_back(Number(u.MVi.lpi[i]));
      break;
    case PT_MV_LONG:
      for (ULONG i = 0; i < u.MVl.cValues; ++i) p.values.push_back(Number(u.MVl.lpl[i]));
      break;
    case PT_MV_CURRENCY:
      for (ULONG i = 0; i < u.MVcur.cValues; ++i) p.values.push_back(Number(u.MVcur.lpcur[i]));
      break;
    case PT_MV_STRING8:
      for (ULONG i = 0; i < u.MVszA.cValues; ++i) {
        if (!u.MVszA.lppszA[i]) return std::nullopt;
        p.values.push_back(u.MVszA.lppszA[i]);
      }
      break;
    default: return std::nullopt;
  }
  // Keeps a multi-valued property within the number of fields the message file format allows.
  if (p.values.size() > ms::kMaxValues) return std::nullopt;
  return p;
}

// Builds the value from store text. Whatever it points to is allocated onto parent, so freeing
// parent frees it too. After a failure v may be partly filled and must not be used; ValuesFor
// overwrites it with a PT_ERROR entry.
HRESULT ToValue(const ms::Property& p, SPropValue& v, void* parent) {
  v = SPropValue{};
  v.ulPropTag = p.tag;
  const ULONG type = PropType(p.tag);
  const bool multi = (type & MV_FLAG) != 0;
  // Guarantees that values[0], and numbers[0] for numeric types, exist in the single-valued cases
  // below. A multi-valued property may have no elements.
  if (!multi && p.values.size() != 1) return MAPI_E_CALL_FAILED;
  std::vector<int64_t> numbers;
  // Numeric types are parsed before anything is allocated, and one bad element fails the whole
  // property.
  if (type != PT_STRING8 && type != PT_BINARY && type != PT_CLSID && type != PT_MV_STRING8) {
    for (const auto& text : p.values) {
      int64_t n = 0;
      if (!ParseInt(text, n)) return MAPI_E_CALL_FAILED;
      numbers.push_back(n);
    }
  }
  const ULONG count = static_cast<ULONG>(p.values.size());
  void* array = nullptr;
  // Reserves room for at least one element, so an empty list still gets a non-null pointer.
  auto alloc = [&](std::size_t each) { return MAPIAllocateMore(static_cast<ULONG>(each * (count ? count : 1)), parent, &array); };
  switch (type) {
    case PT_I2: v.Value.i = static_cast<int16_t>(numbers[0]); return S_OK;
    case PT_LONG: v.Value.l = static_cast<int32_t>(numbers[0]); return S_OK;
    case PT_BOOLEAN: v.Value.b = numbers[0] ? 1 : 0; return S_OK;
    case PT_CURRENCY: v.Value.cur = numbers[0]; return S_OK;
    case PT_SYSTIME: v.Value.ft = numbers[0]; return S_OK;
    case PT_STRING8: return AllocString(p.values[0], parent, &v.Value.lpszA);
    case PT_BINARY: {
      auto bytes = ms::BytesFromHex(p.values[0]);
      if (!bytes) return MAPI_E_CALL_FAILED;
      // The extra byte is zero and not counted in cb.
      if (HRESULT hr = MAPIAllocateMore(static_cast<ULONG>(bytes->size() + 1), parent, &array); hr != S_OK) return hr;
      std::memcpy(array, bytes->data(), bytes->size());
      v.Value.bin = {static_cast<ULONG>(bytes->size()), static_cast<uint8_t*>(array)};
      return S_OK;
    }
    case PT_CLSID: {
      if (HRESULT hr = MAPIAllocateMore(sizeof(GUID), parent, &array); hr != S_OK) return hr;
      v.Value.lpguid = static_cast<GUID*>(array);
      // Needs the braced form that FromValue writes through StringFromCLSID.
      return CLSIDFromText(p.values[0].c_str(), v.Value.lpguid) ? S_OK : MAPI_E_CALL_FAILED;
    }
    case PT_MV_I2:
      if (HRESULT hr = alloc(sizeof(int16_t)); hr != S_OK) return hr;
      v.Value.MVi = {count, static_cast<int16_t*>(array)};
      for (ULONG i = 0; i < count; ++i) v.Value.MVi.lpi[i] = static_cast<int16_t>(numbers[i]);
      return S_OK;
    case PT_MV_LONG:
      if (HRESULT hr = alloc(sizeof(int32_t)); hr != S_OK) return hr;
      v.Value.MVl = {count, static_cast<int32_t*>(array)};
      for (ULONG i = 0; i < count; ++i) v.Value.MVl.lpl[i] = static_cast<int32_t>(numbers[i]);
      return S_OK;
    case PT_MV_CURRENCY:
      if (HRESULT hr = alloc(sizeof(int64_t)); hr != S_OK) return hr;
      v.Value.MVcur = {count, static_cast<int64_t*>(array)};
      for (ULONG i = 0; i < count; ++i) v.Value.MVcur.lpcur[i] = numbers[i];
      return S_OK;
    case PT_MV_STRING8:
      if (HRESULT hr = alloc(sizeof(char*)); hr != S_OK) return hr;
      v.Value.MVszA = {count, static_cast<char**>(array)};
      for (ULONG i = 0; i < count; ++i)
        if (HRESULT hr = AllocString(p.values[i], parent, &v.Value.MVszA.lppszA[i]); hr != S_OK) return hr;
      return S_OK;
    default: return MAPI_E_INVALID_TYPE;
  }
}

// Answers in request order: values[i] belongs to tags[i], or to props[i] when tags is null. The
// array is the buffer itself and texts, binaries and lists hang on it, so one MAPIFreeBuffer frees
// the result. A missing property gives a positive warning, so callers must test for hr < 0, not
// for hr != S_OK.
HRESULT ValuesFor(const std::vector<ms::Property>& props, const SPropTagArray* tags, ULONG* count,
                  SPropValue** values, bool whole) {
  if (!count || !values) return MAPI_E_INVALID_PARAMETER;
  std::vector<const ms::Property*> chosen;
  std::vector<ULONG> missing;
  const ULONG n = tags ? tags->cValues : static_cast<ULONG>(props.size());
  void* buffer = nullptr;
  // At least one slot, so an empty request still returns a buffer to free.
  if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(sizeof(SPropValue) * (n ? n : 1)), &buffer); hr != S_OK)
    return hr;
  auto* out = static_cast<SPropValue*>(buffer);
  bool someMissing = false;
  for (ULONG i = 0; i < n; ++i) {
    const ms::Property* p = nullptr;
    if (tags) {
      const ULONG want = tags->aulPropTag[i];
      // The first match wins. A request of type PT_UNSPECIFIED matches by id alone, so 0x00370000
      // finds 0x0037001E.
      for (const auto& q : props)
        if (q.tag == want || (PropType(want) == PT_UNSPECIFIED && PropId(q.tag) == PropId(want))) {
          p = &q;
          break;
        }
    } else {
      p = &props[i];
    }
    // As a server does, GetProps leaves long texts and binaries to OpenProperty.
    const bool large = !whole && p && !p->values.empty() && p->values[0].size() > kMaxGetPropsBytes &&
                       (PropType(p->tag) == PT_STRING8 || PropType(p->tag) == PT_BINARY);
    // A value that fails to convert is reported like a missing one, so one damaged property does
    // not spoil the others. Size is judged on the stored text: a binary of 2049 bytes is 4098 hex
    // digits and already too large.
    if (!p || large || ToValue(*p, out[i], buffer) != S_OK) {
      out[i] = SPropValue{};
      // Keeps the id and replaces the type, so the caller can still tell which property the error
      // is for.
      out[i].ulPropTag = PropTag(PT_ERROR, tags ? PropId(tags->aulPropTag[i]) : PropId(props[i].tag));
      out[i].Value.err = large ? MAPI_E_NOT_ENOUGH_MEMORY : MAPI_E_NOT_FOUND;
      someMissing = true;
    }
  }
  *count = n;
  *values = out;
  // A warning, as MAPI gives when some asked-for properties are missing: not a failure.
  return someMissing ? Hr(0x00040380) : S_OK;
}

// Texts are streamed straight into the value in file_.props. Binaries are kept as raw bytes in
// streams_, not as the hex text of the property list, and are looked up only there. Other types
// have no stream and give null.
template <class I>
std::string* PropObject<I>::StreamTarget(ULONG tag, bool create) {
  if (PropType(tag) == PT_STRING8) {
    for (auto& p : file_.props)
      if (p.tag == tag && p.values.size() == 1) return &p.values[0];
    if (!create) return nullptr;
    file_.Set(tag, std::string());
    return &file_.Find(tag)->values[0];
  }
  if (PropType(tag) != PT_BINARY) return nullptr;
  for (auto& [t, bytes] : streams_)
    if (t == tag) return &bytes;
  if (!create) return nullptr;
  streams_.emplace_back(tag, std::string());
  return &streams_.back().second;
}

// The hook is asked before the arguments are looked at, under a name made from Kind(), such as
// "IMAPIProp::GetProps"; the other methods here do the same. Long values come back as PT_ERROR,
// since whole is left false.
template <class I>
HRESULT PropObject<I>::GetProps(const SPropTagArray* tags, ULONG, ULONG* count, SPropValue** values) {
  if (HRESULT hr = Hooked(std::string(Kind()) + "::GetProps"); hr != S_OK) return hr;
  return ValuesFor(file_.props, tags, count, values);
}

// Changes only the list in memory; SaveChanges makes it last. Values are applied one by one, so
// those before a rejected one stay set.
template <class I>
HRESULT PropObject<I>::SetProps(ULONG count, const SPropValue* values, void*) {
  if (HRESULT hr = Hooked(std::string(Kind()) + "::SetProps"); hr != S_OK) return hr;
  if (count && !values) return MAPI_E_INVALID_PARAMETER;
  for (ULONG i = 0; i < count; ++i) {
    auto p = FromValue(values[i]);
    if (!p) return MAPI_E_INVALID_TYPE;
    // A property id holds one value of one type.
    std::erase_if(file_.props, [&](const ms::Property& q) { return PropId(q.tag) == PropId(p->tag); });
    // The new value goes to the end of the list, so replacing a property also moves it.
    file_.props.push_back(std::move(*p));
  }
  return S_OK;
}

// A tag of type PT_UNSPECIFIED removes the property whatever its type. Tags that are not present
// are passed over without an error.
template <class I>
HRESULT PropObject<I>::DeleteProps(const SPropTagArray* tags, void*) {
  if (HRESULT hr = Hooked(std::string(Kind()) + "::DeleteProps"); hr != S_OK) return hr;
  if (!tags) return MAPI_E_INVALID_PARAMETER;
  for (ULONG i = 0; i < tags->cValues; ++i) {
    const ULONG want = tags->aulPropTag[i];
    std::erase_if(file_.props, [&](const ms::Property& q) {
      return q.tag == want || (PropType(want) == PT_UNSPECIFIED && PropId(q.tag) == PropId(want));
    });
  }
  return S_OK;
}

// The base Save() does nothing and succeeds; an object that has something to store overrides it.
template <class I>
HRESULT PropObject<I>::SaveChanges(ULONG) {
  if (HRESULT hr = Hooked(std::string(Kind()) + "::SaveChanges"); hr != S_OK) return hr;
  return Save();
}

// Gives one tag per name, in the order of names, and tags is set only when every name succeeded.
// The id list is allocated onto the returned array, so each failure path frees both with one call.
// With MAPI_CREATE the store is asked to create ids for unknown names.
template <class I>
HRESULT PropObject<I>::GetIDsFromNames(ULONG count, const MAPINAMEID* const* names, ULONG flags,
                                       SPropTagArray** tags) {
  if (HRESULT hr = Hooked(std::string(Kind()) + "::GetIDsFromNames"); hr != S_OK) return hr;
  if (!names || !tags || count == 0 || !profile_.store) return MAPI_E_INVALID_PARAMETER;
  void* buffer = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(sizeof(SPropTagArray), &buffer); hr != S_OK) return hr;
  auto* out = static_cast<SPropTagArray*>(buffer);
  void* ids = nullptr;
  if (HRESULT hr = MAPIAllocateMore(sizeof(ULONG) * count, buffer, &ids); hr != S_OK) {
    MAPIFreeBuffer(buffer);
    return hr;
  }
  auto* list = static_cast<ULONG*>(ids);
  for (ULONG i = 0; i < count; ++i) {
    const MAPINAMEID* n = names[i];
    // Only text names in the PS_PUBLIC_STRINGS set are supported; one other entry fails the whole
    // call.
    if (!n || n->ulKind != MNID_STRING || !n->lpwstrName || !n->lpguid || !(*n->lpguid == PS_PUBLIC_STRINGS)) {
      MAPIFreeBuffer(buffer);
      return MAPI_E_INVALID_PARAMETER;
    }
    std::string name;
    for (const char16_t* c = n->lpwstrName; *c; ++c) {
      // Limits names to ASCII, so narrowing to char loses nothing, and to 256 characters: the test
      // runs before the append, so the 257th character is the first refused.
      if (*c > 0x7F || name.size() > 255) {
        MAPIFreeBuffer(buffer);
        return MAPI_E_INVALID_PARAMETER;
      }
      name += static_cast<char>(*c);
    }
    auto id = profile_.store->NamedId(name, (flags & MAPI_CREATE) != 0);
    if (!id) {
      MAPIFreeBuffer(buffer);
      return StoreFailure(*profile_.store);
    }
    // The tag has no type yet. The caller must put one in before SetProps, since FromValue refuses
    // PT_UNSPECIFIED.
    list[i] = PropTag(PT_UNSPECIFIED, *id);
  }
  out->cValues = count;
  out->aulPropTag = list;
  *tags = out;
  return S_OK;
}

// Offers IStream only. The returned stream starts with one reference, the caller's, and holds one
// on this object until it is released.
template <class I>
HRESULT PropObject<I>::OpenProperty(ULONG tag, const IID* iid, ULONG, ULONG flags, IUnknown** out) {
  if (HRESULT hr = Hooked(std::string(Kind()) + "::OpenProperty"); hr != S_OK) return hr;
  if (!iid || !(*iid == IID_IStream) || !out) return MAPI_E_INTERFACE_NOT_SUPPORTED;
  std::string* bytes = StreamTarget(tag, (flags & MAPI_CREATE) != 0);
  if (!bytes) return MAPI_E_NOT_FOUND;
  // Opening with MAPI_CREATE empties an existing value, so what is written replaces it instead of
  // overwriting its start.
  if (flags & MAPI_CREATE) bytes->clear();
  *out = new Stream(this, bytes);
  return S_OK;
}

template <class I>
HRESULT PropObject<I>::CopyTo(const IID*, IMAPIProp* dest, ULONG) {
  if (HRESULT hr = Hooked(std::string(Kind()) + "::CopyTo"); hr != S_OK) return hr;
  if (!dest) return MAPI_E_INVALID_PARAMETER;
  ULONG count = 0;
  SPropValue* values = nullptr;
  // Asks for whole values, because the limit of GetProps would turn long texts and binaries into
  // errors. Only negative results stop here; the warning about missing values passes.
  if (HRESULT hr = ValuesFor(file_.props, nullptr, &count, &values, true); hr < 0) return hr;
  // Goes through the public interface, so dest can be another kind of object. A PropObject
  // replaces properties with the same id and keeps its others.
  const HRESULT hr = dest->SetProps(count, values, nullptr);
  MAPIFreeBuffer(values);
  return hr;
}

// The template's method bodies are in this source file only, so each interface used with
// PropObject needs a line here or the program will not link.
template class PropObject<IMAPIProp>;
template class PropObject<IMessage>;
template class PropObject<IAttach>;
template class PropObject<IMsgStore>;
template class PropObject<IMAPIFolder>;
template class PropObject<IMAPIFormInfo>;
template class PropObject<IAddrBook>;
template class PropObject<IABContainer>;

// Replaces the column list and leaves the cursor and restriction alone. An empty list makes
// QueryRows return every property of a row.
HRESULT Table::SetColumns(const SPropTagArray* columns, ULONG) {
  if (HRESULT hr = Hooked("IMAPITable::SetColumns"); hr != S_OK) return hr;
  if (!columns) return MAPI_E_INVALID_PARAMETER;
  columns_.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
  return S_OK;
}

HRESULT Table::GetRowCount(ULONG, ULONG* count) {
  if (HRESULT hr = Hooked("IMAPITable::GetRowCount"); hr != S_OK) return hr;
  if (!count) return MAPI_E_INVALID_PARAMETER;
  *count = static_cast<ULONG>(rows_.size());
  return S_OK;
}

HRESULT Table::SeekRow(int32_t bookmark, int32_t rows, int32_t* sought) {
  if (HRESULT hr = Hooked("IMAPITable::SeekRow"); hr != S_OK) return hr;
  if (bookmark != BOOKMARK_BEGINNING) return MAPI_E_INVALID_PARAMETER;
  // From the beginning, a negative count stays at the beginning.
  position_ = rows > 0 ? std::min<std::size_t>(static_cast<std::size_t>(rows), rows_.size()) : 0;
  // Reports where the cursor really landed: seeking 50 in a table of 10 rows gives 10, the end.
  if (sought) *sought = static_cast<int32_t>(position_);
  return S_OK;
}

HRESULT Table::QueryRows(int32_t count, ULONG flags, SRowSet** out) {
  if (HRESULT hr = Hooked("IMAPITable::QueryRows"); hr != S_OK) return hr;
  if (!out || count < 0) return MAPI_E_INVALID_PARAMETER;
  // SeekRow, Restrict and this method keep position_ at or below rows_.size(), so the subtraction
  // cannot wrap. At the end n is 0 and the caller gets an empty set with S_OK.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), rows_.size() - position_);
  void* buffer = nullptr;
  if (HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(sizeof(SRowSet) + sizeof(SRow) * (n ? n : 1)), &buffer);
      hr != S_OK)
    return hr;
  auto* set = static_cast<SRowSet*>(buffer);
  // The row array lies in the same buffer, right behind the set, so FreeProws frees both at once.
  set->aRow = reinterpret_cast<SRow*>(static_cast<char*>(buffer) + sizeof(SRowSet));
  set->cRows = 0;
  std::vector<ULONG> tags = columns_;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& row = rows_[position_ + i];
    SPropTagArray wanted{static_cast<ULONG>(tags.size()), tags.data()};
    SRow& r = set->aRow[i];
    r = SRow{};
    const HRESULT hr = ValuesFor(row, tags.empty() ? nullptr : &wanted, &r.cValues, &r.lpProps);
    // Missing columns only give a warning and show up as PT_ERROR values, so the row is kept.
    if (hr < 0) {
      FreeProws(set);
      return hr;
    }
    // Counted only once the row is complete, so that FreeProws on a failure touches finished rows
    // alone.
    ++set->cRows;
  }
  if (!(flags & TBL_NOADVANCE)) position_ += n;
  *out = set;
  return S_OK;
}

// Filters from all_ each time, so a new restriction replaces the previous one instead of narrowing
// it, and null brings every row back.
HRESULT Table::Restrict(const SRestriction* restriction, ULONG) {
  if (HRESULT hr = Hooked("IMAPITable::Restrict"); hr != S_OK) return hr;
  rows_.clear();
  for (const auto& row : all_)
    if (!restriction || Matches(row, *restriction)) rows_.push_back(row);
  // The old position could lie beyond the new, shorter list.
  position_ = 0;
  return S_OK;
}

// Leaves its mark on the table: columns and restriction stay set afterwards and the cursor ends
// behind the rows returned. A null columns or restriction keeps what the table already had.
HRESULT HrQueryAllRows(IMAPITable* table, const SPropTagArray* columns, const SRestriction* restriction, const void*,
                       int32_t maxRows, SRowSet** rows) {
  if (!table || !rows) return MAPI_E_INVALID_PARAMETER;
  if (columns)
    if (HRESULT hr = table->SetColumns(columns, 0); hr != S_OK) return hr;
  if (restriction)
    if (HRESULT hr = table->Restrict(restriction, 0); hr != S_OK) return hr;
  if (HRESULT hr = table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr); hr != S_OK) return hr;
  // A maxRows of 0 or less means no limit; QueryRows cuts the huge count down to the rows there
  // are.
  return table->QueryRows(maxRows > 0 ? maxRows : 0x7FFFFFFF, 0, rows);
}

}  // namespace port::mapi
