// The mail reader's environment: its stores, rows and settings per message type.
#include <cctype>

#include "lib/core/qvexception.h"
#include "mail/emsrvr.h"
#include "mail/emsrvr_ids.h"
#include "mail/emt_text.h"

namespace {

// Resolves the reader's settings, once for the run and again for each subject. ReadServerSettings
// takes the run-wide ones, then calls SetMessageType with an empty subject. SetMessageType loads
// the job card and type stores from the subject before it reads anything, because the lookups
// through Prefs() depend on what those stores hold. The results stay in settings_ until the next
// call, so they belong to the latest subject only.
std::string Join(const std::vector<qvSrFilter>& filters) {
  std::string out;
  for (const qvSrFilter& f : filters) {
    if (!out.empty()) out += ";";
    out += f.pattern + (f.directory.empty() ? "" : "=" + f.directory);
  }
  return out;
}

const char16_t* YesNo(int on) { return on ? u"Yes" : u"No"; }

}  // namespace

// The section asked for is ignored and the type's own is read: with type INVOICE, a lookup of
// settings/Path reads Path in [INVOICE]. Without a type it finds nothing.
int qvEmServerMsgTypeStore::Get(const qvString&, const qvString& key, qvString& value) {
  value.Empty();
  if (type_.empty()) return 0;
  return GetFrom(QvEmtText(type_), key, value);
}

qvEmServerEnvironment::qvEmServerEnvironment(const char* executable) : qvEmtEnvironment(executable) {
  auto msgType = std::make_unique<qvEmServerMsgTypeStore>();
  auto jobCard = std::make_unique<qvEmtKnownPrefStore>(kSrStoreJobCard);
  // The raw pointers are taken before release() hands the stores to the preference handler; they
  // do not own them, and SetMessageType changes the stores through them.
  msgType_ = msgType.get();
  jobCard_ = jobCard.get();
  Prefs().AddStore(msgType.release(), 1);
  Prefs().AddStore(jobCard.release(), 1);
}

void qvEmServerEnvironment::RegisterPrefs() {
  const struct {
    int number;
    const char* option;
    const char16_t *section, *key;
  } rows[] = {
      {100, "-emDataFilters=", u"settings", u"DataFilters"},
      {101, "-emJobCard=", u"settings", u"JobCard"},
      {103, "-emCycleTime=", u"server", u"CycleTime"},
      {104, "-emUnreadOnly=", u"settings", u"UnreadOnly"},
      {105, "-emDeleteAfterRead=", u"settings", u"DeleteAfterRead"},
      {106, "-emPath=", u"settings", u"Path"},
      {107, "-emUseAttachFileNames=", u"settings", u"UseAttachFileNames"},
      {108, "-emTextFileName=", u"settings", u"TextFileName"},
      {109, "-emMessageFilters=", u"settings", u"MessageFilters"},
      {110, "-emSaveFilters=", u"settings", u"SaveFilters"},
      {111, "-emProcessQvmFiles=", u"settings", u"ProcessQvmFiles"},
      {112, "-emAllowedSenders=", u"settings", u"AllowedSenders"},
  };
  for (const auto& r : rows) qvEmtKnownPrefStore::RegisterPref(r.number, r.option, r.section, r.key, qvString(u""));
}

// Looked up afresh at each call, so the answer follows the card SetMessageType last stored.
std::string qvEmServerEnvironment::JobCard() { return Prefs().GetPrefText(101); }

void qvEmServerEnvironment::ReadServerSettings() {
  processPacked_ = Prefs().GetBoolPref(111, 0);
  qvString cycle;
  if (Prefs().GetPref(103, cycle)) {
    const std::string text = QvEmtBytes(cycle);
    // Nine digits at most keep std::stoi in range (999999999 fits an int). Text such as "1h", "-5"
    // or a ten-digit number leaves the cycle time unchanged.
    bool digits = !text.empty() && text.size() <= 9;
    for (unsigned char c : text) digits = digits && std::isdigit(c);
    if (digits) cycleTime_ = std::stoi(text);
  }
  qvString filters;
  messageFilters_ = QvEmSrvrParseFilters(Prefs().GetPref(109, filters) ? QvEmtBytes(filters) : "*.*");
  // Reads the settings without a type, so a missing path or sender list raises here, before any
  // message is handled.
  SetMessageType("");
  if (TraceLevel() >= 50) {
    qvExFull list(kSrMsgSettings);
    AddFormat(list, kSrMsgCycleTime, cycleTime_);
    AddFormat(list, kSrMsgMessageFilters, QvEmtText(Join(messageFilters_)));
    AddFormat(list, kSrMsgProcessPacked, qvString(YesNo(processPacked_)));
    Trace(50, list);
    TraceSettings();
  }
}

qvSrSubject qvEmServerEnvironment::SetMessageType(const std::string& subject) {
  // Card, type and settings of the previous subject are dropped first, so none of them carries
  // over to this message.
  jobCard_->Clear();
  msgType_->Type("");
  settings_ = qvEmServerSettings{};
  qvSrSubject parsed = QvEmSrvrParseSubject(subject);
  // Stored under the key of preference 101, so JobCard() can find the subject there. A subject
  // with a control character is not stored.
  if (parsed.jobCard && !parsed.control) jobCard_->Set(qvString(u"settings"), qvString(u"JobCard"), QvEmtText(subject));
  // A type that cannot name a section of its own reads the common settings only.
  if (!parsed.type.empty() && !QvEmSrvrValidType(parsed.type)) {
    Trace(25, kSrMsgBadType, QvEmtText(parsed.type));
    parsed.type.clear();
  }
  settings_.messageType = parsed.type;
  // Must come before the reads below, which otherwise would not see the type's section.
  msgType_->Type(parsed.type);
  qvEmtPrefHandler& p = Prefs();
  settings_.unreadOnly = p.GetBoolPref(104, 1);
  settings_.deleteAfterRead = p.GetBoolPref(105, 1);
  settings_.path = p.GetPrefText(106);
  if (settings_.path.empty()) QvExThrow(kSrMsgNoPath);
  settings_.allowedSenders = p.GetPrefText(112);
  // Like the path, the sender list has no default: an empty one raises rather than admitting
  // everybody.
  if (settings_.allowedSenders.empty()) QvExThrow(kSrMsgNoSenders);
  settings_.useAttachFileNames = p.GetBoolPref(107, 0);
  settings_.textFileName = p.GetPrefText(108);
  qvString list;
  settings_.saveFilters = QvEmSrvrParseFilters(p.GetPref(110, list) ? QvEmtBytes(list) : "*.*");
  // Unset, only "*.dat" names are data files, while saveFilters above defaults to "*.*".
  settings_.dataFilters = QvEmSrvrParseFilters(p.GetPref(100, list) ? QvEmtBytes(list) : "*.dat");
  if (TraceLevel() >= 50) {
    Trace(50, kSrMsgType, QvEmtText(settings_.messageType));
    TraceSettings();
  }
  return parsed;
}

// Its callers test for trace level 50 first, so the list is not built for nothing.
void qvEmServerEnvironment::TraceSettings() {
  qvExFull list;
  AddFormat(list, kSrMsgPath, QvEmtText(settings_.path));
  AddFormat(list, kSrMsgUnreadOnly, qvString(YesNo(settings_.unreadOnly)));
  AddFormat(list, kSrMsgDeleteAfterRead, qvString(YesNo(settings_.deleteAfterRead)));
  AddFormat(list, kSrMsgSaveFilters, QvEmtText(Join(settings_.saveFilters)));
  AddFormat(list, kSrMsgDataFilters, QvEmtText(Join(settings_.dataFilters)));
  AddFormat(list, kSrMsgJobCard, QvEmtText(JobCard()));
  AddFormat(list, kSrMsgTextFile, QvEmtText(settings_.textFileName));
  AddFormat(list, kSrMsgUseNames, qvString(YesNo(settings_.useAttachFileNames)));
  Trace(50, list);
}
