// The stream record reader over any bytes (items, attributes with pool indices and deltas,
// tabs, baseline shifts, nested fields): byte 0 bit 0 gives the stream a text attribute
// pool holding two attributes. What reads is then archived and read again (its text and
// item count must survive), copied, edited and searched. A numbered error is fine; a
// crash, hang, leak or unbounded allocation is not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/text_posn.h"
#include "lib/richtext/text_range.h"
#include "lib/richtext/text_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  qvGfxAttrPool gfx;
  qvTextAttrPool pool(&gfx);
  qvTextAttr bold;
  bold.Weight(700);
  pool.AddAttr(bold);
  pool.AddAttr(qvTextAttr(1));
  qvTextStream s;
  if (data[0] & 1) s.TextAttrPool(&pool);
  try {
    GfxRecordStream in(bytes);
    s.Deserialize(&in.s);
  } catch (const qvException&) {
  }
  try {
    qvString text;
    s.Text(text, 1);
    GfxRecordStream out;
    s.Serialize(&out.s, 0);
    qvTextStream back;
    if (data[0] & 1) back.TextAttrPool(&pool);
    GfxRecordStream again(out.Bytes());
    back.Deserialize(&again.s);
    qvString backText;
    back.Text(backText, 1);
    if (!backText.Equals(text) || back.Arrays().items.Count() != s.Arrays().items.Count()) __builtin_trap();
    qvTextStream copy(s);
    qvTextPosn middle(&copy, copy.Total() / 2, qvTextPosnBase::PosnAdvance);
    middle.Insert(qvString(u"x\n"));
    qvTextRange(&copy, 0, copy.Total() / 3).Attribute(bold, 0);
    middle.DeleteBack(2, 0);
    copy.Find(qvString(u"ab"), &middle);
    qvTextRange(&copy, 1, copy.Total()).Delete(0);
  } catch (const qvException&) {
  }
  return 0;
}
