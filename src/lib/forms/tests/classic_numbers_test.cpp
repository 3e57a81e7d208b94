// Decimal texts of documents under a thread locale whose decimal separator is a comma: the
// values still write and read ".". The comma locale is compiled by localedef into a
// temporary directory.
#include <gtest/gtest.h>

#include <locale.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/forms/kivoattribute.h"
#include "lib/forms/kivooption.h"
#include "lib/forms/tests/raised.h"
#include "lib/platform/tests/comma_locale.h"

namespace {

using qvtest::CommaLocale;

TEST(KivoClassicNumbers, DocumentsKeepThePointUnderACommaLocale) {
  const CommaLocale comma;
  ASSERT_TRUE(comma.ready()) << "localedef could not compile de_DE";
  // The locale is in force: the utility library's own conversion writes a comma here.
  qvString plain;
  plain.Number(2.5, 1, 1);
  ASSERT_EQ(kivoText(plain), "2,5");

  EXPECT_EQ(kivoText(qvString(KivoDouble(2.5, 3))), "2.5");
  EXPECT_EQ(KivoDouble(qvString(u"2.5"), 3).getValue(), 2.5);
  EXPECT_EQ(kivoText(qvString(KivoMeasurement(qvString(u"2.5cm")))), "2.5cm");
  KivoOption scale(u"scale", u"%lf");
  scale.setValue(u"0.75", 0);
  EXPECT_EQ(scale.getDouble(), 0.75);
  // And the thread's locale is back afterwards.
  plain.Number(0.5, 1, 1);
  EXPECT_EQ(kivoText(plain), "0,5");
}

}  // namespace
