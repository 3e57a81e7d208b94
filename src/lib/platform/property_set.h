// Property sets: tables of typed values keyed by a numeric id, kept in a structured file
// under a format id, like the summary information of a compound document (form name,
// designer, description, version, application name, thumbnail, page count).
#pragma once

#include <cstdint>
#include <memory>

#include "lib/core/qvstring.h"
#include "lib/core/unique_id.h"
#include "lib/platform/file.h"

class qvStreamFile;
class qvStructuredFile;

enum qvPropertyType : int32_t {
  qvPropEmpty = 0,
  qvPropS8 = 1,
  qvPropU8 = 2,
  qvPropS16 = 3,
  qvPropU16 = 4,
  qvPropS32 = 5,
  qvPropU32 = 6,
  qvPropBool = 7,
  qvPropFloat = 8,
  qvPropDouble = 9,
  qvPropChar = 10,
  qvPropWChar = 11,
  qvPropStream = 12,
  qvPropClipData = 13,
};

struct tagQVCLIPDATA {
  uint32_t size;    // the data's length (in storage the length plus 4)
  int32_t format;
  unsigned char* data;
};

class qvPropertyId {
 public:
  qvPropertyId(int32_t id, const qvString& name, qvPropertyType type) : id_(id), name_(name), type_(type) {}
  int32_t GetId() const { return id_; }
  const qvString& GetName() const { return name_; }
  qvPropertyType GetType() const { return type_; }
  bool operator==(const qvPropertyId& o) const { return id_ == o.id_ && name_ == o.name_ && type_ == o.type_; }
  bool operator<(const qvPropertyId& o) const { return id_ < o.id_; }

 private:
  int32_t id_;
  qvString name_;
  qvPropertyType type_;
};

// A tagged value. It owns its text or clip block; a copy owns copies of them. A stream is
// only referred to.
class qvPropertyValue {
 public:
  qvPropertyValue() = default;
  explicit qvPropertyValue(char v) { SetQVS8(v); }
  explicit qvPropertyValue(unsigned char v) { SetQVU8(v); }
  explicit qvPropertyValue(short v) { SetQVS16(v); }
  explicit qvPropertyValue(unsigned short v) { SetQVU16(v); }
  explicit qvPropertyValue(long v) { SetQVS32(static_cast<int32_t>(v)); }
  explicit qvPropertyValue(unsigned long v) { SetQVU32(static_cast<uint32_t>(v)); }
  explicit qvPropertyValue(int flag) { SetQVBOOL(flag); }
  explicit qvPropertyValue(float v) { SetFLOAT(v); }
  explicit qvPropertyValue(double v) { SetDOUBLE(v); }
  explicit qvPropertyValue(const char* text) { SetCHAR(text); }
  explicit qvPropertyValue(const char16_t* text) { SetWCHAR(text); }
  explicit qvPropertyValue(qvStreamFile* stream) { SetSTREAM(stream); }
  qvPropertyValue(const unsigned char* data, unsigned length) { SetQVCLIPDATA(data, length); }
  qvPropertyValue(const qvPropertyValue& o);
  qvPropertyValue& operator=(const qvPropertyValue& o);
  ~qvPropertyValue() { CleanUpHeap(); }

  qvPropertyType GetType() const { return static_cast<qvPropertyType>(type_); }
  void SetQVS8(char v);
  void SetQVU8(unsigned char v);
  void SetQVS16(int16_t v);
  void SetQVU16(uint16_t v);
  void SetQVS32(int32_t v);
  void SetQVU32(uint32_t v);
  void SetQVBOOL(int v);
  void SetFLOAT(float v);
  void SetDOUBLE(double v);
  void SetCHAR(const char* text);
  void SetWCHAR(const char16_t* text);
  void SetSTREAM(qvStreamFile* stream);
  void SetQVCLIPDATA(const unsigned char* data, unsigned length);

  // Getters do not check the kind.
  char GetQVS8() const { return static_cast<char>(value_.i8); }
  unsigned char GetQVU8() const { return value_.u8; }
  int16_t GetQVS16() const { return value_.i16; }
  uint16_t GetQVU16() const { return value_.u16; }
  int32_t GetQVS32() const { return value_.i32; }
  uint32_t GetQVU32() const { return value_.u32; }
  int GetQVBOOL() const { return value_.i32; }
  float GetFLOAT() const { return value_.f; }
  double GetDOUBLE() const { return value_.d; }
  const char* GetCHAR() const { return type_ == qvPropChar ? value_.text : nullptr; }
  const char16_t* GetWCHAR() const { return type_ == qvPropWChar ? value_.wide : nullptr; }
  qvStreamFile* GetSTREAM() const { return type_ == qvPropStream ? value_.stream : nullptr; }
  tagQVCLIPDATA GetQVCLIPDATA() const;

 private:
  void CleanUpHeap();

  int32_t type_ = qvPropEmpty;
  union Value {
    signed char i8;
    unsigned char u8;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    float f;
    double d;
    char* text;
    char16_t* wide;
    qvStreamFile* stream;
    struct {
      uint32_t size;
      int32_t format;
    } clip;
  } value_{};
  unsigned char* clipData_ = nullptr;
};

// The platform side of an open property set.
class qvPropertySetImpl {
 public:
  qvPropertySetImpl() = default;
  qvPropertySetImpl(const qvPropertySetImpl&) = delete;
  qvPropertySetImpl& operator=(const qvPropertySetImpl&) = delete;
  virtual ~qvPropertySetImpl() = default;
  virtual void Get(const qvPropertyId& id, qvPropertyValue& value) = 0;
  virtual int Set(const qvPropertyId& id, const qvPropertyValue& value) = 0;
  virtual int Delete(const qvPropertyId& id) = 0;
  virtual int Commit(const qvPropertyId& id) = 0;
  // The standard summary information ids: "FormName" 2, "Designer" 4, "Description" 6,
  // "Version" 9, any other name 0; application name 18, thumbnail 17, page count 14.
  virtual int SummaryInfoPID(const qvString& name) const;
  virtual int AppNamePID() const { return 18; }
  virtual int ThumbNailPID() const { return 17; }
  virtual int PageCountPID() const { return 14; }
};

// A set named by its format id. It cannot be copied, only moved: it owns its open
// implementation.
class qvPropertySet {
 public:
  explicit qvPropertySet(const qvUniqueId& id);
  explicit qvPropertySet(const qvString& text);
  qvPropertySet(qvPropertySet&&) = default;
  qvPropertySet& operator=(qvPropertySet&&) = default;
  qvPropertySet(const qvPropertySet&) = delete;
  qvPropertySet& operator=(const qvPropertySet&) = delete;
  ~qvPropertySet();

  void Open(qvStructuredFile& file, const qvFileMode& mode);
  int IsOpen() const { return impl_ != nullptr; }
  // Nothing when not open; a value the set does not hold leaves value as it was.
  void GetProperty(const qvPropertyId& id, qvPropertyValue& value);
  // 0 when not open, else 1 (a storage failure raises 16657 to 16660).
  int SetProperty(const qvPropertyId& id, const qvPropertyValue& value);
  int DeleteProperty(const qvPropertyId& id);
  int CommitProperty(const qvPropertyId& id);
  // These need an open set (else 16656).
  int GetSummaryInfoPID(const qvString& name) const;
  int GetAppNamePID() const;
  int GetThumbNailPID() const;
  int GetPageCountPID() const;

  const qvString& Name() const { return name_; }
  const qvUniqueId& Id() const { return id_; }
  // Takes impl (owned); the structured file sets it when it opens the set.
  void Implementation(qvPropertySetImpl* impl);

 private:
  qvPropertySetImpl& Impl() const;

  std::unique_ptr<qvPropertySetImpl> impl_;
  qvUniqueId id_;
  qvString name_;
};
