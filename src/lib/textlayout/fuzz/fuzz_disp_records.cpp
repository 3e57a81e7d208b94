// The display stream record readers over any bytes: byte 0 picks the kind (0 block,
// 1 grow, 2 label); the rest is its record. What reads is laid out (at most 4 in wide),
// archived and read again (the text must survive), and edited through its display. A
// numbered error is fine; a crash, hang, leak or unbounded allocation is not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/richtext/text_posn.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"

namespace {

std::unique_ptr<qvTextDispStr> Make(int kind) {
  switch (kind) {
    case 0: return std::make_unique<qvTextBlock>();
    case 1: return std::make_unique<qvTextGrow>();
    default: return std::make_unique<qvTextLabel>();
  }
}

// Widths past a few inches only make the layout slow, not different.
void Bound(qvTextDispStr& s) {
  const qvUnitSpan most(qvUnitSpan::UnitInch, 4 * 72000);
  if (auto* b = dynamic_cast<qvTextBlock*>(&s)) {
    if (b->Width() > most) b->Width(most);
    if (b->Height() > most) b->Height(most);
  }
  if (auto* g = dynamic_cast<qvTextGrow*>(&s)) {
    if (g->Width() > most) g->Width(most);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int kind = data[0] % 3;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::unique_ptr<qvTextDispStr> s = Make(kind);
  try {
    GfxRecordStream in(bytes);
    s->Deserialize(&in.s);
  } catch (const qvException&) {
    return 0;
  }
  try {
    Bound(*s);
    qvString text;
    s->Text(text, 1);
    GfxRecordStream out;
    s->Serialize(&out.s, 0);
    std::unique_ptr<qvTextDispStr> back = Make(kind);
    GfxRecordStream again(out.Bytes());
    back->Deserialize(&again.s);
    qvString backText;
    back->Text(backText, 1);
    if (!backText.Equals(text)) __builtin_trap();
    qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
    if (d->LineCount() == 0) __builtin_trap();
    qvTextPosn middle(s.get(), s->Total() / 2, qvTextPosnBase::PosnAdvance);
    middle.Insert(qvString(u"x y"));
    middle.DeleteBack(2, 0);
    unsigned index = 0;
    d->CaretDown(middle, index);
    qvTextStream* under = nullptr;
    d->CaretPos(qvCoordPair(qvUnitSpan(qvUnitSpan::UnitInch, 36000), qvUnitSpan(qvUnitSpan::UnitInch, 36000)), under,
                index);
  } catch (const qvException&) {
  }
  return 0;
}
