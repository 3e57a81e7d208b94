// Loading JMD texts for the JMD tests, and reading rows back by key.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "jobdb/gdb_query.h"
#include "jobdb/jmd.h"
#include "jobdb/tests/jobdb_fixture.h"

class JMDTest : public JobdbTest {
 protected:
  void TearDown() override {
    JMDClose(jmd_);
    jmd_ = nullptr;
    JobdbTest::TearDown();
  }
  // Loads a text written to "jobs.jmd"; the set replaces the one held.
  JMDTables* Load(const std::string& text, const std::string& name = "jobs.jmd") {
    JMDClose(jmd_);
    jmd_ = JMDOpen(Write(name, text).c_str());
    return jmd_;
  }
  // The rows of a kind whose key column equals key, in row order.
  template <typename Row>
  std::vector<Row> Rows(int kind, int column, const char* key) {
    std::vector<Row> out;
    GDBTable* t = jmd_->table[kind];
    GDBQuery* q = GDBQueryStart(t, column, key, true);
    while (std::int32_t n = GDBQueryNext(q)) {
      Row r;
      EXPECT_TRUE(GDBRowGet(t, n, &r));
      out.push_back(r);
    }
    GDBQueryStop(q);
    return out;
  }
  std::string Saved(const std::string& name = "out.jmd") {
    EXPECT_TRUE(JMDSave(jmd_, Path(name).c_str()));
    return ReadFile(Path(name));
  }
  static std::string Header() { return std::string(kJMDHeader) + "\n"; }

  JMDTables* jmd_ = nullptr;
};
