// The units of a string, for comparing with u"" literals in tests.
#pragma once

#include <string>

#include "lib/core/qvstring.h"

inline std::u16string U(const qvString& s) { return std::u16string(static_cast<const char16_t*>(s), s.Length()); }
