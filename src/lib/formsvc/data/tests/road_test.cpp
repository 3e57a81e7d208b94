// The road of an XML data import: an application model with the data factory, the import's
// options, records walked through the window whole and record by record, values with their
// content types and match kinds.
#include <gtest/gtest.h>

#include "lib/formsvc/data/tests/data_fixture.h"

namespace {

// Loads one invoices document whole and then record by record, and requires the same dataWalk text
// from both, whatever window is set. A second test goes through the application model instead,
// where the registered factory supplies the data model on request.
const char* kInvoices =
    "<?xml version=\"1.0\"?>\n"
    "<invoices xmlns:kivo=\"http://ns.vorlane.com/schema/kivo-data/1.0/\">\n"
    "  <invoice no=\"1\">\n"
    "    <customer>Ann</customer>\n"
    "    <line><item>pen</item><amount>12</amount></line>\n"
    "    <line><item>ink</item><amount kivo:match=\"many\">3</amount></line>\n"
    "    <?vorlane page?>\n"
    "    <note>See <b>terms</b> below</note>\n"
    "    <html><p xmlns=\"http://www.w3.org/1999/xhtml\">Hi <i>there</i></p></html>\n"
    "  </invoice>\n"
    "  <invoice no=\"2\"><customer>Bob</customer><line><item>pad</item><amount>4</amount></line></invoice>\n"
    "  <invoice no=\"3\"><customer>Cy</customer></invoice>\n"
    "</invoices>\n";

TEST(DataRoad, WholeAndIncrementalGiveTheSameRecords) {
  const std::vector<std::pair<const char*, const char*>> options = {{"data_record", "invoice"},
                                                                   {"data_attributes", "preserve"}};
  auto whole = dataLoad(kInvoices, 0, options);
  // In the walk text a match other than once follows the value in braces, so many gives 3{2}, and
  // a content type follows in square brackets. The processing instruction and the white space
  // between elements leave no trace.
  const std::string expected =
      "#1 invoice: no=1;customer=Ann;line(dataGroup):line/item=pen;line/amount=12;line(dataGroup):line/item=ink;"
      "line/amount=3{2};note=See terms below;note/=See ;note/b=terms;note/= below;html=Hi there[text/html];|"
      "#2 invoice: no=2;customer=Bob;line(dataGroup):line/item=pad;line/amount=4;|"
      "#3 invoice: no=3;customer=Cy;|";
  EXPECT_EQ(dataWalk(whole->model), expected);
  // The window may be given as two numbers or as one; the load without the option follows after
  // the loop.
  for (const char* window : {"0,0", "1,1", "0"}) {
    auto options2 = options;
    options2.push_back({"data_window", window});
    auto inc = dataLoad(kInvoices, 1, options2);
    EXPECT_EQ(dataWalk(inc->model), expected) << window;
  }
  auto inc = dataLoad(kInvoices, 1, options);
  EXPECT_EQ(dataWalk(inc->model), expected) << "no window option";
}

TEST(DataRoad, ApplicationModelFindsOrCreatesItsDataModel) {
  KivoAppModel app;
  app.addFactory(KivoDataModelFactory());
  // With 0 the call just looks, and finds null; with 1 it creates the model, which a later look
  // then returns.
  EXPECT_TRUE(KivoDataModel::getDataModel(app, 0).isNull());
  KivoDataModel made = KivoDataModel::getDataModel(app, 1);
  ASSERT_FALSE(made.isNull());
  EXPECT_EQ(KivoDataModel::getDataModel(app, 0), made);
  EXPECT_EQ(dataText(made.getClassName()), "dataModel");
  EXPECT_EQ(dataText(made.getAliasNode().getName()), "data");
  EXPECT_EQ(app.getContext(), app);
}

}  // namespace
