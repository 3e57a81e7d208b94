// The scanners of the display's point searches (qvTextDisplay::Scan): each line near the
// point is offered to a scanner until one can answer for it; the scanner then completes
// the answer. qvTextScanCaret finds the caret index nearest the point, qvTextScanPick
// what lies under it (an embedded object, else the stream's own pick).
#pragma once

#include "lib/core/qvgeometry.h"
#include "lib/richtext/text_posn.h"

class qvGfxEnv;
class qvTextDispItem;
class qvTextDispLine;
class qvTextStream;

class qvTextScanner {
 public:
  virtual ~qvTextScanner() = default;
  // Whether this line can answer for the point.
  virtual int TryLine(qvTextDispLine& line, const qvCoordPair& point, int isLast) = 0;
  // Completes the answer; its result is the search's.
  virtual int Finish() = 0;
};

class qvTextScanCaret : public qvTextScanner {
 public:
  qvTextScanCaret(qvTextStream* stream, unsigned* result) : stream_(stream), result_(result) {}
  int TryLine(qvTextDispLine& line, const qvCoordPair& point, int isLast) override;
  int Finish() override;

 private:
  qvTextStream* stream_;
  unsigned* result_;
  unsigned candidate_ = 0;
};

class qvTextScanPick : public qvTextScanner {
 public:
  qvTextScanPick(qvTextStream* stream, qvGfxEnv* env) : stream_(stream), env_(env) {}
  int TryLine(qvTextDispLine& line, const qvCoordPair& point, int isLast) override;
  int Finish() override;

 private:
  qvTextStream* stream_;
  qvGfxEnv* env_;
  qvTextDispItem* hitItem_ = nullptr;
  qvCoordPair hitPoint_;
  qvTextPosn hitPosn_;
};
