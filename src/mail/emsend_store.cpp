// The messaging agent's preference rows and its data-file store.
#include "lib/core/qvexception.h"
#include "lib/platform/security.h"
#include "mail/emsend.h"
#include "mail/emsend_ids.h"
#include "mail/emt_text.h"

// Registers the send agent's preferences and answers lookups for them from a loaded data file.
// Each row ties a number to a command-line option, a section and key, and for some rows a
// data-file field name; numbers 114 and 115 have two rows, so two options reach one key. Get tries
// the message's own values before the registered store, while ProcessField puts named fields into
// that store, where Get's fallback finds them.
void QvEmSendRegisterPrefs() {
  const struct {
    int number;
    const char* option;
    const char16_t *section, *key, *field;
  } rows[] = {
      {100, "-emto=", u"message", u"to", u""},
      {101, "-emcc=", u"message", u"cc", u""},
      {102, "-embcc=", u"message", u"bcc", u""},
      {103, "-emsub=", u"message", u"subject", u""},
      {104, "-emtext=", u"message", u"text", u""},
      {105, "-emfrom=", u"message", u"from", u""},
      {106, nullptr, u"message", u"attachments", u""},
      {107, "-emtype=", u"message", u"type", u"qv_email_type"},
      {108, "-empri=", u"message", u"priority", u""},
      {109, "-emsave=", u"message", u"savesend", u""},
      {110, "-emrcpt=", u"message", u"readreceipt", u""},
      {111, "-apr", u"paths", u"preamblefile", u""},
      {112, "-asl", u"options", u"skiplines", u""},
      {113, "-asc", u"options", u"skipcharacters", u""},
      {114, "-datapref=", u"files", u"datapref", u"qv_email_data_pref"},
      {114, "-emdatapref=", u"files", u"datapref", u""},
      {115, "-delete=", u"files", u"delete", u"qv_email_delete"},
      {115, "-emdelete=", u"files", u"delete", u""},
      {116, "-emattpath=", u"paths", u"attachpath", u"qv_email_attach_path"},
      {117, "-emattsplit=", u"email", u"attachsplit", u""},
      {118, "-emsendss=", u"special", u"sendsymbolset", u""},
      {119, "-em850=", u"special", u"UsePC850", u""},
      {120, "-emskip=", u"options", u"skip", u""},
  };
  for (const auto& r : rows) qvEmtKnownPrefStore::RegisterPref(r.number, r.option, r.section, r.key, r.field);
}

int qvEmSendDataPrefStore::Get(int number, qvString& value) {
  // Cleared first because an empty value is the sign, after the switch, that the message had
  // nothing for this number.
  value.Empty();
  switch (number) {
    case 100: value = To(); break;
    case 101: value = Cc(); break;
    case 102: value = Bcc(); break;
    case 103: value = Subject(); break;
    case 104: value = TextMessage(); break;
    case 105: value = From(); break;
    case 106: value = Attach(); break;
    case 108:
      // Normal priority is written out only when the message states one; an absent priority leaves
      // value empty, so a configured priority can still apply.
      if (PriorityPresent())
        value = Priority() == qvEmPriorityHigh ? qvString(u"high") : Priority() == qvEmPriorityLow ? qvString(u"low")
                                                                                                  : qvString(u"normal");
      break;
    case 109:
      if (LogSendPresent()) value = LogSend() ? qvString(u"yes") : qvString(u"no");
      break;
    case 110:
      if (ReadReceiptPresent()) value = ReadReceipt() ? qvString(u"yes") : qvString(u"no");
      break;
    default: break;
  }
  // An empty message value counts as not given: with no Subject(), number 103 is looked up in the
  // registered store instead.
  if (!value.IsEmpty()) return 1;
  return qvEmtKnownPrefStore::Get(number, value);
}

// Returns 0 for a name no row registers and 1 for a field taken. A field may repeat only with the
// same trimmed value; a differing one raises, and the value held first stays.
int qvEmSendDataPrefStore::ProcessField(const qvString& name, const qvString& value) {
  const int number = FindField(name);
  if (number < 0) return 0;
  qvString section, key, held;
  LookupPref(number, section, key);
  qvString trimmed(value);
  trimmed.TrimStart();
  trimmed.Trim();
  if (qvEmtKnownPrefStore::Get(section, key, held)) {
    if (!(held == trimmed)) {
      // Numbers with a message of their own are picked here; others, such as 115 and 116, share
      // kEsMsgConflictOther.
      const uint16_t id = number == 0     ? kEsMsgConflictSystem
                          : number == 1   ? kEsMsgConflictUser
                          : number == 2   ? kEsMsgConflictPassword
                          : number == 107 ? kEsMsgConflictType
                          : number == 114 ? kEsMsgConflictDataPref
                                          : kEsMsgConflictOther;
      // The password's value is never part of a message.
      if (number == 2) QvExThrow(id);
      // Names the field but neither of the two values.
      QvExThrow(qvFormat(id) << name);
    }
    return 1;
  }
  Set(section, key, trimmed);
  return 1;
}

void qvEmSendDataPrefStore::Load(const std::string& dataFile) {
  const qvFileId file(QvEmtText(dataFile));
  LoadData(1, &file);
  qvSecurityContext ctx;
  Close(ctx, 0);
}
