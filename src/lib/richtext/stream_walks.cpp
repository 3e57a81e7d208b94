// Walks over a stream's units: markup played out and read in, plain text, copies of a
// stretch, appending, runs of text and searching.
#include "lib/richtext/attr.h"
#include "lib/richtext/markup_out.h"
#include "lib/richtext/plain_text_sink.h"
#include "lib/richtext/text_loader.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"

// Both positions must be resolved for the current items, since their item and offset are read
// directly. The attribute in force is settled first, then the items are played, with last carrying
// the attribute from one item's Markup to the next.
void qvTextStream::PlayRange(const qvTextPosnBase& start, const qvTextPosnBase& end, qvTextMkOut& out,
                             const qvTextAttr* base, int startFlag, int expandFields, int reset) const {
  if (reset) out.Reset();
  const qvTextAttr* last = nullptr;
  if (!out.SuppressAttributes()) {
    if (startFlag) {
      qvTextPosnBase at(start);
      // An attribute unit right at the start is stepped over on a copy, so that the opening
      // attribute already includes it. Only what differs from base is written, while last keeps
      // the full attribute.
      if (PosnNext(at, 1) == ItemAttr) PosnNext(at, 0);
      last = PosnAttrPtr(at);
      if (last) {
        qvTextAttr changed(*last);
        if (base) changed.DropSame(*base, 0);
        if (!changed.IsEmpty()) out.Attr(changed);
      }
    } else if (base) {
      // Here last stays null, so the first attribute item played is written in full and not as a
      // difference from base.
      out.Attr(*base);
    } else if ((last = PosnAttrPtr(start)) != nullptr) {
      out.Attr(*last);
    }
  }
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  const uint32_t first = start.ItemIndex(), stop = end.ItemIndex();
  for (uint32_t i = first; i < stop && i < items.Count(); ++i) {
    // From item 2 offset 3 to item 4 offset 2, this loop plays item 2 from unit 3 on and item 3
    // whole; the step after it plays units 0 and 1 of item 4. When both ends lie in one item, the
    // loop does nothing and the last step plays the stretch between the two offsets.
    const unsigned from = i == first ? start.Offset() : 0;
    items[i]->Markup(out, from, items[i]->Length() - from, expandFields, last);
  }
  if (stop < items.Count() && end.Offset() > 0) {
    const unsigned from = stop == first ? start.Offset() : 0;
    if (end.Offset() > from) items[stop]->Markup(out, from, end.Offset() - from, expandFields, last);
  }
}

void qvTextStream::RangeMarkup(const qvTextPosn& start, const qvTextPosn& end, qvTextMkOut& out,
                               const qvTextAttr* base, int startFlag, int expandFields) const {
  PlayRange(start, end, out, base, startFlag, expandFields, 1);
}

void qvTextStream::Markup(qvTextMkOut& out, const qvTextAttr* base, int startFlag, int expandFields) const {
  const qvTextPosn start(const_cast<qvTextStream*>(this), 0, qvTextPosnBase::PosnAdvance);
  const qvTextPosn end(const_cast<qvTextStream*>(this), total_, qvTextPosnBase::PosnAdvance);
  RangeMarkup(start, end, out, base, startFlag, expandFields);
}

void qvTextStream::MarkupNested(qvTextMkOut& out) const {
  const qvTextPosnBase start(const_cast<qvTextStream*>(this), 0, qvTextPosnBase::PosnAdvance);
  const qvTextPosnBase end(const_cast<qvTextStream*>(this), total_, qvTextPosnBase::PosnAdvance);
  // No reset, because out may already hold the markup around this stream.
  PlayRange(start, end, out, nullptr, 1, 0, 0);
}

void qvTextStream::RangeMarkup(const qvTextPosn& at, qvTextMkIn& in) {
  // Translation works on a copy, so the caller's position is not the one handed to the reader. The
  // reader is detached afterwards because the copy ends with this call.
  qvTextPosn sink(at);
  in.Setup(&sink);
  in.Translate();
  in.Setup(nullptr);
}

void qvTextStream::Markup(qvTextMkIn& in) { qvTextRange(this).Markup(in); }

void qvTextStream::Text(qvString& out, int expandFields) const {
  qvTextMkText sink(out);
  Markup(sink, nullptr, 0, expandFields);
}

void qvTextStream::RangeText(const qvTextPosn& start, const qvTextPosn& end, qvString& out, int expandFields) const {
  qvTextMkText sink(out);
  RangeMarkup(start, end, sink, nullptr, 0, expandFields);
}

void qvTextStream::RangeText(const qvTextPosn& start, const qvTextPosn& end, qvTextStream& dest) const {
  if (&dest == this) {
    // Loading releases the items the copy would be read from: copy through a stream.
    qvTextStream part;
    RangeText(start, end, part);
    dest = part;
    return;
  }
  // The loader gets the destination's graphics source, as the copied items will belong to that
  // stream.
  qvTextLoadText loader(start, end, dest.GfxSource());
  dest.LoadText(loader);
}

void qvTextStream::SetText(const qvString& text) { qvTextRange(this).Replace(text, 0); }

void qvTextStream::Append(const qvString& text) {
  // Resolving a position cuts its index to the total, so the largest index stands for the end.
  qvTextPosnBase end(this, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  end.Insert(text);
}

void qvTextStream::Append(const qvTextAttr& attr) {
  qvTextPosnBase end(this, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  end.Attribute(attr, 0);
}

void qvTextStream::Append(const qvTextField* field) {
  qvTextPosnBase end(this, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  end.Insert(field);
}

void qvTextStream::Append(const qvTextEmbed* object) {
  qvTextPosnBase end(this, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  end.Insert(object);
}

void qvTextStream::Append(const qvTextStream& other) {
  qvTextPosnBase end(this, 0xFFFFFFFF, qvTextPosnBase::PosnAdvance);
  end.Insert(other);
}

// Collects the longest stretches made of text and attribute units; any other unit ends a stretch
// and belongs to none. For "ab", an attribute, "c", a paragraph mark and "d", one unit per
// attribute and mark, the ranges are 0 to 4 and 5 to 6. Two marks in a row add no empty range.
void qvTextStream::ContiguousText(qvCollection<qvTextRange>& out) const {
  auto* self = const_cast<qvTextStream*>(this);
  qvTextPosnBase walk(self, qvTextPosnBase::PosnAdvance);
  unsigned runStart = walk.Index();
  for (;;) {
    const unsigned at = walk.Index();
    const qvTextItemCode c = PosnNext(walk, 0);
    if (c == ItemText || c == ItemAttr) continue;
    if (at > runStart) out.Append(qvTextRange(self, runStart, at));
    if (c == ItemEnd) return;
    runStart = walk.Index();
  }
}

// Finds the first match, comparing character by character, so letter case counts here. An empty
// pattern is never found.
int qvTextStream::Find(const qvString& pattern, qvTextPosn* found) const {
  const uint32_t a = pattern.Length();
  if (a == 0 || !arrays_) return 0;
  const qvPtrArray<qvTextStrItem*>& items = arrays_->items;
  // Each character is a start point; attribute items are skipped, any other unit stops.
  for (uint32_t i = 0; i < items.Count(); ++i) {
    if (items[i]->ItemCode() != ItemText) continue;
    for (unsigned o = 0; o < items[i]->Length(); ++o) {
      uint32_t k = 0, item = i;
      unsigned offset = o;
      while (k < a && item < items.Count()) {
        const qvTextStrItem* it = items[item];
        const qvTextItemCode code = it->ItemCode();
        // A match may run across items: "bold" is found in "bo", an attribute item and "ld". The
        // code test comes before the offset test and CharAt, so only text items are read as
        // characters.
        if (code == ItemAttr || (code == ItemText && offset >= it->Length())) {
          ++item, offset = 0;
          continue;
        }
        if (code != ItemText || it->CharAt(offset) != pattern[k]) break;
        ++k, ++offset;
      }
      // Also reached when the items ran out in mid-pattern. The search resumes one character after
      // the failed start, so "aab" is found at 1 in "aaab".
      if (k < a) continue;
      // The index is summed only for a hit. The position keeps its own code, which decides whether
      // an insertion at its index moves it.
      if (found) {
        unsigned index = 0;
        for (uint32_t j = 0; j < i; ++j) index += items[j]->Length();
        *found = qvTextPosnBase(const_cast<qvTextStream*>(this), index + o, found->Code());
      }
      return 1;
    }
  }
  return 0;
}
