// Script arguments and the numeric and length values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "lib/forms/kivo.h"
#include "lib/forms/kivoarg.h"
#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivoenum.h"
#include "lib/forms/kivoproperty.h"
#include "lib/forms/tests/raised.h"

namespace {

// Has nothing but a class name, as the tests need only its identity and its reference count.
class ArgTarget : public KivoObjectImpl {
 public:
  const qvString& getClassName() const override { return Kivo::nodeTag(); }
};

class ArgTargetHandle : public KivoObject {
 public:
  // The handle holds one reference to the new object, the starting point for the counts checked
  // below.
  ArgTargetHandle() : KivoObject(new ArgTarget) {}
};

TEST(KivoArg, ConversionsAndKinds) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // A double is read as an integer only if it is whole and fits in 32 bits: 2.0 gives 2 and -2^31
  // still fits, but -2.5, 2^31, NaN and infinity raise. Integers widen to double. Booleans and
  // integers do not convert into each other, and a string is not parsed as a number.
  const struct {
    const char* what;
    std::function<void(KivoArg&)> set;
    // Returns double so that one table can hold integer, boolean and double results; every 32-bit
    // integer is exact in a double, which allows the plain equality check below.
    std::function<double(const KivoArg&)> get;
    double expected;  // unused when an error is expected
    uint16_t error;
  } cases[] = {
      {"2.0 as integer", [](KivoArg& a) { a.setDouble(2.0); }, [](const KivoArg& a) { return a.getInteger(); }, 2, 0},
      {"-2.5 as integer", [](KivoArg& a) { a.setDouble(-2.5); }, [](const KivoArg& a) { return a.getInteger(); }, 0, 29194},
      {"NaN as integer", [nan](KivoArg& a) { a.setDouble(nan); }, [](const KivoArg& a) { return a.getInteger(); }, 0, 29194},
      {"inf as integer", [inf](KivoArg& a) { a.setDouble(-inf); }, [](const KivoArg& a) { return a.getInteger(); }, 0, 29194},
      {"2^31 as integer", [](KivoArg& a) { a.setDouble(2147483648.0); }, [](const KivoArg& a) { return a.getInteger(); }, 0, 29194},
      {"-2^31 as integer", [](KivoArg& a) { a.setDouble(-2147483648.0); }, [](const KivoArg& a) { return a.getInteger(); }, -2147483648.0, 0},
      {"7 as double", [](KivoArg& a) { a.setInteger(7); }, [](const KivoArg& a) { return a.getDouble(); }, 7.0, 0},
      {"bool 5", [](KivoArg& a) { a.setBool(5); }, [](const KivoArg& a) { return a.getBool(); }, 1, 0},
      {"bool as integer", [](KivoArg& a) { a.setBool(1); }, [](const KivoArg& a) { return a.getInteger(); }, 0, 29194},
      {"integer as bool", [](KivoArg& a) { a.setInteger(1); }, [](const KivoArg& a) { return a.getBool(); }, 0, 29194},
      {"empty as double", [](KivoArg&) {}, [](const KivoArg& a) { return a.getDouble(); }, 0, 29194},
      {"string as integer", [](KivoArg& a) { a.setString(u"3"); }, [](const KivoArg& a) { return a.getInteger(); }, 0, 29194},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each row, so that "empty as double" reads an argument nothing was ever stored in.
    KivoArg arg;
    c.set(arg);
    double got = 0;
    const KivoRaised r = kivoRaised([&] { got = c.get(arg); });
    EXPECT_EQ(r.id, c.error);
    if (!c.error) {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST(KivoArg, SetStringAfterSetObjectReleasesTheObject) {
  const ArgTargetHandle target;
  KivoArg arg;
  arg.setObject(target);
  EXPECT_EQ(arg.getArgType(), KivoArg::kObject);
  // One reference is the handle's and one the argument's. The copy below adds a third, and storing
  // a string in arg gives one back, so the count returns to 2.
  EXPECT_EQ(target.getObjPtr()->refCount(), 2);
  const KivoArg copy(arg);
  EXPECT_EQ(target.getObjPtr()->refCount(), 3);
  arg.setString(u"x");
  EXPECT_EQ(target.getObjPtr()->refCount(), 2);
  // The argument now holds a string, and asking for the object raises instead of returning a null
  // one.
  EXPECT_EQ(kivoRaised([&] { arg.getObject(); }).id, 29194);
  EXPECT_EQ(kivoText(arg.getString()), "x");
  // The copy has a reference of its own and still yields the object after arg let go of it.
  EXPECT_EQ(copy.getObject(), target);
}

struct TextCase {
  const char* what;
  // A function rather than a finished value, so that an error in the constructor is raised inside
  // kivoRaised and not while the table is built. Returning KivoAttribute lets one table mix all
  // the value types.
  std::function<KivoAttribute()> make;
  const char* text;  // the value's text; unused when an error is expected
  uint16_t error;
};

void checkTexts(const TextCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(cases[i].what);
    std::string got;
    // Construction and conversion to text both run inside the call, so an error from either is
    // caught.
    const KivoRaised r = kivoRaised([&] { got = kivoText(qvString(cases[i].make())); });
    EXPECT_EQ(r.id, cases[i].error) << r.text;
    // The expected text is a null pointer in the error rows and must not be compared with a
    // string.
    if (!cases[i].error) {
      EXPECT_EQ(got, cases[i].text);
    }
  }
}

TEST(KivoValues, FromText) {
  qvString null;
  // A null string is not the same as an empty one: KivoInt gives 0 for null but raises for empty
  // text, while KivoBool takes both as false.
  null.SetNull(1);
  // Text has to match as a whole: " 1" and "01" are no booleans, and "12abc" is no integer.
  // Doubles print without trailing zeros, so 2.0 at precision 3 gives "2". An inch has 72000
  // counts here, which makes 36000 of them "0.5in". The largest millipoint length is 2147483647,
  // the 32-bit limit.
  const TextCase cases[] = {
      {"bool empty", [] { return KivoBool(qvString(u"")); }, "0", 0},
      {"bool null", [null] { return KivoBool(null); }, "0", 0},
      {"bool 1", [] { return KivoBool(qvString(u"1")); }, "1", 0},
      {"bool yes", [] { return KivoBool(qvString(u"yes")); }, nullptr, 29216},
      {"bool 01", [] { return KivoBool(qvString(u"01")); }, nullptr, 29216},
      {"bool blank 1", [] { return KivoBool(qvString(u" 1")); }, nullptr, 29216},
      {"bool true", [] { return KivoBool(qvString(u"true")); }, nullptr, 29216},
      {"int 12abc", [] { return KivoInt(qvString(u"12abc")); }, nullptr, 29194},
      {"int empty", [] { return KivoInt(qvString(u"")); }, nullptr, 29194},
      {"int null", [null] { return KivoInt(null); }, "0", 0},
      {"int -42", [] { return KivoInt(qvString(u"-42")); }, "-42", 0},
      {"int above int32", [] { return KivoInt(qvString(u"2147483648")); }, nullptr, 29194},
      {"double 2.5", [] { return KivoDouble(2.5, 3); }, "2.5", 0},
      {"double 2.0", [] { return KivoDouble(2.0, 3); }, "2", 0},
      {"double from text", [] { return KivoDouble(0.0, 0).newAttribute(u"0.123456704"); }, "0.1234567", 0},
      {"double not a number", [] { return KivoDouble(qvString(u"1.5x"), 3); }, nullptr, 29194},
      {"double null", [null] { return KivoDouble(null, 3); }, "0", 0},
      {"measurement", [] { return KivoMeasurement(qvString(u"2.5cm")); }, "2.5cm", 0},
      {"measurement in", [] { return KivoMeasurement(qvUnitSpan(qvUnitSpan::UnitInch, 36000)); }, "0.5in", 0},
      // Lengths their unit cannot hold are this library's error, not the unit classes'.
      {"measurement of 84 digits",
       [] { return KivoMeasurement(qvString(("1" + std::string(82, '9') + "2pt").c_str())); }, nullptr, 29194},
      {"measurement past 32 bits", [] { return KivoMeasurement(qvString(u"2147484mp")).newAttribute(u"2147484in"); },
       nullptr, 29194},
      {"measurement at the edge", [] { return KivoMeasurement(qvString(u"2147483647mp")); }, "2147483647mp", 0},
      {"int through newAttribute", [] { return KivoInt(1).newAttribute(u"17"); }, "17", 0},
      {"bool through newAttribute", [] { return KivoBool::False.newAttribute(u"1"); }, "1", 0},
  };
  checkTexts(cases, std::size(cases));
  // The message has to quote the rejected text and name the expected type.
  const KivoRaised yes = kivoRaised([] { KivoBool(qvString(u"yes")); });
  EXPECT_NE(yes.text.find("yes"), std::string::npos) << yes.text;
  EXPECT_NE(yes.text.find("boolean"), std::string::npos) << yes.text;
}

TEST(KivoValues, BooleansShareTheTwoStatics) {
  // Every nonzero number given here becomes the same true value: 7 equals True, and 3 reads back
  // as true.
  EXPECT_EQ(KivoBool(7), KivoBool::True);
  EXPECT_EQ(KivoBool(qvString(u"0")), KivoBool::False);
  EXPECT_EQ(KivoBool(KivoBool::True.newAttribute(u"")), KivoBool::False);
  EXPECT_TRUE(KivoBool(3).getValue());
}

TEST(KivoValues, DoublePrecisionIsShared) {
  KivoDouble a(1.23456, 5);
  const KivoDouble b(a);
  // The precision belongs to the value both handles refer to. It is changed through a after b was
  // made, yet b prints 1.23456 as "1.23".
  a.setPrecision(2);
  EXPECT_EQ(kivoText(qvString(b)), "1.23");
}

TEST(KivoMeasurement, UnitsAndValues) {
  // The spans are whole counts of a fine unit: 72000 to the inch, 250000 to the centimetre, 25000
  // to the millimetre, 1000 to the point and 1 to the millipoint. So 500000 counts are 2cm and
  // 75000 are 3mm. The micro-inch span has a million counts to the inch.
  const struct {
    const char* what;
    qvUnitSpan span;
    const KivoUnitEnum& units;
    // First the figure in the measurement's own unit, then the same length in each of the five
    // units.
    double value, in, mm, pt, cm, mp;
  } cases[] = {
      {"1in in code 3", qvUnitSpan(qvUnitSpan::UnitInch, 72000), KivoUnitEnum::INCH, 1.0, 1.0, 25.4, 72.0, 2.54, 72000.0},
      {"1in in micro-inches", qvUnitSpan(qvUnitSpan::UnitInchMicro, 1000000), KivoUnitEnum::INCH, 1.0, 1.0, 25.4, 72.0, 2.54, 72000.0},
      {"2cm", qvUnitSpan(qvUnitSpan::UnitCentimetre, 500000), KivoUnitEnum::CENTIMETER, 2.0, 2 / 2.54, 20.0, 72 * 2 / 2.54, 2.0, 72000 * 2 / 2.54},
      {"10pt", qvUnitSpan(qvUnitSpan::UnitPoint, 10000), KivoUnitEnum::POINT, 10.0, 10 / 72.0, 254 / 72.0, 10.0, 25.4 / 72.0, 10000.0},
      {"3mm", qvUnitSpan(qvUnitSpan::UnitMillimetre, 75000), KivoUnitEnum::MILLIMETER, 3.0, 3 / 25.4, 3.0, 72 * 3 / 25.4, 0.3, 72000 * 3 / 25.4},
      {"500mp", qvUnitSpan(qvUnitSpan::UnitMillipoint, 500), KivoUnitEnum::MILLIPOINT, 500.0, 500 / 72000.0, 0.5 * 25.4 / 72, 0.5, 0.5 * 2.54 / 72, 500.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const KivoMeasurement m(c.span);
    // Both inch codes report the same unit, whatever their count size.
    EXPECT_EQ(m.getUnits(), c.units);
    // Conversions go through whole fine counts: within one count of the exact figure.
    EXPECT_NEAR(m.getValue(), c.value, 1e-4);
    // Each tolerance is one count of the target unit: 1/72000 inch, 1/25000 = 0.00004 millimetre,
    // 1/1000 point, 1/250000 = 0.000004 centimetre and 1 millipoint.
    EXPECT_NEAR(m.getValueAsUnit(KivoUnitEnum::INCH), c.in, 1.0 / 72000);
    EXPECT_NEAR(m.getValueAsUnit(KivoUnitEnum::MILLIMETER), c.mm, 0.00004);
    EXPECT_NEAR(m.getValueAsUnit(KivoUnitEnum::POINT), c.pt, 0.001);
    EXPECT_NEAR(m.getValueAsUnit(KivoUnitEnum::CENTIMETER), c.cm, 0.000004);
    EXPECT_NEAR(m.getValueAsUnit(KivoUnitEnum::MILLIPOINT), c.mp, 1.0);
  }
  // Compared exactly: an inch is 72 points of 1000 counts, so nothing is lost in rounding.
  EXPECT_EQ(KivoMeasurement(qvUnitSpan(qvUnitSpan::UnitInch, 72000)).getValueAsUnit(KivoUnitEnum::POINT), 72.0);
  EXPECT_EQ(KivoMeasurement(qvString(u"1in")).getValueAsUnit(KivoUnitEnum(qvString(u"mp"))), 72000.0);
  // A unit value that is none of the five statics.
  const KivoUnitEnum feet{KivoProperty(qvObjWrap(new KivoUnitEnumImpl(u"ft")))};
  // An unknown unit gives 0 and raises nothing, so callers cannot tell it from a zero length.
  EXPECT_EQ(KivoMeasurement(qvString(u"1in")).getValueAsUnit(feet), 0.0);
  // 20,000 inches fit in inch counts (1.44e9) but not in millimetre ones (1.27e10).
  const KivoMeasurement wide(qvString(u"20000in"));
  // In points the length needs 1440000 * 1000 = 1.44e9 counts, which is below the 32-bit limit of
  // about 2.147e9.
  EXPECT_EQ(wide.getValueAsUnit(KivoUnitEnum::POINT), 1440000.0);
  EXPECT_EQ(kivoRaised([&] { wide.getValueAsUnit(KivoUnitEnum::MILLIMETER); }).id, 29194);
  // A null measurement has no unit to report. The id differs from 16985, which stands for a value
  // of the wrong kind.
  EXPECT_EQ(kivoRaised([] { KivoMeasurement().getUnits(); }).id, 16986);
}

TEST(KivoValues, FromPropertyChecksTheKind) {
  const KivoProperty intProperty{qvObjWrap(KivoInt(5))};
  // With parentheses in place of the braces this would declare a function. The property holds
  // nothing, and converting it gives null values of each type tried below without an error.
  const KivoProperty nullProperty{qvObjWrap()};
  EXPECT_EQ(KivoInt(intProperty).getValue(), 5);
  EXPECT_TRUE(KivoBool(nullProperty).isNull());
  EXPECT_TRUE(KivoMeasurement(nullProperty).isNull());
  // The braces matter here as well: KivoBool(intProperty) as a statement would declare a new
  // variable of that name and check nothing. An integer is refused by each of the other value
  // types, with no attempt to convert it.
  EXPECT_EQ(kivoRaised([&] { KivoBool{intProperty}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { KivoDouble{intProperty}; }).id, 16985);
  EXPECT_EQ(kivoRaised([&] { KivoMeasurement{intProperty}; }).id, 16985);
  // A wrapped string object is not an attribute at all, so even the general KivoAttribute refuses
  // it.
  EXPECT_EQ(kivoRaised([] { KivoAttribute{qvObjWrap(new qvStrWrapperImpl(u"x"))}; }).id, 16985);
}

}  // namespace
