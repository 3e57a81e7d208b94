// A client of the utility library that includes its umbrella header alone.
#include "lib/core/qvutility.h"

// Every object declared here feeds the sum through a result or its size, so each name in the
// umbrella header is really used. locale, stream and peer enter by sizeof alone, which evaluates
// nothing; the total itself has no meaning.
int UtilityClientNames() {
  const qvDate date(2001, 7, 4);
  const ISODate iso(qvString(u"2001-07-04"));
  const ISOTime time(qvString(u"10:30:15Z"));
  const LcDate picture(qvString("C"), 30);
  const LcLocale locale(qvString("C"));
  const qvCurrencyOpt currency;
  qvMemoryStreamFile stream;
  qvPeer peer;
  const qvString line = qvEnvironment::CommandLine();
  const qvFileId file(qvString(u"/tmp/a.txt"));
  qvMutex* mutex = qvMutex::Default();
  return date.Year() + iso.isValid() + time.isValid() + picture.isValid() + static_cast<int>(line.Length()) +
         static_cast<int>(file.UserName().Length()) + (mutex != nullptr) + (currency.Dot().Length() > 0) +
         static_cast<int>(sizeof locale + sizeof stream + sizeof peer + sizeof(qvMsCFStructFileImpl));
}
