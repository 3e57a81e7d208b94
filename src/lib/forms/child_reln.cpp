// KivoChildReln: the maximum rule and the minimum of an occurrence.
#include "lib/forms/kivo.h"

KivoChildReln::KivoChildReln(const qvThreadSafeString& name, Kivo::occursEnum occurrence, long max) : name_(name) {
  setLimits(occurrence, max);
}

void KivoChildReln::init(const qvThreadSafeString& name, Kivo::occursEnum occurrence, long max) {
  name_ = name;
  setLimits(occurrence, max);
}

void KivoChildReln::setLimits(Kivo::occursEnum occurrence, long max) {
  occurrence_ = occurrence;
  // Repeatable children given "at most one" are written that way by the grammars to mean
  // "as many as you like".
  const bool repeatable = occurrence == Kivo::zeroOrMore || occurrence == Kivo::oneOrMore;
  max_ = repeatable && max == 1 ? -1 : static_cast<int32_t>(max);
}

long KivoChildReln::getMin() const {
  switch (occurrence_) {
    case Kivo::zeroOrOne:
    case Kivo::zeroOrMore:
    case Kivo::oneOfChoice: return 0;
    default: return 1;
  }
}
