// GfxCalcArc: the circle of an arc given by its end points and its sweep (whole degrees).
// The centre and radius come out in the default unit; the start and end angles are
// radians, counter-clockwise from the positive x axis with y pointing up, in [0, 2 pi).
// 17458 when the end points coincide or the sweep is 0 or a whole turn or more either way.
#pragma once

#include "lib/core/qvgeometry.h"

void GfxCalcArc(const qvCoordPair& start, const qvCoordPair& end, const qvAngle& sweep, qvCoordPair& centre,
                qvUnitSpan& radius, double& startAngle, double& endAngle);
