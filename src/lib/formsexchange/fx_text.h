// The fixed words of the forms exchange formats, looked up by id through the process's
// resource loader. Each call returns a copy, so several words can be held at once.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

// The text of id; raises 24586 when the loader has none.
qvString QvFxText(uint16_t id);
// text begins with prefix (as many characters as prefix has, case ignored); an empty prefix
// never matches.
int QvFxStartsWith(const qvString& text, const qvString& prefix);
// The step number behind a key: exactly five decimal digits after keyLength characters;
// 0 (ignored) otherwise. Raises 24580 for a step beyond the limit.
int QvFxKeyStep(const qvString& name, uint32_t keyLength, uint32_t& step);
// The decimal text of n, at least width digits with leading zeros.
qvString QvFxDecimal(uint32_t n, uint32_t width);
// The name a packed file's stored member name may give an attachment: its last part,
// without directory, drive, ".." or control characters ("attachment" when nothing is left).
qvString QvFxSafeMemberName(const qvString& stored);
// The decimal text of a signed number.
qvString QvFxNumber(int32_t n);

class qvFileId;
// Deletes a file that is named and exists; failures are dropped.
void QvFxDeleteFile(const qvFileId& f) noexcept;
