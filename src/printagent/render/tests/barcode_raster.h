// Test support for the print agent's barcode symbols: the rules that the recording driver
// saw, as the rectangles that the shared barcode test tools (symbology/testing) rasterise,
// compare with `zint --dump` and decode.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "printagent/drivers/testing/recording_driver.h"
#include "symbology/testing/barcode_tools.h"

namespace barcode_test {

// The rules of width above 0, each turned about its origin as DrawRule turns them.
inline std::vector<Rule> RulesOf(const RecordingDriver& d) {
  std::vector<Rule> out;
  for (const DriverCall& c : d.calls()) {
    if (c.operation != "DrawRule") continue;
    const int x = std::stoi(c.args[0]), top = std::stoi(c.args[1]), bottom = std::stoi(c.args[2]);
    const int w = std::stoi(c.args[3]), rot = std::stoi(c.args[4]);
    const int ox = std::stoi(c.args[5]), oy = std::stoi(c.args[6]);
    if (w <= 0) continue;
    // Corners turned: 90 gives (ox + dy, oy - dx), 180 (ox - dx, oy - dy), 270 (ox - dy, oy + dx).
    auto turn = [&](int px, int py, int& tx, int& ty) {
      const int dx = px - ox, dy = py - oy;
      switch (rot) {
        case 90: tx = ox + dy, ty = oy - dx; break;
        case 180: tx = ox - dx, ty = oy - dy; break;
        case 270: tx = ox - dy, ty = oy + dx; break;
        default: tx = px, ty = py; break;
      }
    };
    int x1, y1, x2, y2;
    turn(x, top, x1, y1);
    turn(x + w, bottom, x2, y2);
    out.push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
  }
  return out;
}

}  // namespace barcode_test
