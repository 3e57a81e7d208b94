#include "lib/xmldata/dat_job.h"

#include "lib/xmldata/dat_words.h"

qvString qvDatJob::cardText() const {
  if (!cardData_.IsEmpty()) return cardData_;
  qvString argument = formName_;
  if (copies_ > 0) {
    qvString n;
    n.Number(copies_);
    argument += qvString(u" -c") + n;
  }
  if (!outputName_.IsEmpty()) argument += qvString(u" -z") + outputName_;
  if (!legacyParms_.IsEmpty()) argument += qvString(u" ") + legacyParms_;
  return argument;
}

void qvDatJob::output(qvStreamFile& out) {
  const qvString card = cardText();
  // The card is the first line the reader sees: it reads it under its defaults.
  checkText(card, card, out);
  writeCommand(u'^', qvDatWords::job(), card, out);
}
