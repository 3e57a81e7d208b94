#include "lib/xmldata/dat_value.h"

#include <cstring>

#include "lib/core/qvexception.h"
#include "lib/forms/kivo.h"
#include "lib/xmldata/dat_words.h"
#include "lib/xmldata/xmldata_ids.h"

namespace {

// The reader removes the blanks at the end of every line and turns bytes 0x01 there into
// blanks, so the last blank of each line is written as U+0001 to come back as a blank.
void KeepTrailingBlanks(qvString& text) {
  const uint32_t n = text.Length();
  const char16_t* units = text;
  for (uint32_t i = 0; i < n; ++i) {
    const bool lineEnds = i + 1 == n || units[i + 1] == u'\n' || units[i + 1] == u'\r';
    if (lineEnds && units[i] == u' ') {
      text.Char(u'\x01', i);
      units = text;  // the text may have a block of its own now
    }
  }
}

void DoubleBackslashes(qvString& text) {
  if (!text.CharInString(u'\\')) return;
  qvString out;
  for (uint32_t i = 0; i < text.Length(); ++i) {
    if (text[i] == u'\\') out += u'\\';
    out += text[i];
  }
  text = out;
}

qvString OneChar(char16_t c) {
  qvString s;
  s += c;
  return s;
}

// Whether the loop in output has nothing to find in the text: every unit is the blank or
// above it, below U+8000 (so no surrogate half), and neither "^" nor one of the reader's
// two record characters. Four units a step: a lane below the blank, a lane with its top
// bit, or a lane equal to one of the three characters marks the word (the subtractions'
// borrows may mark more lanes, never fewer), and the text goes the whole way then.
bool NothingToLookAt(const char16_t* units, uint32_t n, char16_t terminator, char16_t fieldChar) {
  constexpr uint64_t kOnes = 0x0001000100010001ULL;
  constexpr uint64_t kHigh = 0x8000800080008000ULL;
  const uint64_t caret = kOnes * u'^', term = kOnes * terminator, field = kOnes * fieldChar;
  auto hasZero = [](uint64_t w) { return (w - kOnes) & ~w & kHigh; };
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t w;
    std::memcpy(&w, units + i, sizeof w);
    const uint64_t marks =
        (w & kHigh) | ((w - kOnes * u' ') & ~w & kHigh) | hasZero(w ^ caret) | hasZero(w ^ term) | hasZero(w ^ field);
    if (marks != 0) return false;
  }
  for (; i < n; ++i) {
    const char16_t c = units[i];
    if (c < u' ' || c >= 0x8000 || c == u'^' || c == terminator || c == fieldChar) return false;
  }
  return true;
}

}  // namespace

const qvDatRichStyle& qvDatRichStyle::Defaults() {
  static const qvDatRichStyle defaults;
  return defaults;
}

qvDatValue::qvDatValue(const KivoDataValue& value, int allFieldsGlobal, int enhanced)
    : qvDatValue(value, value.getName(), allFieldsGlobal, enhanced) {}

qvDatValue::qvDatValue(const KivoDataValue& value, const qvString& name, int allFieldsGlobal, int enhanced)
    : value_(value), name_(name), allFieldsGlobal_(allFieldsGlobal), enhanced_(enhanced) {}

int qvDatValue::match() const {
  if (match_ < 0) match_ = value_.getMatch();
  return match_;
}

int qvDatValue::isGlobal() const { return match() == KivoDataValue::kMany; }

void qvDatValue::name(qvString& out) { out = name_; }

const qvString& qvDatValue::className() const { return value_.getClassName(); }

int qvDatValue::testForPrefix(qvString& text, qvStreamFile& out) {
  const char16_t chosen = qvDatChoosePrefix(text, lineRules());
  if (chosen == 0) throw qvExFull(qvFormatPos(qvXMLDataMsg::kNoFreePrefix) << name_);
  if (chosen == prefix_) return 0;
  command(prefix_, qvDatWords::prefix(), OneChar(chosen), out);
  prefix_ = chosen;
  return 1;
}

void qvDatValue::output(qvStreamFile& out) {
  const KivoDataValueImpl* impl = value_.valueImpl();
  // A plain value (one text node, no attributes) matches once, is no rich text and holds
  // its text: nothing to look up.
  const bool plain = impl->isPlainText();
  if (plain) match_ = KivoDataValue::kOnce;
  if (match() == KivoDataValue::kNone && !allFieldsGlobal_) return;
  const qvString& name = name_;
  if (name.IsEmpty()) return;
  qvString text = plain ? impl->singleTextChild().getNodeValue() : value_.getValue();
  qvString tabText, alignSuffix;
  const bool rich = !plain && impl->isContentHtml();
  if (rich) {
    translateRichText(text, name, tabText, alignSuffix);
  } else if (inlineOn_ && *inlineOn_) {
    DoubleBackslashes(text);  // in-line commands are on: a backslash would start one
  }

  // The terminator and the field character are switched around the value below; any other
  // character that ends a record cannot be written as data.
  const qvDatLineRules& rules = lineRules();
  const char16_t* units = text;
  bool holdsTerminator = false, holdsFieldChar = false, caretStartsLine = false, blankEndsLine = false;
  bool holdsSurrogate = false;
  const uint32_t length = text.Length();
  const char16_t readerTerminator = rules.terminator, readerFieldChar = rules.fieldChar;
  const bool commaMode = rules.commaMode != 0;
  // Nearly every value has nothing for the loop to find but perhaps a blank at its end.
  const bool quiet = !commaMode && NothingToLookAt(units, length, readerTerminator, readerFieldChar);
  if (quiet) blankEndsLine = length != 0 && units[length - 1] == u' ';
  for (uint32_t i = quiet ? length : 0; i < length; ++i) {
    const char16_t c = units[i];
    // Nearly every unit is none of the characters looked for below: above the blank and
    // the control characters that end a record, below the surrogate halves, and neither
    // "^" nor a reader character.
    if (c > u' ' && c < 0xD800 && c != u'^' && c != readerTerminator && c != readerFieldChar && !commaMode) continue;
    if (c == u'^' && (i == 0 || units[i - 1] == u'\n' || units[i - 1] == u'\r')) caretStartsLine = true;
    if (c == u' ' && (i + 1 == length || units[i + 1] == u'\n' || units[i + 1] == u'\r')) blankEndsLine = true;
    if (c >= 0xD800 && c <= 0xDFFF) holdsSurrogate = true;
    if (c == readerTerminator) holdsTerminator = true;
    else if (c == readerFieldChar) holdsFieldChar = true;
    else if (rules.endsRecord(c)) throw qvExFull(qvFormatPos(qvXMLDataMsg::kReaderByte) << name);
  }
  // Plain text (as nearly every name and value is) needs no trial conversion to a UTF-8
  // stream; the loop above refused a unit 0 in the value.
  const bool plainStream = holdsPlainText(out);
  const bool plainName = plainStream && isPlainText(name);
  if (!plainName) checkCodePage(name, name, out);
  if (holdsSurrogate || (length != 0 && units[0] == 0xFEFF) || !plainStream) checkCodePage(text, name, out);

  // No line beginning with "^": the prefix stays "^" (qvDatChoosePrefix's first answer).
  const int changed = caretStartsLine || prefix_ != u'^' ? testForPrefix(text, out) : 0;
  if (blankEndsLine) KeepTrailingBlanks(text);

  // Stand-ins for the reader's record characters while the value is read, chosen from
  // characters that neither the value nor its name holds. The blanks kept above became
  // U+0001, which only a reader character of U+0001 has to look for again.
  char16_t terminator = 0, fieldChar = 0;
  if (rules.terminator == u'\x01' || rules.fieldChar == u'\x01' || rules.terminator == u' ' ||
      rules.fieldChar == u' ') {
    holdsTerminator = text.CharInString(rules.terminator);
    holdsFieldChar = text.CharInString(rules.fieldChar);
  }
  qvString taken;
  if (holdsTerminator || holdsFieldChar) taken = OneChar(prefix_);
  if (holdsTerminator) {
    terminator = qvDatChooseSeparator(text, name, rules, taken);
    if (terminator == 0) throw qvExFull(qvFormatPos(qvXMLDataMsg::kReaderByte) << name);
    taken += terminator;
    command(prefix_, qvDatWords::terminator(), OneChar(terminator), out);
  }
  if (holdsFieldChar) {
    fieldChar = qvDatChooseSeparator(text, name, rules, taken);
    if (fieldChar == 0) throw qvExFull(qvFormatPos(qvXMLDataMsg::kReaderByte) << name);
    command(prefix_, qvDatWords::newField(), OneChar(fieldChar), out);
  }

  if (rich) {
    command(prefix_, qvDatWords::inlineText(), qvDatWords::on(), out);
    if (inlineOn_) *inlineOn_ = 1;
  }
  const int global = allFieldsGlobal_ || isGlobal();
  // The field is the name itself but for enhanced rich text: no copy of it for a plain value.
  const bool aligns = rich && enhanced_;
  const qvString aligned = aligns ? name + alignSuffix : qvString();
  const qvString& field = aligns ? aligned : name;
  // The command words hold no unit 0, nor does a name found plain above.
  const qvString& fieldWord = global ? qvDatWords::global() : Kivo::fieldTag();
  if (plainName && !aligns) commandWithoutZero(prefix_, fieldWord, field, out);
  else command(prefix_, fieldWord, field, out);
  if (!text.IsEmpty()) {
    if (rich && !tabText.IsEmpty()) command(prefix_, qvDatWords::tab(), tabText, out);
    if (aligns) line(leadIn(name) + text, out);
    else lineWithoutZero(text, out);  // the loop above refused a unit 0
  }

  if (fieldChar != 0) command(prefix_, qvDatWords::newField(), OneChar(rules.fieldChar), out);
  if (terminator != 0) command(prefix_, qvDatWords::terminator(), OneChar(rules.terminator), out);
  if (changed) {
    command(prefix_, qvDatWords::prefix(), OneChar(u'^'), out);
    prefix_ = u'^';
  }
}
