// Test support for streams: a display that records every call a stream makes and answers
// as told, an embedded object under a test type id, plain text and item summaries of a
// stream, its record as hex.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/qvunitspan.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/stream_display.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"

// Records calls as lines: "insert 3 2", "other 4", "delete 0 1", "format", "detach",
// "change 1"; fits answers UpdateInsert, UpdateOther and Update.
class RecordingDisplay : public qvTextStreamDisplay {
 public:
  int Update() override {
    calls.push_back("update");
    return fits;
  }
  void PushSuppressFormat() override { ++suppress; }
  void PopSuppressFormat() override {
    // Suppression nests, and only the pop that brings the count back to 0 records "format": two
    // pushes and two pops give one entry. Each pop needs its push, or the count goes negative and
    // later formats are recorded at the wrong time or not at all.
    if (--suppress == 0) calls.push_back("format");
  }
  int UpdateInsert(qvTextStream*, unsigned index, unsigned n) override {
    calls.push_back("insert " + std::to_string(index) + " " + std::to_string(n));
    return fits;
  }
  int UpdateOther(qvTextStream*, unsigned index) override {
    calls.push_back("other " + std::to_string(index));
    return fits;
  }
  void UpdateDelete(qvTextStream*, unsigned index, unsigned n) override {
    calls.push_back("delete " + std::to_string(index) + " " + std::to_string(n));
  }
  void Detach(qvTextStream*) override { calls.push_back("detach"); }
  // Null until a test sets an extent. The display keeps ownership of the rectangle.
  const qvRect* Extent() const override { return extent.get(); }
  void OnChange(int changed) override { calls.push_back("change " + std::to_string(changed)); }
  // The caret queries answer 0, leave their output arguments untouched and record nothing, so they
  // never show up in a test's list of calls.
  int CaretUp(qvTextPosnBase&, unsigned&) override { return 0; }
  int CaretDown(qvTextPosnBase&, unsigned&) override { return 0; }
  int CaretStart(qvTextPosnBase&, unsigned&) override { return 0; }
  int CaretEnd(qvTextPosnBase&, unsigned&) override { return 0; }
  int IsAtStart(const qvTextPosnBase&) override { return 0; }
  int CaretPos(const qvCoordPair&, qvTextStream*&, unsigned&) override { return 0; }
  int CaretPos(const qvTextStream*, const qvCoordPair&, unsigned&) const override { return 0; }
  int CaretRect(const qvTextPosnBase&, qvRect&) override { return 0; }
  void UpdateSelected(qvGfxEnv*, const qvTextRange&, const qvTextRange*, int) override { calls.push_back("selected"); }
  void ScrollTo(qvGfxEnv&, const qvTextPosnBase&) override {}

  std::string Joined() const {
    std::string out;
    // Keeps the order of the calls, so one string comparison checks both which calls came and in
    // what sequence, as in "insert 3 2, format".
    for (const std::string& c : calls) out += (out.empty() ? "" : ", ") + c;
    return out;
  }

  std::vector<std::string> calls;
  // One value answers all three update calls. A test that needs different answers has to change it
  // between the calls.
  int fits = 1;
  int suppress = 0;
  std::unique_ptr<qvRect> extent;
};

// An embedded object with a width of its own, under a test type id.
class TestEmbed : public qvTextEmbed {
 public:
  static constexpr uint16_t kTypeId = 0x7E01;
  TestEmbed() = default;
  explicit TestEmbed(long width) : width_(qvUnitSpan::UnitPoint, static_cast<int32_t>(width)) {}
  // The argument only selects this overload, which registers the object; its value is not used.
  explicit TestEmbed(const qvRegObj&) { qvObj::Register(this); }
  // The new object has width 0 until Deserialize fills it in.
  qvObj* NewInstance() const override { return new TestEmbed(); }
  uint16_t Type() const override { return kTypeId; }
  void Serialize(qvStreamFile* f, unsigned long flags) const override {
    f->BeginSerialize();
    qvArchObj::Serialize(f, flags);  // the type id first, then the anchor's own record
    qvTextEmbed::Serialize(f, 0);
    width_.Serialize(f, 0);
    f->EndSerialize();
  }
  void Deserialize(qvStreamFile* f) override {
    // Reads the anchor and then the width, in the order Serialize writes them. The type id is not
    // read here, because it has already served to choose the class of this object.
    f->BeginDeserialize();
    qvTextEmbed::Deserialize(f);
    width_.Deserialize(f);
    f->EndDeserialize();
  }
  int IsEqual(const qvTextEmbed* o) const override {
    // The type is compared before the cast, since only a TestEmbed has a width_. Null is unequal
    // to any object.
    return o && o->Type() == kTypeId && static_cast<const TestEmbed*>(o)->width_ == width_;
  }
  const qvUnitSpan& Width() const override { return width_; }
  // The object is square: the height is the same span as the width.
  const qvUnitSpan& Height() const override { return width_; }
  qvTextEmbed* Clone() const override { return new TestEmbed(*this); }
  void GfxDraw(qvGfxEnv&) override {}
  TestEmbed(const TestEmbed& o) : qvTextEmbed(o), width_(o.width_) {}

 private:
  qvUnitSpan width_{qvUnitSpan::UnitPoint, 0};
};

inline std::string Plain(const qvTextStream& s, int expandFields = 0) {
  qvString out;
  s.Text(out, expandFields);
  return TextUtf8(out);
}

// The items as letters: T"text" A(state) F E I(+n) P, the end left out.
inline std::string Items(const qvTextStream& s) {
  std::string out;
  const qvPtrArray<qvTextStrItem*>& items = s.Arrays().items;
  // Written as i + 1 < Count() because the count is unsigned: Count() - 1 would wrap around for an
  // empty array.
  for (uint32_t i = 0; i + 1 < items.Count(); ++i) {
    const qvTextStrItem* it = items[i];
    if (!out.empty()) out += ' ';
    switch (it->ItemCode()) {
      case ItemText: {
        qvString t;
        it->AppendText(t, 0, it->Length(), 0);
        out += "T\"" + TextUtf8(t) + "\"";
        break;
      }
      case ItemAttr:
        // Any state other than normal and pending is shown as restore.
        out += it->AttrState() == AttrStateNormal ? "A" : it->AttrState() == AttrStatePending ? "A(pending)" : "A(restore)";
        break;
      case ItemField:
        out += "F";
        break;
      case ItemEmbed:
        out += "E";
        break;
      case ItemIndent:
        // A positive amount is printed without a sign, so an indent of 1 reads I(1) and one of -1
        // reads I(-1).
        out += "I(" + std::to_string(it->IndentAmount(0)) + ")";
        break;
      case ItemPara:
        out += "P";
        break;
      default:
        // An item code not handled above shows as "?", so it makes a comparison fail instead of
        // vanishing from the summary.
        out += "?";
    }
  }
  return out;
}

inline qvTextAttr Bold() {
  qvTextAttr a;
  // Only the weight is set, so applying this to a range leaves the other fields, such as italic,
  // as they were.
  a.Weight(700);
  return a;
}
inline qvTextAttr Italic() {
  qvTextAttr a;
  a.Italic(1);
  return a;
}

inline std::string StreamHex(const qvTextStream& s, unsigned long flags = 0) {
  GfxRecordStream out;
  s.Serialize(&out.s, flags);
  return out.Hex();
}

inline std::string StreamBytes(const qvTextStream& s) {
  GfxRecordStream out;
  s.Serialize(&out.s, 0);
  // The string can contain zero bytes, so use its size and not a terminator.
  return out.Bytes();
}

inline void ReadStream(qvTextStream& s, const std::string& bytes) {
  GfxRecordStream in(bytes);
  // Expects a record written with flags 0, as StreamBytes makes it, without a leading type id. An
  // error raised while reading passes through to the caller, which the tests with malformed
  // records rely on.
  s.Deserialize(&in.s);
}
