// Fixed words, key numbers and decimal texts.
#include "lib/formsexchange/fx_text.h"

#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_ids.h"
#include "lib/platform/fileid.h"

qvString QvFxText(uint16_t id) {
  qvString text;
  if (!text.LoadResource(id)) QvExThrow(qvFxMsg::kNoText);
  return text;
}

int QvFxStartsWith(const qvString& text, const qvString& prefix) {
  if (prefix.IsEmpty() || text.Length() < prefix.Length()) return 0;
  return text.Substring(0, prefix.Length()) == prefix;
}

int QvFxKeyStep(const qvString& name, uint32_t keyLength, uint32_t& step) {
  // The exact length keeps a longer key that merely begins the same from being taken for a step
  // key.
  if (name.Length() != keyLength + 5) return 0;
  uint32_t n = 0;
  for (uint32_t i = keyLength; i < name.Length(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return 0;
    n = n * 10 + static_cast<uint32_t>(name[i] - u'0');
  }
  // Five digits reach 99999 at most, so n cannot overflow before this test; step is set only on
  // success.
  if (n > kFxMaxStep) QvExThrow(qvFxMsg::kRecordStep);
  step = n;
  return 1;
}

// Pads but never cuts: 12 at width 5 gives "00012", while 123456 stays whole.
qvString QvFxDecimal(uint32_t n, uint32_t width) {
  qvString text;
  text.Number(n);
  while (text.Length() < width) text = qvString(u"0") + text;
  return text;
}

qvString QvFxNumber(int32_t n) {
  qvString text;
  text.Number(n);
  return text;
}

void QvFxDeleteFile(const qvFileId& f) noexcept {
  if (!f.IsEmpty() && f.Exists()) qvFileId(f).SafeDelete(1);
}
