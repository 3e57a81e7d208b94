// Horizontal lines (underline, strike-through) drawn as rules by the page drawing
// module. That module is not part of this build: the call reports it (message -650) and
// gives -99, so decorated text never passes for drawn decorations.
#pragma once

int DrawLineAsRule(int x1, int y1, int x2, int y2, int thickness, int colour);
