// The grammar's tables (config_grammar.cpp), each ending in an entry of nulls.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/forms/kivo.h"
#include "lib/formsvc/configuration/config_element.h"

namespace kivocfg {

struct GrammarEntry {
  const qvString* name;
  uint32_t nodeType;
  const KivoChildReln* const* children;  // null for values, which share the value schema
};

struct DefaultText {
  const qvString* name;
  const char16_t* text;
};

// The 60 classes in creation order.
const GrammarEntry* grammarEntries();
// What "proto" elements may hold, each zero or more.
const KivoChildReln* const* protoChildren();
const DefaultText* defaultTexts();

}  // namespace kivocfg
