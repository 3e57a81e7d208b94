// The field flag tokens of the "fieldflags" line, in the order they are written. A token
// read sets its flags; a token is written when its test holds.
#include "lib/data/data_field.h"
#include "lib/data/data_ids.h"

namespace {

// One row joins both directions: ApplyFlagTokens looks a token up and calls read, and FlagTokens
// writes the token when written gives nonzero.
struct FlagToken {
  uint16_t id;             // the token's message text; 0 for a literal
  const char16_t* literal; // the built-in text (the catalogue's, or the literal token)
  // Null marks the lock token, which carries a number: ApplyFlagTokens then takes the following
  // token as that number instead of calling through here.
  void (*read)(qvDataFieldNode&);
  int (*written)(const qvDataFieldNode&);
};

// The row order is the output order and also the lookup order, since the first matching text wins.
// The tests within a group exclude each other: a field that is both overridden and mandatory
// writes the overridden token alone, and the protect and unprotect tokens both stay out while
// FieldProtectedSet gives 0.
const FlagToken kTokens[] = {
    {qvDataMsg::kFlagMandOverridden, u"MD", [](qvDataFieldNode& f) { f.FieldMandOverridden(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldMandOverridden(); }},
    {qvDataMsg::kFlagMandatory, u"M", [](qvDataFieldNode& f) { f.FieldMandatory(1); },
     [](const qvDataFieldNode& f) -> int { return !f.FieldMandOverridden() && f.FieldMandatory(); }},
    {qvDataMsg::kFlagMandOverride, u"MO", [](qvDataFieldNode& f) { f.FieldMandOverride(1); },
     [](const qvDataFieldNode& f) -> int { return !f.FieldMandOverridden() && !f.FieldMandatory() && f.FieldMandOverride(); }},
    {qvDataMsg::kFlagProtect, u"P", [](qvDataFieldNode& f) { f.FieldProtect(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldProtectedSet() && f.FieldProtect(); }},
    {qvDataMsg::kFlagUnprotect, u"U", [](qvDataFieldNode& f) { f.FieldProtect(0); },
     [](const qvDataFieldNode& f) -> int { return f.FieldProtectedSet() && !f.FieldProtect(); }},
    {qvDataMsg::kFlagInvisible, u"I", [](qvDataFieldNode& f) { f.FieldInvisible(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldInvisibleSet() && f.FieldInvisible(); }},
    {qvDataMsg::kFlagVisible, u"V", [](qvDataFieldNode& f) { f.FieldInvisible(0); },
     [](const qvDataFieldNode& f) -> int { return f.FieldInvisibleSet() && !f.FieldInvisible(); }},
    {qvDataMsg::kFlagLock, u"L", nullptr, [](const qvDataFieldNode& f) -> int { return f.FieldLock() != 0 ? 1 : 0; }},
    {qvDataMsg::kFlagCalcOverridden, u"CD", [](qvDataFieldNode& f) { f.FieldCalcOverridden(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldCalcOverridden(); }},
    {qvDataMsg::kFlagCalcOverride, u"CO", [](qvDataFieldNode& f) { f.FieldCalcOverride(1); },
     [](const qvDataFieldNode& f) -> int { return !f.FieldCalcOverridden() && f.FieldCalcOverride(); }},
    {qvDataMsg::kFlagValidOverridden, u"VD", [](qvDataFieldNode& f) { f.FieldValidOverridden(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldValidOverridden(); }},
    {0, u"VO", [](qvDataFieldNode& f) { f.FieldValidOverride(1); },
     [](const qvDataFieldNode& f) -> int { return !f.FieldValidOverridden() && f.FieldValidOverride(); }},
    {qvDataMsg::kFlagNoModify, u"NM", [](qvDataFieldNode& f) { f.FieldModify(0); },
     [](const qvDataFieldNode& f) -> int { return f.FieldModify() ? 0 : 1; }},
    {qvDataMsg::kFlagFontChanges, u"FC", [](qvDataFieldNode& f) { f.FieldAllowFontChanges(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldAllowFontChanges(); }},
    {qvDataMsg::kFlagNoDefCalc, u"ND", [](qvDataFieldNode& f) { f.FieldDefCalcExec(0); },
     [](const qvDataFieldNode& f) -> int { return f.FieldDefCalcExec() ? 0 : 1; }},
    {0, u"FNM", [](qvDataFieldNode& f) { f.FieldNameModified(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldNameModified(); }},
    {qvDataMsg::kFlagKind1, u"K1", [](qvDataFieldNode& f) { f.FieldFldType(1); },
     [](const qvDataFieldNode& f) -> int { return f.FieldFldType() == 1 ? 1 : 0; }},
    {qvDataMsg::kFlagKind2, u"K2", [](qvDataFieldNode& f) { f.FieldFldType(2); },
     [](const qvDataFieldNode& f) -> int { return f.FieldFldType() == 2 ? 1 : 0; }},
    {qvDataMsg::kFlagKind3, u"K3", [](qvDataFieldNode& f) { f.FieldFldType(3); },
     [](const qvDataFieldNode& f) -> int { return f.FieldFldType() == 3 ? 1 : 0; }},
    {qvDataMsg::kFlagKind4, u"K4", [](qvDataFieldNode& f) { f.FieldFldType(4); },
     [](const qvDataFieldNode&) -> int { return 0; }},
    {qvDataMsg::kFlagKind5, u"K5", [](qvDataFieldNode& f) { f.FieldFldType(5); },
     [](const qvDataFieldNode& f) -> int { return f.FieldFldType() == 5 ? 1 : 0; }},
    {qvDataMsg::kFlagKind6, u"K6", [](qvDataFieldNode& f) { f.FieldFldType(6); },
     [](const qvDataFieldNode& f) -> int { return f.FieldFldType() == 6 ? 1 : 0; }},
};
// Taken from the table, so a new row lengthens the text array and both loops by itself.
constexpr size_t kTokenCount = sizeof kTokens / sizeof kTokens[0];

// The texts of the tokens, made once.
const qvThreadSafeString* TokenTexts() {
  // The static is initialised by the first call, and the language makes concurrent first calls
  // wait for it. The array is kept until the process ends, so the pointer handed out stays valid,
  // and texts[i] belongs to kTokens[i].
  static const qvThreadSafeString* texts = [] {
    auto* t = new qvThreadSafeString[kTokenCount];
    for (size_t i = 0; i < kTokenCount; ++i) {
      if (kTokens[i].id) t[i] = qvThreadSafeString(kTokens[i].id);
      // Covers rows with id 0, which were never looked up, as well as a message whose text came
      // back empty. An empty token text could not be found again by ApplyFlagTokens.
      if (t[i].IsEmpty()) t[i] = kTokens[i].literal;
    }
    return t;
  }();
  return texts;
}

}  // namespace

// Builds the list by running the test of each row on this field. A blank goes in front of each
// token, so a nonempty result starts with one and can follow the command name directly. With the
// built-in texts, an overridden mandatory flag and lock 3 give " MD L 3" when no other test holds.
qvString qvDataFieldNode::FlagTokens() const {
  const qvThreadSafeString* texts = TokenTexts();
  qvString out(u"");
  for (size_t i = 0; i < kTokenCount; ++i) {
    if (!kTokens[i].written(*this)) continue;
    out += u' ';
    out += texts[i];
    // The number has to come straight after its token, because ApplyFlagTokens takes the next
    // token as the lock whatever it is.
    if (kTokens[i].id == qvDataMsg::kFlagLock) {
      qvString n;
      // Written unsigned because the reader accepts digits only; a minus sign would make it read
      // 0.
      n.Number(static_cast<uint32_t>(FieldLock()));
      out += u' ';
      out += n;
    }
  }
  return out;
}

// Changes only what the tokens name and leaves the field's other flags as they were. Tokens act in
// list order, so with the built-in texts "P U" ends unprotected, and a token that matches no row
// is passed over.
void qvDataFieldNode::ApplyFlagTokens(const qvString& list) {
  // Most fields have no flag line.
  if (list.IsEmpty()) return;
  const qvThreadSafeString* texts = TokenTexts();
  const qvString blanks(u" \t\r\n");
  qvString token;
  uint32_t pos = 0;
  // pos carries the place in the list from call to call. The lock branch below moves the same pos
  // on, so the lock number is not looked up as a flag.
  while (list.GetToken(blanks, token, pos)) {
    for (size_t i = 0; i < kTokenCount; ++i) {
      if (token != texts[i]) continue;
      if (kTokens[i].read) {
        kTokens[i].read(*this);
      } else {
        // The lock number is the next token: its leading digits, 0 without any.
        qvString number;
        list.GetToken(blanks, number, pos);
        uint32_t digits = 0, value = 0;
        // "12a" gives 1, then 1 * 10 + 2 = 12, and stops at the letter. The unsigned value wraps
        // past 32 bits: 4294967297 gives 1.
        while (digits < number.Length() && number[digits] >= u'0' && number[digits] <= u'9') {
          value = value * 10 + static_cast<uint32_t>(number[digits] - u'0');
          ++digits;
        }
        FieldLock(value);
      }
      // Ends the table search only; the outer loop goes on with the next token.
      break;
    }
  }
}
