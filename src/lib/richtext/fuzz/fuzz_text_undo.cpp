// Undo replay of journal bytes from a memory stream (records 1 and 2 with items, 3 with
// attribute states, 0 the end): byte 0 bit 0 chooses undo or redo, bit 1 a stream with an
// attribute run, a paragraph mark and a field to replay against. After the replay the
// stream must still be whole (one end item, last; its total the sum of its items). A
// numbered error is fine; a crash, hang or leak is not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_field.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"
#include "lib/richtext/text_undo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  qvTextStream s(qvString(u"abcdef"));
  if (data[0] & 2) {
    qvTextAttr bold;
    bold.Weight(700);
    qvTextRange(&s, 1, 3).Attribute(bold, 0);
    qvTextPosnBase p(&s, 4, qvTextPosnBase::PosnAdvance);
    p.InsertPara();
    const qvTextField field(qvString(u"f"));
    p.Index(2);
    p.Insert(&field);
  }
  qvTextPosn tracked(&s, s.Total() / 2, qvTextPosnBase::PosnHold);
  try {
    GfxRecordStream journal(bytes);
    qvTextUndo undo(s, &journal.s, s.GfxSource());
    if (data[0] & 1) undo.ReplayUndo();
    else undo.ReplayRedo();
  } catch (const qvException&) {
  }
  const qvPtrArray<qvTextStrItem*>& items = s.Arrays().items;
  unsigned total = 0;
  for (uint32_t i = 0; i < items.Count(); ++i) {
    if ((items[i]->ItemCode() == ItemEnd) != (i + 1 == items.Count())) __builtin_trap();
    total += items[i]->Length();
  }
  if (total != s.Total() || tracked.Index() > s.Total()) __builtin_trap();
  qvString text;
  s.Text(text, 1);
  return 0;
}
