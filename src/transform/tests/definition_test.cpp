#include "transform/tests/transform_fixture.h"

namespace {

using transtest::Agent;

TEST(TransDefinition, Placeholder) {
  Agent a;
  EXPECT_EQ(a.Load("O N 0 N N N N O\nE x * '' 1 1 1 0 0 0 0\n#startscript *\n#endscript\n"), 0);
}

}  // namespace
