// The reader engine's walk over the markup: text, command words, skipped text and quoted
// arguments, with groups read recursively.
#include "lib/richtext/markup_in.h"

#include <algorithm>
#include <cmath>

#include "lib/core/qvexception.h"
#include "lib/graphics/font.h"
#include "lib/richtext/classic_number.h"

namespace {
// The values of state_. kText collects plain text and kWord gathers a command word in word_;
// kSkipping drops text after an unhandled command; kQuoted adds characters to word_ up to the
// closing quote, so a terminator between quotes does not end the word.
enum State { kText = 0, kWord = 1, kSkipping = 2, kQuoted = 3 };
}  // namespace

// The text and the map are kept as pointers, so both must outlive the engine's use of them.
qvTextMarkupEngineIn::qvTextMarkupEngineIn(const qvString& text, const qvMarkupAttr* map)
    : usesGroups_(map->UsesGroups()),
      groupOpen_(map->GroupOpen()[0]),
      groupClose_(map->GroupClose()[0]),
      prefix_(map->CommandPrefix()[0]),
      map_(map),
      source_(&text) {
  Reset();
}

void qvTextMarkupEngineIn::SetSourceText(const qvString& text) {
  source_ = &text;
  Reset();
}

void qvTextMarkupEngineIn::Reset() {
  state_ = kText, position_ = 0, textStart_ = 0, depth_ = 0, skipChars_ = 0;
  pending_.Default(0);
  inForce_.Default(1);
  word_.Empty();
  FirstPara(1);
}

const qvString& qvTextMarkupEngineIn::DefaultTypeface() {
  const qvGfxFont* f = qvGfxFont::DefaultFont();
  typeface_ = f ? f->Name() : qvString(u"");
  return typeface_;
}

// Sends the collected changes once: they are merged into inForce_ and pending_ is emptied, so a
// second call sends nothing. The pending tab goes back to Left even when there was no change to
// send.
void qvTextMarkupEngineIn::FlushAttr() {
  if (!pending_.IsEmpty()) {
    Attr(pending_);
    inForce_.Override(pending_);
    pending_.Default(0);
  }
  pendingTab_ = qvTextTab::Left;
}

// Sends the text from textStart_ up to, but not including, position_, after the attribute changes
// that apply to it. Moving textStart_ to the end keeps a repeated flush from sending it twice. The
// end is capped because position_ can stand behind the text once an unclosed group has run to its
// end.
void qvTextMarkupEngineIn::FlushText() {
  const unsigned end = position_ < source_->Length() ? position_ : source_->Length();
  if (textStart_ >= end) return;
  FlushAttr();
  Text(source_->Substring(textStart_, end - textStart_));
  textStart_ = end;
}

bool qvTextMarkupEngineIn::LoadNumber(const qvString& text, qvUnitSpan::UnitCode unit, long divisor,
                                      qvUnitSpan& out) const {
  uint32_t from = 0;
  while (from < text.Length() && map_->EndsCommandWord(text[from])) ++from;
  int32_t n = 0;
  if (divisor == 0 || !qvTextNumber::ParseInt(text.Substring(from, text.Length() - from), n)) return false;
  // With divisor 20, "240" gives 240 x 1000 / 20 = 12000, which is 12 points. Halves round away
  // from zero, in both directions.
  const double thousandths = static_cast<double>(n) * 1000.0 / static_cast<double>(divisor);
  const double v = thousandths < 0 ? std::ceil(thousandths - 0.5) : std::floor(thousandths + 0.5);
  const double inUnit = v * qvUnitSpan::UnitsPerInch(unit) / qvUnitSpan::UnitsPerInch(qvUnitSpan::UnitPoint);
  // The value must fit both in points and in the target unit. Written as a negated "less than",
  // the test also turns down a value that is not a number.
  if (!(std::fabs(inUnit) < 2147483647.0) || !(std::fabs(v) < 2147483647.0)) return false;
  out = qvUnitSpan(unit, qvUnitSpan::UnitPoint, static_cast<int32_t>(v));
  return true;
}

qvUnitSpan qvTextMarkupEngineIn::LoadNumber(const qvString& text, qvUnitSpan::UnitCode unit, long divisor) const {
  qvUnitSpan out(unit, 0);
  LoadNumber(text, unit, divisor, out);
  return out;
}

// The depth starts at 1 because from already lies inside the open group. In "a{b}c}" from 0 it
// goes to 2, back to 1 and reaches 0 at index 5. A group that is never closed gives the text's
// length.
unsigned qvTextMarkupEngineIn::SkipBlock(unsigned from, const qvString& text) const {
  int depth = 1;
  const unsigned len = text.Length();
  for (unsigned i = from; i < len; ++i) {
    const char16_t c = text[i];
    if (prefix_ && c == prefix_ && i + 1 < len) {
      // An escaped character (a brace among them) counts for nothing; the bytes of a
      // binary run are data, whatever they are.
      const unsigned bytes = BinaryRunAt(text, i);
      // The loop adds one more, so i stops on the last character of the run or on the escaped
      // character itself.
      i = bytes ? bytes - 1 : i + 1;
    } else if (c == groupOpen_) {
      ++depth;
    } else if (c == groupClose_ && --depth == 0) {
      return i;
    }
  }
  return len;
}

// In "\bin3 abcd" with at = 0, the count is at 4 and the blank at 5, so the data starts at 6 and
// the result is 9, the index of "d". A word without digits gives 0.
unsigned qvTextMarkupEngineIn::BinaryRunAt(const qvString& text, unsigned at) {
  // The prefix, "bin", a decimal count, an optional blank that ends the word, the data.
  static constexpr char16_t kWord[] = u"bin";
  const unsigned len = text.Length();
  unsigned i = at + 1;
  for (const char16_t* w = kWord; *w; ++w, ++i)
    if (i >= len || text[i] != *w) return 0;
  uint64_t n = 0;
  const unsigned digits = i;
  while (i < len && text[i] >= u'0' && text[i] <= u'9') {
    n = n * 10 + static_cast<uint64_t>(text[i] - u'0');
    // Capping the count at the text's length keeps a long row of digits from overflowing, and the
    // result is capped there anyway.
    if (n > len) n = len;
    ++i;
  }
  if (i == digits) return 0;
  if (i < len && text[i] == u' ') ++i;
  return static_cast<unsigned>(std::min<uint64_t>(len, i + n));
}

// The engine is reset after success and failure alike, so the next call starts again at the
// beginning of the same text.
void qvTextMarkupEngineIn::Translate() {
  try {
    TranslateGroup();
  } catch (...) {
    Reset();
    throw;
  }
  Reset();
}

// Called with position_ on the prefix. It takes the quote and two digits, or fewer at the end of
// the text, and leaves position_ on the last character taken, as the walk's loop steps on by
// itself: an escape at 10 ends at 13 and reading goes on at 14.
void qvTextMarkupEngineIn::HexEscape() {
  const qvString& src = *source_;
  FlushText();
  const unsigned avail = src.Length() - 1 - position_;
  const unsigned take = avail < 3 ? avail : 3;
  // An escape uses up one skipped character as a whole, so its command is not sent.
  if (skipChars_) {
    --skipChars_;
  } else {
    qvString word = src.Substring(position_ + 1, take);
    const MarkupTag tag = map_->ParseCommand(word);
    OnCommand(tag, word);
  }
  position_ += take;
  // A trail byte written as it is, a printable ASCII character (not the prefix or a group
  // character, which would be escaped).
  if (WantsTrailByte() && position_ + 1 < src.Length()) {
    const char16_t next = src[position_ + 1];
    if (next > u' ' && next < 0x7F && next != prefix_ && next != groupOpen_ && next != groupClose_) {
      TrailByte(next);
      ++position_;
    }
  }
  state_ = kText;
  RestartTextCollection();
}

void qvTextMarkupEngineIn::ParseBlock() {
  if (depth_ >= kMaxDepth) QvExThrow(qvTextMsg::kNestingTooDeep);
  const int savedState = state_;
  const qvTextTab::TypeCode savedTab = pendingTab_;
  // Text and changes from before the group go out first, so that the attribute saved below already
  // includes them.
  FlushText();
  FlushAttr();
  RestartTextCollection();
  // The sink's own attribute is preferred, with inForce_ as the fallback. It is copied, because
  // the group may change what the sink holds.
  const qvTextAttr* sinkAttr = Posn() ? Posn()->AttributePtr() : nullptr;
  const qvTextAttr saved(sinkAttr ? *sinkAttr : inForce_);
  ++depth_;
  // Steps over the opening character. TranslateGroup comes back with position_ on the closing one,
  // which the caller's loop then passes.
  ++position_;
  state_ = kText;
  TranslateGroup();
  --depth_;
  FlushText();
  RestartTextCollection();
  pending_ = saved;
  // The saved attribute's properties are enabled before the flush, so that those the group changed
  // are sent again too.
  pending_.ItalicEnable(1), pending_.WeightEnable(1), pending_.UnderlineEnable(1);
  pending_.SpaceBeforeEnable(1), pending_.SpaceAfterEnable(1), pending_.SpecialEnable(1);
  pending_.JustifyVEnable(1), pending_.JustifyHEnable(1), pending_.TabsEnable(1);
  FlushAttr();
  state_ = savedState;
  pendingTab_ = savedTab;
}

void qvTextMarkupEngineIn::Command(qvString& word) {
  const MarkupTag tag = map_->ParseCommand(word);
  const int handled = OnCommand(tag, word);
  // A skipped command drops the rest of its group. position_ then stands on the closing character,
  // and groupEnded_ tells TranslateGroup to return without looking for another close.
  if (handled && SkipThisCommand(tag)) {
    position_ = SkipBlock(position_, *source_);
    RestartTextCollection();
    word.Empty();
    state_ = kText;
    groupEnded_ = true;
    return;
  }
  state_ = kText;
  // Only the first unhandled command of a group starts skipping; after later ones the text is
  // kept.
  if (!handled && unhandled_++ == 0 && SkipsAfterUnhandled()) state_ = kSkipping;
  word.Empty();
}

// Runs once per group, calling itself through ParseBlock. unhandled_ counts for the current group
// alone, so the outer count is put back on every way out.
void qvTextMarkupEngineIn::TranslateGroup() {
  const qvString& src = *source_;
  const unsigned len = src.Length();
  const int outerUnhandled = unhandled_;
  unhandled_ = 0;
  const auto isGroupChar = [&](char16_t c) { return usesGroups_ && (c == groupOpen_ || c == groupClose_); };
  for (; position_ < len; ++position_) {
    const char16_t ch = src[position_];
    switch (state_) {
      case kText:
        if (prefix_ && ch == prefix_) {
          if (position_ + 1 < len && src.Substring(position_, 2).Equals(map_->TagToString(qvMarkup::HexChar))) {
            HexEscape();
          } else {
            FlushText();
            word_.Empty();
            state_ = kWord;
          }
        } else if (ch == u'\r') {
          // The carriage return is left out: the text before it is sent and collecting resumes
          // behind it.
          FlushText();
          RestartTextCollection();
        } else if (usesGroups_ && ch == groupOpen_) {
          // A skip count does not reach across the edge of a group.
          skipChars_ = 0;
          ParseBlock();
        } else if (usesGroups_ && ch == groupClose_) {
          skipChars_ = 0;
          FlushText();
          RestartTextCollection();
          unhandled_ = outerUnhandled;
          return;
        } else if (skipChars_) {
          FlushText();
          RestartTextCollection();
          --skipChars_;
        }
        break;
      case kWord:
        if (!EndsWord(word_, ch)) {
          if (ch == u'"') state_ = kQuoted;
          else word_ += ch;
        } else if (word_.IsEmpty()) {
          // An empty word means the prefix stands before a symbol, such as an escaped brace. Its
          // text bypasses FlushText, so the attributes have to be flushed here.
          FlushAttr();
          qvString one;
          one = ControlSymbol(ch);
          Text(one);
          RestartTextCollection();
          state_ = kText;
        } else {
          groupEnded_ = false;
          // The index of the prefix, taken before Command empties the word: an unquoted word of 4
          // characters ended at 25 has its prefix at 25 - 1 - 4 = 20.
          const unsigned wordStart = position_ - 1 - word_.Length();
          Command(word_);
          if (groupEnded_) {
            unhandled_ = outerUnhandled;
            return;
          }
          if (const unsigned end = SkipsBinaryData() ? BinaryRunAt(src, wordStart) : 0) {
            // The data of a binary run is no text and no markup.
            position_ = end - 1;
            state_ = kText;
            RestartTextCollection();
            break;
          }
          // The prefix, a group character or a terminator the language keeps is read again.
          if ((prefix_ && ch == prefix_) || isGroupChar(ch) || !ConsumesTerminator(ch)) {
            // Stepping back lets the loop bring the same character round again, this time in the
            // state the command left behind. With textStart_ on it, a kept terminator becomes part
            // of the text.
            textStart_ = position_;
            --position_;
          } else {
            RestartTextCollection();
          }
        }
        break;
      case kSkipping:
        if (prefix_ && ch == prefix_) {
          word_.Empty();
          state_ = kWord;
        } else if (usesGroups_ && ch == groupOpen_) {
          ParseBlock();
        } else if (usesGroups_ && ch == groupClose_) {
          RestartTextCollection();
          unhandled_ = outerUnhandled;
          return;
        }
        RestartTextCollection();
        break;
      default:  // kQuoted
        if (ch == u'"') state_ = kWord;
        else word_ += ch;
        break;
    }
  }
  // The end of the text ends every open group.
  if (state_ == kText) {
    FlushText();
  } else if ((state_ == kWord || state_ == kQuoted) && !word_.IsEmpty()) {
    // A word cut off by the end of the text is still carried out.
    qvString word = word_;
    word_.Empty();
    const MarkupTag tag = map_->ParseCommand(word);
    OnCommand(tag, word);
  }
  state_ = kText;
  // With position_ at the end, the loops of all outer groups stop as well.
  textStart_ = position_ = len;
  unhandled_ = outerUnhandled;
}

bool qvMarkupApplyAlignment(qvMarkup::MarkupTag tag, qvTextAttr& attr) {
  // The codes stand in the order of the tags from Justify to AlignRight, which index them, so both
  // must change together. Vertical codes are computed instead: AlignTop gives 1.
  static const qvTextAttr::JustHCode kCodes[] = {qvTextAttr::JustHJustify, qvTextAttr::JustHJustifyAll,
                                                 qvTextAttr::JustHLeft, qvTextAttr::JustHCenter,
                                                 qvTextAttr::JustHRight};
  if (tag >= qvMarkup::Justify && tag <= qvMarkup::AlignRight) {
    attr.JustifyH(kCodes[tag - qvMarkup::Justify]);
    return true;
  }
  if (tag >= qvMarkup::AlignTop && tag <= qvMarkup::AlignBottom) {
    attr.JustifyV(static_cast<qvTextAttr::JustVCode>(tag - qvMarkup::AlignTop + 1));
    return true;
  }
  return false;
}

qvTextTabList qvMarkupUniformTabs(const qvTextAttr& attr, const qvUnitSpan& interval) {
  qvTextTabList tabs = attr.TabsEnable() ? attr.Tabs() : qvTextTabList();
  tabs.Uniform(qvTextTab(interval, qvTextTab::Left));
  return tabs;
}
