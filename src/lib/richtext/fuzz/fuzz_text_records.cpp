// The archive readers of the text library over any bytes: the first byte picks the reader
// (tab, tab list, baseline shift, attribute, attribute pool, baseline-shift text), the rest
// is its record. A numbered error is fine; a crash, hang or leak is not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/attr_pool.h"
#include "lib/richtext/baseline_shift.h"
#include "lib/richtext/tab.h"
#include "lib/richtext/testing/call_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    GfxRecordStream in(bytes);
    switch (data[0] % 6) {
      case 0: {
        qvTextTab t;
        t.Deserialize(&in.s);
        break;
      }
      case 1: {
        qvTextTabList t;
        t.Deserialize(&in.s);
        t.Next(qvUnitSpan(qvUnitSpan::UnitInch, 100000)), t.Prev(qvUnitSpan(qvUnitSpan::UnitInch, 100000)), t[5];
        break;
      }
      case 2: {
        in.s.BeginDeserialize();
        qvBaselineShift b;
        b.Deserialize(&in.s);
        b.GetString();
        in.s.EndDeserialize();
        break;
      }
      case 3: {
        qvGfxAttrPool gfx;
        qvTextAttr a;
        a.AttrPool(&gfx);
        a.Deserialize(&in.s);
        qvTextAttr copy(a);
        copy.Override(qvTextAttr::DefaultAttr(1));
        break;
      }
      case 4: {
        qvGfxAttrPool gfx;
        qvTextAttrPool pool(&gfx);
        pool.Deserialize(&in.s);
        qvTextAttrPool copy(pool);
        break;
      }
      default:
        qvBaselineShift(TextFromBytes(bytes)).GetString();
        break;
    }
  } catch (const qvExFull&) {
  }
  return 0;
}
