// Kivo: the forms vocabulary. Every element and attribute name of the forms grammars is one
// shared string constant, every child relation one KivoChildReln constant; both are handed
// out by static accessors (Kivo::nameTag(), Kivo::fillProp()). Class names are compared by
// the identity of these constants' character blocks, so callers must take names from here,
// never build equal texts of their own.
//
// The constants are constructed empty when the library loads and filled by Kivo::init, which
// the library's start-up runs and any caller may run again at no cost.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

class KivoChildReln;

class Kivo {
 public:
  enum occursEnum : int32_t { zeroOrOne = 1, zeroOrMore = 2, oneOrMore = 3, oneOfChoice = 4 };

  Kivo() = delete;

  // Fills every name, then every relation; returns at once once a run has completed.
  static void init();

#define KIVO_NAME(accessor, text, section) static const qvString& accessor();
#include "lib/forms/kivo_names.def"
#undef KIVO_NAME
  // The same constant as dataTag().
  static const qvString& data();

#define KIVO_RELN(accessor, name, occurrence, max) static const KivoChildReln& accessor();
#include "lib/forms/kivo_relations.def"
#undef KIVO_RELN
};

// One child relation of the grammars: the child's element name, how it may occur and how
// many times at most (-1: no bound).
class KivoChildReln {
 public:
  KivoChildReln() : occurrence_(Kivo::zeroOrOne), max_(1) {}
  KivoChildReln(const KivoChildReln&) = default;
  KivoChildReln& operator=(const KivoChildReln&) = default;

  // Shares the name's block; a maximum of 1 with "zero or more" or "one or more" means
  // no bound.
  void init(const qvThreadSafeString& name, Kivo::occursEnum occurrence, long max);

  const qvThreadSafeString& getName() const { return name_; }
  Kivo::occursEnum getOccurrence() const { return occurrence_; }
  long getMax() const { return max_; }
  long getMin() const;

 private:
  friend class Kivo;
  KivoChildReln(const qvThreadSafeString& name, Kivo::occursEnum occurrence, long max);
  void setLimits(Kivo::occursEnum occurrence, long max);

  qvThreadSafeString name_;
  Kivo::occursEnum occurrence_;
  int32_t max_;
};
