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

qvString qvDatJob::cardForm() const {
  const qvString card = cardText();
  const uint32_t n = card.Length();
  uint32_t i = 0;
  while (i < n) {
    while (i < n && (card[i] == u' ' || card[i] == u'\t')) ++i;
    const uint32_t start = i;
    // The agent's splitting: blanks end a word outside double and single quotes.
    char16_t quote = 0;
    for (; i < n && (quote != 0 || (card[i] != u' ' && card[i] != u'\t')); ++i) {
      if (quote != 0 && card[i] == quote)
        quote = 0;
      else if (quote == 0 && (card[i] == u'"' || card[i] == u'\''))
        quote = card[i];
    }
    if (i > start && card[start] != u'-') return card.Substring(start, i - start);
  }
  return qvString();
}

void qvDatJob::output(qvStreamFile& out) {
  const qvString card = cardText();
  // The card is the first line the reader sees: it reads it under the host's characters.
  checkText(card, card, out);
  writeCommand(u'^', qvDatWords::job(), card, out);
}
