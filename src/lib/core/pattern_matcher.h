// qvPatternMatcher: file-name style patterns with a single-character wildcard ("?"), a
// multi-character wildcard ("*") and an escape ("\"). The mail reader matches the names of
// received items with it (case ignored, wildcards on, whole text); it can also find a
// pattern inside a longer text and say where the match lies.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"

class qvPatternMatcher : public qvObj {
 public:
  static constexpr uint16_t kTypeId = 16451;

  qvPatternMatcher(const qvString& pattern, int caseSensitive, int wildcards, int wholeText);
  qvPatternMatcher(const qvPatternMatcher&) = default;
  qvPatternMatcher& operator=(const qvPatternMatcher&) = default;

  qvObj* NewInstance() const override { return nullptr; }
  uint16_t Type() const override { return kTypeId; }

  // 1 when text matches from start. On success start is the match's first character (when
  // the pattern is anchored at the start) and length the match's length (anchored at the
  // end) or the characters from start to the end of the text.
  int MatchPattern(qvString text, unsigned& start, unsigned& length);
  // Finds segment (a piece of pattern without multi wildcards) in text at or after
  // position; on success position is where it matches.
  int MatchLimitedPattern(const qvString& text, const qvString& segment, unsigned& position);

 private:
  // The text characters a segment covers: an escape pair counts once.
  uint32_t Covers(const qvString& segment) const;
  // Compares segment with text from at; running out of text fails.
  int SegmentMatchesAt(const qvString& text, const qvString& segment, uint32_t at) const;

  qvString pattern_;
  char16_t single_ = 0, multi_ = 0, escape_ = 0;
  int32_t wholeText_ = 0;
  int32_t anchoredStart_ = 1;
  int32_t anchoredEnd_ = 1;
  int32_t caseSensitive_ = 0;
};
