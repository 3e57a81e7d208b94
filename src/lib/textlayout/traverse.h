// The line walkers: everything that must know where an item of a display line lies, or
// which stream position it stands for, walks the line's items left to right with one of
// these. The walker keeps the pen x and the stream range [before, after) of the current
// item; each kind decides per item whether to go on and what to record.
#pragma once

#include <cstdint>

#include "lib/core/qvunitspan.h"
#include "lib/textlayout/disp_item.h"

class qvTextAttr;
class qvTextDispLine;
class qvTextPosnBase;
class qvTextStream;

class qvTextTraverse {
 public:
  qvTextTraverse(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX);
  qvTextTraverse(const qvTextTraverse&) = default;
  qvTextTraverse& operator=(const qvTextTraverse&) = default;
  virtual ~qvTextTraverse() = default;

  // Visits every item until one answers 0; the result is Done's.
  int Walk();
  // The same over the target line, each item handed over for changing.
  int WalkModify();
  // Takes o's state; the next walk goes on at o's current item.
  void CopyState(const qvTextTraverse& o);

  virtual int Visit(const qvTextDispItem&) { return 0; }
  virtual int Modify(qvTextDispItem*) { return 0; }
  virtual int Done(int completed) { return completed; }

  uint32_t Index() const { return index_; }
  const qvUnitSpan& X() const { return x_; }
  const qvTextAttr* Attr() const { return attr_; }
  qvTextStream* BeforeStream() const { return beforeStream_; }
  int32_t BeforeIndex() const { return beforeIndex_; }
  qvTextStream* AfterStream() const { return afterStream_; }
  unsigned AfterIndex() const { return afterIndex_; }

 protected:
  qvTextDispLine* line_;
  qvTextDispLine* target_;

 private:
  // 0 when there is no item to start at.
  int Begin(qvTextDispLine* line);
  // 0 past the last item.
  int Advance(qvTextDispLine* line);

  uint32_t index_ = 0;
  const qvTextAttr* attr_;
  qvUnitSpan startX_, x_;
  qvTextStream* beforeStream_ = nullptr;
  qvTextStream* afterStream_ = nullptr;
  int32_t beforeIndex_ = -1;
  unsigned afterIndex_ = 0;
  int32_t resume_ = 0;
};

// Stops at the first item that differs from the other line's at the same index.
class qvTextTrvCompare : public qvTextTraverse {
 public:
  qvTextTrvCompare(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, const qvTextDispLine* other)
      : qvTextTraverse(line, attr, startX), other_(other) {}
  int Visit(const qvTextDispItem& item) override;
  int MatchedVisible() const { return matchedVisible_; }

 private:
  const qvTextDispLine* other_;
  int32_t matchedVisible_ = 0;
};

// Finds the item a stream position stands before. Mode 0: the first such item; 1: the
// same, or right after the last item; 2: the last of several items at the position, or
// right after the last item; 3: whether the position comes before any item other than
// attributes, positions and fillers.
class qvTextTrvFindIndex : public qvTextTraverse {
 public:
  qvTextTrvFindIndex(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, const qvTextPosnBase& posn,
                     int mode, int useCache, qvTextTrvFindIndex* cache);
  int Visit(const qvTextDispItem& item) override;
  int Done(int completed) override;

  const qvUnitSpan& ResultX() const { return resultX_; }
  uint32_t ResultIndex() const { return resultIndex_; }
  int AtStart() const { return atStart_; }
  // The cached target, for reuse.
  const qvTextStream* TargetStream() const { return targetStream_; }
  unsigned TargetIndex() const { return targetIndex_; }
  int Mode() const { return mode_; }

 private:
  int AfterIsTarget() const { return AfterStream() == targetStream_ && AfterIndex() == targetIndex_; }

  qvTextTrvFindIndex* cache_;
  qvTextStream* targetStream_;
  unsigned targetIndex_;
  int32_t mode_;
  int32_t found_ = 0;
  qvUnitSpan foundX_;
  uint32_t foundIndex_ = 0;
  int32_t atStart_ = 0;
  qvUnitSpan resultX_;
  uint32_t resultIndex_ = 0;
};

// The first (mode 0) or last (mode 1) position before an item of a stream, or the last
// position after one (mode 2).
class qvTextTrvFindLimit : public qvTextTraverse {
 public:
  qvTextTrvFindLimit(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, qvTextStream* s, int mode)
      : qvTextTraverse(line, attr, startX), stream_(s), mode_(mode) {}
  int Visit(const qvTextDispItem& item) override;
  unsigned Result() const { return result_; }
  int Found() const { return found_; }

 private:
  qvTextStream* stream_;
  int32_t mode_;
  unsigned result_ = 0;
  int32_t found_ = 0;
};

// The position nearest an x: mode 0 among the items of a stream (the caret), mode 1 on an
// item of a nested field or an embedded object under the x (picking).
class qvTextTrvFindOffset : public qvTextTraverse {
 public:
  qvTextTrvFindOffset(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, qvTextStream* s,
                      const qvUnitSpan& targetX, int mode, int endAllowed)
      : qvTextTraverse(line, attr, startX), mode_(mode), stream_(s), targetX_(targetX), endAllowed_(endAllowed) {}
  int Visit(const qvTextDispItem& item) override;
  int Done(int completed) override;

  qvTextStream* BestStream() const { return bestStream_; }
  unsigned BestIndex() const { return bestIndex_; }
  const qvUnitSpan& BestX() const { return bestX_; }
  const qvTextDispItem* LastRealItem() const { return lastReal_; }

 private:
  int32_t mode_;
  qvTextStream* stream_;
  qvUnitSpan targetX_;
  int32_t endAllowed_;
  int32_t found_ = 0;
  const qvTextDispItem* lastReal_ = nullptr;
  qvTextStream* bestStream_ = nullptr;
  unsigned bestIndex_ = 0;
  qvUnitSpan bestX_, lastEndX_;
  uint32_t lastIndex_ = 0;
};

// Tells every embedded-object item the x at which it starts.
class qvTextTrvSetOffset : public qvTextTraverse {
 public:
  using qvTextTraverse::qvTextTraverse;
  int Modify(qvTextDispItem* item) override;
};

// Inserts a filler of extra / n after each of the first n spaces from a start index on.
class qvTextTrvSpread : public qvTextTraverse {
 public:
  qvTextTrvSpread(qvTextDispLine* line, const qvTextAttr* attr, const qvUnitSpan& startX, uint32_t startIndex,
                  uint32_t n, const qvUnitSpan& extra);
  int Modify(qvTextDispItem* item) override;

 private:
  uint32_t startIndex_;
  uint32_t n_;
  qvTextDispItem filler_;
  int32_t skipping_;
  int32_t nothing_;
};
