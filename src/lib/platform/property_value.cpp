// Property values and the set's face over its implementation.
#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/platform/property_set.h"
#include "lib/platform/struct_file.h"

namespace {

// Stores one typed value at a time and forwards property set calls to the attached implementation.
// Each setter releases the old content through CleanUpHeap, then records the new type and data, so
// type_ tells which member of value_ is live. Text and clip data are the value's own heap copies.
// With no implementation attached, the property calls do nothing and the id queries throw.
constexpr uint16_t kPropertySetNotOpen = 16656;

// Copies n + 1 bytes to bring the NUL along: "abc" takes 4. The caller frees the copy with
// delete[].
char* CopyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

char16_t* CopyWide(const char16_t* text) {
  if (!text) return nullptr;
  const uint32_t n = qvString::StringLength(text);
  char16_t* copy = new char16_t[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

}  // namespace

// type_ is read before it is reset, since it alone tells whether value_ holds a text to free.
// clipData_ is kept outside value_ and may be null, so it is deleted without a test. A stream is
// not deleted here.
void qvPropertyValue::CleanUpHeap() {
  if (type_ == qvPropChar) delete[] value_.text;
  if (type_ == qvPropWChar) delete[] value_.wide;
  delete[] clipData_;
  clipData_ = nullptr;
  std::memset(&value_, 0, sizeof value_);
  type_ = qvPropEmpty;
}

qvPropertyValue::qvPropertyValue(const qvPropertyValue& o) { *this = o; }

qvPropertyValue& qvPropertyValue::operator=(const qvPropertyValue& o) {
  // Without this test the default branch would clear the source before copying it.
  if (this == &o) return *this;
  switch (o.type_) {
    case qvPropChar: SetCHAR(o.value_.text); break;
    case qvPropWChar: SetWCHAR(o.value_.wide); break;
    case qvPropClipData:
      SetQVCLIPDATA(o.clipData_, o.value_.clip.size);
      // SetQVCLIPDATA puts 3 here, so the source's format is restored after it.
      value_.clip.format = o.value_.clip.format;
      break;
    // These kinds own no heap data, so a plain copy is enough; a copied stream value shares the
    // pointer.
    default:
      CleanUpHeap();
      type_ = o.type_;
      value_ = o.value_;
  }
  return *this;
}

void qvPropertyValue::SetQVS8(char v) {
  CleanUpHeap();
  type_ = qvPropS8;
  value_.i8 = static_cast<signed char>(v);
}
void qvPropertyValue::SetQVU8(unsigned char v) {
  CleanUpHeap();
  type_ = qvPropU8;
  value_.u8 = v;
}
void qvPropertyValue::SetQVS16(int16_t v) {
  CleanUpHeap();
  type_ = qvPropS16;
  value_.i16 = v;
}
void qvPropertyValue::SetQVU16(uint16_t v) {
  CleanUpHeap();
  type_ = qvPropU16;
  value_.u16 = v;
}
void qvPropertyValue::SetQVS32(int32_t v) {
  CleanUpHeap();
  type_ = qvPropS32;
  value_.i32 = v;
}
void qvPropertyValue::SetQVU32(uint32_t v) {
  CleanUpHeap();
  type_ = qvPropU32;
  value_.u32 = v;
}
void qvPropertyValue::SetQVBOOL(int v) {
  CleanUpHeap();
  type_ = qvPropBool;
  value_.i32 = v;
}
void qvPropertyValue::SetFLOAT(float v) {
  CleanUpHeap();
  type_ = qvPropFloat;
  value_.f = v;
}
void qvPropertyValue::SetDOUBLE(double v) {
  CleanUpHeap();
  type_ = qvPropDouble;
  value_.d = v;
}
// The copy is made before the old text goes: text may be the value's own.
void qvPropertyValue::SetCHAR(const char* text) {
  char* copy = CopyText(text ? text : "");
  CleanUpHeap();
  type_ = qvPropChar;
  value_.text = copy;
}
void qvPropertyValue::SetWCHAR(const char16_t* text) {
  char16_t* copy = CopyWide(text ? text : u"");
  CleanUpHeap();
  type_ = qvPropWChar;
  value_.wide = copy;
}
void qvPropertyValue::SetSTREAM(qvStreamFile* stream) {
  CleanUpHeap();
  type_ = qvPropStream;
  value_.stream = stream;
}
// The bytes are copied before CleanUpHeap, as data may be this value's own buffer. A length of 0
// gets a one-byte buffer and size 0.
void qvPropertyValue::SetQVCLIPDATA(const unsigned char* data, unsigned length) {
  unsigned char* copy = new unsigned char[length ? length : 1];
  if (length && data) std::memcpy(copy, data, length);
  CleanUpHeap();
  type_ = qvPropClipData;
  clipData_ = copy;
  value_.clip.size = length;
  value_.clip.format = 3;
}

// The data pointer returned is the value's own buffer, good only until the value is next set.
tagQVCLIPDATA qvPropertyValue::GetQVCLIPDATA() const {
  if (type_ != qvPropClipData) return {0, 0, nullptr};
  return {value_.clip.size, value_.clip.format, clipData_};
}

// "Designer" gives 4; a name not in the table gives 0.
int qvPropertySetImpl::SummaryInfoPID(const qvString& name) const {
  static const struct {
    const char16_t* name;
    int id;
  } kSummaryIds[] = {{u"FormName", 2}, {u"Description", 6}, {u"Designer", 4}, {u"Version", 9}};
  for (const auto& s : kSummaryIds)
    if (name == qvString(s.name)) return s.id;
  return 0;
}

qvPropertySet::qvPropertySet(const qvUniqueId& id) : id_(id), name_(qvString(id)) {}
// The name is made from the parsed id, not from text, so id_ must be declared before name_.
qvPropertySet::qvPropertySet(const qvString& text) : id_(text), name_(qvString(id_)) {}
qvPropertySet::~qvPropertySet() = default;

void qvPropertySet::Open(qvStructuredFile& file, const qvFileMode& mode) { file.OpenPropertySet(id_, mode, *this); }
// Takes ownership of impl and releases the one held before.
void qvPropertySet::Implementation(qvPropertySetImpl* impl) { impl_.reset(impl); }

qvPropertySetImpl& qvPropertySet::Impl() const {
  if (!impl_) QvExThrow(kPropertySetNotOpen);
  return *impl_;
}

void qvPropertySet::GetProperty(const qvPropertyId& id, qvPropertyValue& value) {
  if (impl_) impl_->Get(id, value);
}
// The implementation's own result is dropped: 1 means its call returned, 0 that none is attached.
int qvPropertySet::SetProperty(const qvPropertyId& id, const qvPropertyValue& value) {
  return impl_ ? (impl_->Set(id, value), 1) : 0;
}
int qvPropertySet::DeleteProperty(const qvPropertyId& id) { return impl_ ? (impl_->Delete(id), 1) : 0; }
int qvPropertySet::CommitProperty(const qvPropertyId& id) { return impl_ ? (impl_->Commit(id), 1) : 0; }
int qvPropertySet::GetSummaryInfoPID(const qvString& name) const { return Impl().SummaryInfoPID(name); }
int qvPropertySet::GetAppNamePID() const { return Impl().AppNamePID(); }
int qvPropertySet::GetThumbNailPID() const { return Impl().ThumbNailPID(); }
int qvPropertySet::GetPageCountPID() const { return Impl().PageCountPID(); }
