// The pattern is kept without its leading and trailing multi wildcards (they only lift the
// anchors) and cut at the remaining unescaped ones into segments, which are found in the
// text one after the other, each after the previous one's match.
#include "lib/core/pattern_matcher.h"

#include <vector>

namespace {

const qvThreadSafeString& SingleWildcard() {
  static const qvThreadSafeString s(u"?");
  return s;
}
const qvThreadSafeString& MultiWildcard() {
  static const qvThreadSafeString s(u"*");
  return s;
}
const qvThreadSafeString& EscapeCharacter() {
  static const qvThreadSafeString s(u"\\");
  return s;
}

}  // namespace

qvPatternMatcher::qvPatternMatcher(const qvString& pattern, int caseSensitive, int wildcards, int wholeText)
    : pattern_(pattern), wholeText_(wholeText), caseSensitive_(caseSensitive) {
  if (wildcards) {
    single_ = SingleWildcard()[0];
    multi_ = MultiWildcard()[0];
    escape_ = EscapeCharacter()[0];
  }
  if (multi_) {
    uint32_t lead = 0;
    while (lead < pattern_.Length() && pattern_[lead] == multi_) ++lead;
    if (lead) {
      anchoredStart_ = 0;
      pattern_.Swallow(0, lead);
    }
    // A trailing wildcard that an escape takes literally stays: it is part of the text.
    uint32_t end = pattern_.Length();
    while (end > 0 && pattern_[end - 1] == multi_) {
      uint32_t escapes = 0;
      while (escapes < end - 1 && pattern_[end - 2 - escapes] == escape_) ++escapes;
      if (escapes % 2) break;
      --end;
    }
    // A pattern made only of wildcards ends with one too: it lifts both anchors.
    if (end < pattern_.Length() || (lead && pattern_.IsEmpty())) anchoredEnd_ = 0;
    pattern_.Truncate(end);
  }
  if (!caseSensitive_) pattern_.ToUpper();
}

uint32_t qvPatternMatcher::Covers(const qvString& segment) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < segment.Length(); ++i, ++n)
    if (escape_ && segment[i] == escape_ && i + 1 < segment.Length()) ++i;
  return n;
}

int qvPatternMatcher::SegmentMatchesAt(const qvString& text, const qvString& segment, uint32_t at) const {
  uint32_t t = at;
  for (uint32_t i = 0; i < segment.Length(); ++i, ++t) {
    if (t >= text.Length()) return 0;
    if (escape_ && segment[i] == escape_ && i + 1 < segment.Length()) ++i;
    const char16_t c = segment[i];
    if (single_ && c == single_) continue;
    if (c != text[t]) return 0;
  }
  return 1;
}

int qvPatternMatcher::MatchLimitedPattern(const qvString& text, const qvString& segment, unsigned& position) {
  if (text.IsEmpty()) return segment.IsEmpty();
  for (uint32_t i = position; i < text.Length(); ++i) {
    if (SegmentMatchesAt(text, segment, i)) {
      position = i;
      return 1;
    }
  }
  return 0;
}

int qvPatternMatcher::MatchPattern(qvString text, unsigned& start, unsigned& length) {
  if (!caseSensitive_) text.ToUpper();

  // Segments: split at unescaped multi wildcards; a run of them is one separator.
  std::vector<qvString> segments;
  qvString piece;
  for (uint32_t i = 0; i < pattern_.Length(); ++i) {
    const char16_t c = pattern_[i];
    if (escape_ && c == escape_ && i + 1 < pattern_.Length()) {
      piece += c;
      piece += pattern_[++i];
    } else if (multi_ && c == multi_) {
      if (!piece.IsEmpty()) segments.push_back(piece);
      piece.Empty();
    } else {
      piece += c;
    }
  }
  if (!piece.IsEmpty()) segments.push_back(piece);

  uint32_t running = start;
  uint32_t first = start;
  int matched = 1;
  for (size_t s = 0; s < segments.size(); ++s) {
    const uint32_t covers = Covers(segments[s]);
    unsigned at = running;
    if (wholeText_ && anchoredEnd_ && s + 1 == segments.size()) {
      if (covers > text.Length() || text.Length() - covers < running ||
          !SegmentMatchesAt(text, segments[s], text.Length() - covers)) {
        matched = 0;
        break;
      }
      at = text.Length() - covers;
    } else if (!MatchLimitedPattern(text, segments[s], at)) {
      matched = 0;
      break;
    }
    if (s == 0) first = at;
    running = at + covers;
  }
  if (!matched) return 0;
  if (wholeText_ && anchoredStart_ && first != start) return 0;

  if (anchoredStart_) start = first;
  length = anchoredEnd_ ? running - first : (start < text.Length() ? text.Length() - start : 0);
  return 1;
}
