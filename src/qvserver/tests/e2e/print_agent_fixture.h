// A server fixture whose job prints with the real print agent: the sample invoice form
// (PDF) in forms/, the printer DEFAULT a file queue of its own name in output/, and the
// agent's log in agent.log.
#pragma once

#include "printagent/merge/testing/sample_invoice.h"
#include "qvserver/tests/server_fixture.h"

namespace qvtest {

class PrintAgentFixture : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    for (const char* d : {"forms", "output"}) fs::create_directories(dir_ / d);
    ASSERT_TRUE(WriteMdfFile((dir_ / "forms" / "invoice.mdf").string(), SampleInvoiceForm(InvoicePrinter::kPdf)));
    const std::string bin = QV_BIN_DIR;
    WriteJmd("!p DEFAULT DEF " + (dir_ / "output").string() + ",u.pdf * 0\n" + "!x DEFAULT * " + bin +
             "/qvmerge \"@MDFName @InFile -afp" + (dir_ / "forms").string() + "/ -z@PhysicalDev -aii" + bin +
             "/qvmerge.ini -all" + (dir_ / "agent.log").string() + "\"\n");
  }
};

}  // namespace qvtest
