// Preferences: named, typed settings of a program or library. A preference's 16-bit id is
// also the resource id of its key name; its section is a resource id or a text. It reads
// and writes its value as text through a preference handler (qvprefhandler.h), and the
// program's preference map (qvprefmap.h) loads it on its first lookup and saves it when it
// has changed.
// Update takes the value of another preference of the same kind; one of another kind
// changes nothing.
//
// Preferences are counted: built with one reference, deleted by the RemoveRef that takes
// the count from 1 to 0. A change through Pref(v) marks the preference changed, which
// also counts as loaded, so a later ConditionalLoad does not overwrite it.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"
#include "lib/core/qvunitspan.h"

class qvPrefHandler;

class qvPreference : public qvObj {
 public:
  static constexpr uint16_t kTypeId = 16574;

  qvPreference(uint16_t id, uint16_t section);
  qvPreference(const qvString& name, uint16_t section);
  qvPreference(const qvPreference& o);
  qvPreference& operator=(const qvPreference&) = delete;

  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvObj::IsDerivedFrom(t); }
  // The value as text, and the value from text.
  virtual void GetPrefString(qvString& out) const = 0;
  virtual void SetPrefString(const qvString& text) = 0;
  virtual void Load(qvPrefHandler& h, const qvString& section);
  virtual void Load(qvPrefHandler& h);
  virtual void Save(qvPrefHandler& h, const qvString& section) const;
  virtual void Save(qvPrefHandler& h) const;
  virtual void Name(const qvString& name) { name_ = name; }
  // Loaded from the resource of the id when still empty.
  virtual const qvString& Name() const;
  virtual uint16_t Id() const { return id_; }
  virtual uint16_t Section() const { return section_; }
  // Loaded from the resource of the section when still empty.
  virtual const qvString& SectionName() const;
  virtual int IsEnabled() const { return enabled_; }
  virtual int IsEquivalent(const qvPreference* other) const;
  virtual void Update(const qvPreference* other) = 0;
  virtual qvPreference* Clone() const = 0;
  virtual void Loaded(int v) { loaded_ = v; }
  virtual int Loaded() const { return loaded_; }
  virtual void ChangedSinceLastSave(int v) { changed_ = v, loaded_ = 1; }
  virtual int ChangedSinceLastSave() const { return changed_; }
  virtual void ConditionalLoad(qvPrefHandler& h);
  virtual void ConditionalSave(qvPrefHandler& h);

  void Section(uint16_t s);
  void Section(const qvString& text) { sectionName_ = text; }
  void AddRef() { ++refs_; }
  void RemoveRef();
  static int AllowJustInTimeResources();
  static void AllowJustInTimeResources(int on);

 protected:
  ~qvPreference() override = default;  // through RemoveRef only
  void LoadStringValue(qvPrefHandler& h, const qvString& section, const qvString& def, qvString& out);
  void SaveStringValue(qvPrefHandler& h, const qvString& section, const qvString& value) const;
  void Enabled(int on) { enabled_ = on; }

 private:
  int refs_ = 1;
  uint16_t id_;
  uint16_t section_;
  mutable qvString sectionName_;
  mutable qvString name_;
  int enabled_ = 1;
  int loaded_ = 0;
  int changed_ = 0;
};

class qvPrefBool : public qvPreference {
 public:
  static constexpr uint16_t kTypeId = 16575;

  explicit qvPrefBool(uint16_t id, int def = 0) : qvPreference(id, 0), default_(def) {}
  qvPrefBool(const qvPrefBool&) = default;

  qvObj* NewInstance() const override { return new qvPrefBool(0); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPreference::IsDerivedFrom(t); }
  void GetPrefString(qvString& out) const override;
  // "y", "ye", "yes" in any case are yes; other text no; empty text the default.
  void SetPrefString(const qvString& text) override;
  int IsEquivalent(const qvPreference* other) const override;
  void Update(const qvPreference* other) override;
  qvPreference* Clone() const override { return new qvPrefBool(*this); }

  int Pref() const { return value_; }
  void Pref(int v);

 private:
  int default_;
  int value_ = 0;
};

class qvPrefNum : public qvPreference {
 public:
  static constexpr uint16_t kTypeId = 16577;

  explicit qvPrefNum(uint16_t id, int32_t def = 0, int suppressMinus = 0)
      : qvPreference(id, 0), default_(def), suppressMinus_(suppressMinus) {}
  qvPrefNum(const qvPrefNum&) = default;

  qvObj* NewInstance() const override { return new qvPrefNum(0); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPreference::IsDerivedFrom(t); }
  void GetPrefString(qvString& out) const override;
  void SetPrefString(const qvString& text) override;
  int IsEquivalent(const qvPreference* other) const override;
  void Update(const qvPreference* other) override;
  qvPreference* Clone() const override { return new qvPrefNum(*this); }

  int32_t Pref() const { return value_; }
  void Pref(int32_t v);
  int SuppressMinus() const { return suppressMinus_; }
  void SuppressMinus(int on) { suppressMinus_ = on; }

 private:
  int32_t default_;
  int32_t value_ = 0;
  int suppressMinus_;
};

class qvPrefUnitCode : public qvPreference {
 public:
  static constexpr uint16_t kTypeId = 16573;

  qvPrefUnitCode(uint16_t id, qvUnitSpan::UnitCode u) : qvPreference(id, 0), default_(u), value_(u) {}
  qvPrefUnitCode(const qvPrefUnitCode&) = default;

  qvObj* NewInstance() const override { return new qvPrefUnitCode(0, qvUnitSpan::UnitInch); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPreference::IsDerivedFrom(t); }
  void GetPrefString(qvString& out) const override { qvUnitSpan::UnitToString(value_, out); }
  void SetPrefString(const qvString& text) override;
  int IsEquivalent(const qvPreference* other) const override;
  void Update(const qvPreference* other) override;
  qvPreference* Clone() const override { return new qvPrefUnitCode(*this); }

  qvUnitSpan::UnitCode Pref() const { return value_; }
  void Pref(qvUnitSpan::UnitCode u);

 private:
  qvUnitSpan::UnitCode default_;
  qvUnitSpan::UnitCode value_;
};

// A text; with respect-empty an explicitly empty text is kept as a single blank, so that
// it survives in the store, where an empty text deletes the key.
class qvPrefString : public qvPreference {
 public:
  static constexpr uint16_t kTypeId = 16576;

  explicit qvPrefString(uint16_t id) : qvPreference(id, 0) {}
  qvPrefString(uint16_t id, const qvString& def, int respectEmpty)
      : qvPreference(id, 0), default_(def), respectEmpty_(respectEmpty) {}
  qvPrefString(const qvPrefString&) = default;

  qvObj* NewInstance() const override { return new qvPrefString(0); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPreference::IsDerivedFrom(t); }
  void GetPrefString(qvString& out) const override;
  void SetPrefString(const qvString& text) override;
  void Load(qvPrefHandler& h, const qvString& section) override;
  void Save(qvPrefHandler& h, const qvString& section) const override;
  using qvPreference::Load;
  using qvPreference::Save;
  int IsEquivalent(const qvPreference* other) const override;
  void Update(const qvPreference* other) override;
  qvPreference* Clone() const override { return new qvPrefString(*this); }

  const qvString& Pref() const { return value_; }
  int RespectEmptyValue() const { return respectEmpty_; }
  void RespectEmptyValue(int on) { respectEmpty_ = on; }

 private:
  qvString default_;
  qvString value_;
  int respectEmpty_ = 0;
};

class qvPrefUnitSpan : public qvPreference {
 public:
  static constexpr uint16_t kTypeId = 16579;

  explicit qvPrefUnitSpan(uint16_t id) : qvPreference(id, 0) {}
  qvPrefUnitSpan(uint16_t id, const qvUnitSpan& def) : qvPreference(id, 0), default_(def), value_(def) {}
  qvPrefUnitSpan(const qvPrefUnitSpan&) = default;

  qvObj* NewInstance() const override { return new qvPrefUnitSpan(0); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPreference::IsDerivedFrom(t); }
  void GetPrefString(qvString& out) const override { value_.Text(out, 8, 0); }
  // Text that names a length too long for 32 bits reads as the default.
  void SetPrefString(const qvString& text) override;
  int IsEquivalent(const qvPreference* other) const override;
  void Update(const qvPreference* other) override;
  qvPreference* Clone() const override { return new qvPrefUnitSpan(*this); }

  const qvUnitSpan& Pref() const { return value_; }
  void Pref(const qvUnitSpan& s);

 private:
  // Spans of different families compare only through a conversion that may fail.
  static bool Same(const qvUnitSpan& a, const qvUnitSpan& b);

  qvUnitSpan default_;
  qvUnitSpan value_;
};

// Binary data, owned and deep-copied.
class qvPrefBinValue {
 public:
  qvPrefBinValue() = default;
  qvPrefBinValue(const void* p, uint32_t n) { Data(p, n); }
  qvPrefBinValue(const qvPrefBinValue& o) { Data(o.data_, o.size_); }
  qvPrefBinValue& operator=(const qvPrefBinValue& o);
  ~qvPrefBinValue() { delete[] data_; }

  // Replaces the bytes with a copy of n bytes at p (none when p is none or n is 0).
  void Data(const void* p, uint32_t n);
  void* Data() const { return data_; }
  uint32_t Size() const { return size_; }
  // The bytes become the decoded text; 16777 for text that is not Base64.
  void Base64(const qvString& text);

 private:
  unsigned char* data_ = nullptr;
  uint32_t size_ = 0;
};

class qvPrefBin : public qvPreference {
 public:
  static constexpr uint16_t kTypeId = 16572;

  explicit qvPrefBin(uint16_t id) : qvPreference(id, 0) {}
  // Takes the other's value through Update, so the copy is marked changed.
  qvPrefBin(const qvPrefBin& o) : qvPreference(o) { Update(&o); }

  qvObj* NewInstance() const override { return new qvPrefBin(0); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvPreference::IsDerivedFrom(t); }
  void GetPrefString(qvString& out) const override { out = text_; }
  // Text that is not Base64 (a damaged store) leaves no bytes.
  void SetPrefString(const qvString& text) override;
  void Update(const qvPreference* other) override;
  qvPreference* Clone() const override { return new qvPrefBin(*this); }

  qvPrefBinValue Data() const { return value_; }
  // A copy of the bytes; the text is their Base64 form in lines of 76 characters.
  void Data(const void* p, uint32_t n);

 private:
  qvPrefBinValue value_;
  qvString text_;
};
