// qvUnitSpan: the one length type of the libraries. A span is a whole number of fine counts
// and a unit code saying what one count measures. The low four bits of a code are its
// resolution family; spans of one family count in the same step, so mixing them needs no
// arithmetic. Mixed-unit arithmetic and comparison convert the right operand into the
// left one's unit first.
//
//   code  unit          counts per unit  family  counts per inch  name text
//   0     inch          1,000,000        0       1,000,000        17104
//   1     centimetre    250,000          1       635,000          17105
//   2     point         10,000           2       720,000          17106
//   3     inch          72,000           3       72,000           17104
//   17    millimetre    25,000           1       635,000          17108
//   19    point         1,000            3       72,000           17106
//   35    millipoint    1                3       72,000           17109
//   255   none: a bare number            15
//
// Every unit error, and every count that would not fit 32 bits, raises 17107 with the
// offending unit code.
#pragma once

#include <atomic>
#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"

class qvStreamFile;

class qvUnitSpan : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16508;
  static constexpr uint16_t kUnitError = 17107;

  enum UnitCode : uint32_t {
    UnitInchMicro = 0,
    UnitCentimetre = 1,
    UnitPointFine = 2,
    UnitInch = 3,
    UnitMillimetre = 17,
    UnitPoint = 19,
    UnitMillipoint = 35,
    UnitNone = 255,
  };

  qvUnitSpan() : unit_(DefaultUnits()) {}
  qvUnitSpan(UnitCode u, int32_t v) : unit_(u), value_(v) {}
  qvUnitSpan(UnitCode target, UnitCode source, int32_t v) : unit_(target), value_(ConvertUnit(target, source, v)) {}
  qvUnitSpan(double amount, UnitCode u) : unit_(u), value_(UnitToValue(amount, u)) {}
  explicit qvUnitSpan(const qvString& text) { SetFromText(text, UnitNone); }
  explicit qvUnitSpan(int32_t v) : unit_(UnitNone), value_(v) {}
  qvUnitSpan(const qvUnitSpan&) = default;
  // Registers the prototype of type 16508.
  explicit qvUnitSpan(const qvRegObj&);

  qvObj* NewInstance() const override { return new qvUnitSpan(); }
  uint16_t Type() const override { return kTypeId; }
  int IsDerivedFrom(uint16_t t) const override { return t == kTypeId || qvArchObj::IsDerivedFrom(t); }
  void Deserialize(qvStreamFile* s) override;
  void Serialize(qvStreamFile* s, unsigned long flags) const override;

  int32_t Value() const { return value_; }
  void Value(int32_t v) { value_ = v; }
  UnitCode Units() const { return unit_; }
  void Units(UnitCode u) { unit_ = u; }
  void Set(UnitCode u, int32_t v) { unit_ = u, value_ = v; }
  void ChangeUnits(UnitCode u) { value_ = ConvertUnit(u, unit_, value_), unit_ = u; }
  int32_t ValueAsUnit(UnitCode u) const { return ConvertUnit(u, unit_, value_); }
  double UnitsPerInch() const { return UnitsPerInch(unit_); }
  static double UnitsPerInch(UnitCode u);
  qvUnitSpan& Abs();
  qvUnitSpan& Grid(const qvUnitSpan& step);
  qvUnitSpan& Round(const qvUnitSpan& step);
  static uint16_t Version() { return 1; }

  static UnitCode DefaultUnits() { return static_cast<UnitCode>(defaultUnit_.load(std::memory_order_relaxed)); }
  static void DefaultUnits(UnitCode u);
  static const qvUnitSpan& Zero();

  void Text(qvString& out, unsigned digits, int trim) const;
  operator qvString() const;  // NOLINT: eight decimals, zeros kept
  void SetFromText(const qvString& text, UnitCode fallback);
  qvUnitSpan& operator=(const qvString& text) { return SetFromText(text, UnitNone), *this; }
  static UnitCode StringToUnit(const qvString& name, UnitCode fallback);
  static void UnitToString(UnitCode u, qvString& out);

  // The value in target counts; identity within a family.
  static int32_t ConvertUnit(UnitCode target, UnitCode source, int32_t v) {
    return ((target ^ source) & 0xF) == 0 ? v : ConvertReally(target, source, v);
  }
  static int32_t UnitToValue(double amount, UnitCode u);
  // x rounded to the nearest count, halves away from zero; 17107 with u when that count
  // does not fit 32 bits or x is not a number.
  static int32_t RoundCount(long double x, UnitCode u);
  static double ValueToUnit(int32_t v, UnitCode u);

  qvUnitSpan& operator=(const qvUnitSpan&) = default;
  qvUnitSpan& operator=(int32_t v) { return Set(UnitNone, v), *this; }
  qvUnitSpan& operator+=(const qvUnitSpan& o);
  qvUnitSpan& operator-=(const qvUnitSpan& o);
  qvUnitSpan operator+(const qvUnitSpan& o) const { return qvUnitSpan(*this) += o; }
  qvUnitSpan operator-(const qvUnitSpan& o) const { return qvUnitSpan(*this) -= o; }
  qvUnitSpan operator-() const;
  qvUnitSpan& operator*=(int32_t n);
  qvUnitSpan operator*(int32_t n) const { return qvUnitSpan(*this) *= n; }
  // Truncates toward zero; a zero divisor gives 0.
  qvUnitSpan& operator/=(int32_t n);
  qvUnitSpan operator/(int32_t n) const { return qvUnitSpan(*this) /= n; }
  // Rounds to the nearest count, halves away from zero.
  qvUnitSpan& operator*=(double f);
  qvUnitSpan operator*(double f) const { return qvUnitSpan(*this) *= f; }
  // The ratio of the two lengths; 0.0 for a zero divisor.
  double operator/(const qvUnitSpan& o) const;

  bool operator==(const qvUnitSpan& o) const { return value_ == Other(o); }
  bool operator!=(const qvUnitSpan& o) const { return value_ != Other(o); }
  bool operator<(const qvUnitSpan& o) const { return value_ < Other(o); }
  bool operator<=(const qvUnitSpan& o) const { return value_ <= Other(o); }
  bool operator>(const qvUnitSpan& o) const { return value_ > Other(o); }
  bool operator>=(const qvUnitSpan& o) const { return value_ >= Other(o); }

 private:
  static int32_t ConvertReally(UnitCode target, UnitCode source, int32_t v);
  int32_t Other(const qvUnitSpan& o) const { return ConvertUnit(unit_, o.unit_, o.value_); }

  static std::atomic<uint32_t> defaultUnit_;
  UnitCode unit_ = UnitInch;
  int32_t value_ = 0;
};

void UnitSpanFileSave(const qvUnitSpan& span, qvStreamFile* s, unsigned long flags);
void UnitSpanFileRead(qvUnitSpan& span, qvStreamFile* s);
