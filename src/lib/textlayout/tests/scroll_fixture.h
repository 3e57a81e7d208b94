// The text scroller's test host: the host window's absolute coordinates are the view's
// shifted by an origin the test sets, and invalidations go to the environment there (so a
// window repaints them), each noted.
#pragma once

#include <string>
#include <vector>

#include "lib/graphics/env.h"
#include "lib/graphics/testing/recording_driver.h"
#include "lib/textlayout/scroller.h"

class TestTextScroller : public qvTextScroller {
 public:
  void InvalidateEnvArea(qvGfxEnv* env, const qvRect& area, int erase) override {
    invalidated.push_back(GfxText(area));
    env->InvalidateArea(EnvRelToAbs(env, area), erase);
  }
  qvRect EnvRelToAbs(qvGfxEnv*, const qvRect& area) override { return area + origin; }

  qvCoordPair origin{qvUnitSpan(qvUnitSpan::UnitInch, 0), qvUnitSpan(qvUnitSpan::UnitInch, 0)};
  std::vector<std::string> invalidated;
};
