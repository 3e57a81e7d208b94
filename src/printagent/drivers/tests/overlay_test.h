// Test support for the overlay tests: a loaded form held in memory whose pages carry the
// given overlays, with the PCL macro texts of a typical form.
#pragma once

#include <string>
#include <vector>

#include "printagent/drivers/tests/driver_fixture.h"

class OverlayTest : public DriverTest {
 protected:
  void SetUp() override;
  // The pages' overlays, in a form stream of their own (8 bytes before the first).
  void UseOverlays(const std::vector<std::string>& overlays);
};
