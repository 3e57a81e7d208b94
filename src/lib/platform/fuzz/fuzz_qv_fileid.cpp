// Any text as a file id and as the base of another: taking it apart, putting it together,
// shortening it for display to any limit and making it relative all end, and the name
// for display is never longer than the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/platform/fileid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t limit = data[0];
  std::u16string text;
  for (size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  const size_t half = text.size() / 2;
  const qvFileId id{qvString(text.c_str(), static_cast<uint32_t>(half))};
  const qvFileId base{qvString(text.c_str() + half, static_cast<uint32_t>(text.size() - half))};
  qvString l, p, n, e, s;
  id.Explode(&l, &p, &n, &e, &s);
  qvFileId again{qvString(u"")};
  again.Implode(l, p, n, e, s);
  (void)id.UserName();
  (void)again.UserName();
  if (id.DisplayName(limit).Length() > qvString(id).Length()) __builtin_trap();
  (void)(id - base);
  qvFileId copy(id);
  copy.RemovePath();
  copy.AddPath(qvString(u"x"));
  copy.FileExt(qvString(base));
  return 0;
}
