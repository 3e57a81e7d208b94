#include <gtest/gtest.h>
#include "lib/xmldata/import_settings.h"
TEST(XmlImportSettings, Defaults) { qvXMLImportSettings s; EXPECT_EQ(s.orderIsDocument(), 1); }
