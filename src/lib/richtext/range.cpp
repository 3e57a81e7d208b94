// Ranges: ends and their order, counting, copying out, editing and growing.
#include "lib/richtext/attr.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"

namespace {

// Whether p starts a line: the display's answer; without a display a stream is one line a
// paragraph, so whether only attribute items lie between p and the paragraph's start.
int AtLineStart(const qvTextPosnBase& p) {
  if (!p.Stream()) return 0;
  if (p.Stream()->Display()) return p.IsAtStart();
  qvTextPosnBase q(p);
  while (q.Prev(1) == ItemAttr) q.Prev(0);
  // Index 0 has nothing before it, so it is tested before looking back for a paragraph mark.
  return q.Index() == 0 || q.Prev(1) == ItemPara;
}

}  // namespace

qvTextRange::qvTextRange(const qvTextRange& o) : qvObj(o), anchor_(o.anchor_), loose_(o.loose_) {}

qvTextRange::qvTextRange(qvTextStream* stream) { Associate(stream); }

qvTextRange::qvTextRange(qvTextStream* stream, unsigned a, unsigned b) { Associate(stream, a, b); }

qvTextRange& qvTextRange::operator=(const qvTextRange& o) {
  if (this != &o) anchor_ = o.anchor_, loose_ = o.loose_;
  return *this;
}

void qvTextRange::Associate(qvTextStream* stream) {
  // Both ends begin as PosnAdvance, so on an empty stream, where the indices are equal,
  // Reconcile() picks the anchor as the start.
  anchor_.Associate(stream, qvTextPosnBase::PosnAdvance);
  loose_.Associate(stream, stream ? stream->Total() : 0, qvTextPosnBase::PosnAdvance);
  Reconcile();
}

void qvTextRange::Associate(qvTextStream* stream, unsigned a, unsigned b) {
  anchor_.Associate(stream, a, qvTextPosnBase::PosnAdvance);
  loose_.Associate(stream, b, qvTextPosnBase::PosnAdvance);
  Reconcile();
}

int qvTextRange::AnchorIsStart() const {
  // At equal indices the codes decide: the end marked PosnHold is the start. This is why
  // Reconcile() has to follow a move of either end.
  return anchor_.Index() < loose_.Index() ||
         (anchor_.Index() == loose_.Index() && anchor_.Code() == qvTextPosnBase::PosnHold);
}

// Gives the start PosnHold and the other end PosnAdvance. If the anchor moves from 3 to 9 while
// the loose end stands at 5, the loose end becomes the start and the codes change places.
void qvTextRange::Reconcile() {
  // At one index the end that held stays the start.
  const int anchorFirst = anchor_.Index() != loose_.Index()
                              ? anchor_.Index() < loose_.Index()
                              : !(loose_.Code() == qvTextPosnBase::PosnHold && anchor_.Code() != qvTextPosnBase::PosnHold);
  anchor_.Code(anchorFirst ? qvTextPosnBase::PosnHold : qvTextPosnBase::PosnAdvance);
  loose_.Code(anchorFirst ? qvTextPosnBase::PosnAdvance : qvTextPosnBase::PosnHold);
}

const qvTextPosn& qvTextRange::Position(PosnCode which) const {
  switch (which) {
    case RangeAnchor:
      return anchor_;
    case RangeLoose:
      return loose_;
    case RangeStart:
      return AnchorIsStart() ? anchor_ : loose_;
    default:
      return AnchorIsStart() ? loose_ : anchor_;
  }
}

void qvTextRange::Position(PosnCode which, unsigned index) {
  const_cast<qvTextPosn&>(Position(which)).Index(index);
  Reconcile();
}

void qvTextRange::Position(PosnCode which, const qvTextPosnBase& p) {
  auto& end = const_cast<qvTextPosn&>(Position(which));
  if (!end.Stream()) return;
  // Within one stream the whole position is taken over, but the end keeps its own code, which
  // Reconcile() reads when both ends meet at one index. From another stream only the index is
  // used.
  if (end.Stream() == p.Stream()) {
    const qvTextPosnBase::PosnCode kept = end.Code();
    end = p;
    end.Code(kept);
  } else {
    end.Index(p.Index());
  }
  Reconcile();
}

unsigned qvTextRange::CountKind(qvTextItemCode kind) const {
  if (!Stream()) return 0;
  qvTextPosnBase walk(Start());
  const unsigned end = End().Index();
  unsigned n = 0;
  // Steps over raw items, attribute items included, so any kind of item can be counted.
  while (walk.Index() < end) {
    const qvTextItemCode c = walk.Next(0);
    if (c == ItemEnd) break;
    if (c == kind) ++n;
  }
  return n;
}

// Sets out to the span from the lower start to the higher end, even across a gap, and returns
// whether the two ranges overlap or touch. 2 to 5 with 5 to 9 gives 2 to 9 and 1; 2 to 4 with 6 to
// 9 gives 2 to 9 and 0. With different streams out is left alone. The indices are read first, so
// out may be one of the two ranges.
int qvTextRange::Union(const qvTextRange& other, qvTextRange& out) const {
  if (!Stream() || Stream() != other.Stream()) return 0;
  const unsigned s1 = Start().Index(), e1 = End().Index();
  const unsigned s2 = other.Start().Index(), e2 = other.End().Index();
  out.Associate(Stream(), s1 < s2 ? s1 : s2, e1 > e2 ? e1 : e2);
  if (s1 < s2) return e1 >= s2;
  return e2 >= s1;
}

void qvTextRange::Text(qvString& out, int expandFields) const {
  out.Empty();
  if (Stream()) Stream()->RangeText(Start(), End(), out, expandFields);
}

void qvTextRange::Text(qvTextStream& dest) const {
  if (Stream()) Stream()->RangeText(Start(), End(), dest);
}

void qvTextRange::Delete(int raw) {
  if (!Stream()) return;
  qvTextPosnBase at(Start());
  at.DeleteAhead(Count(), raw);
}

void qvTextRange::Replace(char16_t ch, int raw) {
  const char16_t text[2] = {ch, 0};
  Replace(qvString(text, 1), raw);
}

void qvTextRange::Replace(const qvString& text, int raw) {
  if (!Stream()) return;
  qvTextPosnBase at(Start());
  Stream()->RangeReplace(at, Count(), text, raw);
}

void qvTextRange::Replace(const qvTextStream& other, int raw) {
  if (!Stream()) return;
  qvTextPosnBase at(Start());
  Stream()->RangeReplace(at, Count(), other, raw);
}

qvTextAttr qvTextRange::Attribute() const {
  // The defaults are what a range without a stream returns.
  qvTextAttr out(qvTextAttr::DefaultAttr(0, 0));
  if (Stream()) Stream()->RangeGetAttr(Start(), End(), out);
  return out;
}

void qvTextRange::Attribute(const qvTextAttr& attr, int exact) {
  if (Stream()) Stream()->RangeSetAttr(StartRef(), EndRef(), attr, exact);
  // The stream was handed the ends themselves and may have moved them.
  Reconcile();
}

void qvTextRange::Markup(qvTextMkOut& out, const qvTextAttr* base, int startFlag, int expandFields) const {
  if (Stream()) Stream()->RangeMarkup(Start(), End(), out, base, startFlag, expandFields);
}

void qvTextRange::Markup(qvTextMkIn& in) {
  if (!Stream()) return;
  // The old content goes first; the markup is then read in where the emptied range ends.
  Delete(0);
  Stream()->RangeMarkup(End(), in);
}

// Grows both ends to the word around them: in "one two" a caret at 5 becomes 4 to 7. Returns 0
// when the range is still empty, as for a caret between two blanks.
int qvTextRange::GrabWord() {
  if (!Stream()) return 0;
  StartRef().WordStart();
  EndRef().WordEnd();
  Reconcile();
  Tighten();
  return !IsEmpty();
}

int qvTextRange::GrabLine() {
  if (!Stream()) return 0;
  StartRef().Start();
  // Without a display NextLine() moves nothing, so the end stays where it was.
  EndRef().NextLine();
  Reconcile();
  Tighten();
  return 1;
}

int qvTextRange::GrabPara() {
  if (!Stream()) return 0;
  Tighten();
  // Both facts are read before the start moves, since moving it can make an empty range a filled
  // one. A filled range that already ends behind a paragraph mark must not take in the next
  // paragraph: in two paragraphs "ab" and "cd", 0 to 3 stays, while a caret at 3 grows to 3 to 6.
  const int empty = IsEmpty();
  qvTextPosn& end = EndRef();
  qvTextPosnBase before(end);
  const int behindMark = before.PrevUserPosnType() == ItemPara;
  StartRef().ParaStart();
  Reconcile();
  if (empty || !behindMark) EndRef().NextPara();
  Reconcile();
  Tighten();
  return 1;
}

void qvTextRange::Tighten() {
  if (!Stream()) return;
  if (IsEmpty()) {
    qvTextPosnBase at(Start());
    const qvTextItemCode front = at.Prev(1), behind = at.Next(1);
    // An empty range between two attribute items, or behind one at the stream's end, keeps its
    // place.
    if (front == ItemAttr && (behind == ItemAttr || behind == ItemEnd)) return;
    // Both ends go the same way, so the range stays empty.
    const int forward = AtLineStart(Start());
    anchor_.Tighten(forward);
    loose_.Tighten(forward);
    Reconcile();
    return;
  }
  qvTextPosn& start = StartRef();
  qvTextPosn& end = EndRef();
  start.Tighten(1);
  end.Tighten(0);
  // The ends can pass each other: with two attribute items from 3 to 5, the start went to 5 and
  // the end to 3. One of them is sent after the other, forward at a line start and back elsewhere,
  // which leaves an empty range.
  if (end.Index() < start.Index()) {
    // Only attribute items were inside.
    if (AtLineStart(end)) end.Tighten(1);
    else start.Tighten(0);
  }
  Reconcile();
}

qvTextPosn qvTextRange::CharPosition(long n) const { return qvTextPosn(Start().CharPosition(n)); }

qvTextRange qvTextRange::CharRange(long n, long count) const { return qvTextRange(Start().CharRange(n, count)); }

void qvTextRange::Invalidate(qvGfxEnv& env, int flag) const {
  qvTextStream* s = Stream();
  if (!s || !s->Display()) return;
  const qvTextRange none;
  s->Display()->UpdateSelected(&env, *this, &none, flag);
}
