// The messaging agent's run: arguments, banner, plug-in, the send road, deletions, the
// response file and the exit status.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "lib/core/qvexception.h"
#include "lib/data/data_file.h"
#include "lib/formsexchange/qvfxl52.h"
#include "lib/platform/security.h"
#include "mail/emsend.h"
#include "mail/emsend_ids.h"
#include "mail/emt_environment.h"
#include "mail/emt_ids.h"
#include "mail/emt_plugin.h"
#include "mail/emt_text.h"
#include "runtime/log.h"
#include "runtime/log_rotate.h"
#include "runtime/profile.h"
#include "runtime/response.h"
#include "runtime/startup.h"
#include "runtime/trusted.h"

namespace fs = std::filesystem;

namespace {

// Carries one message from the command line to the exit status. Run first reads the arguments,
// picks a symbol set and adds the data file's answers to the preferences; after the plug-in has
// logged in, it resolves the file names, fills the message, collects attachments, sends, and only
// then deletes. Later steps read their settings from the shared preference handler, so arguments
// and data file must be in it before Send. Failures travel as exceptions to the entry function,
// which turns them into the status and the response file.
std::vector<std::string> IniAttachDirs() { return QvEmtSplit(ProfileGetString("paths", "attachpath", "", 1024), ';'); }

// A file a data file named: inside the trusted directories or [paths] attachpath, else -616.
void CheckNamedByData(const std::string& file, const char* namedBy) {
  // Callers pass the resolved path, so the file checked is the one that is used later. The throw
  // leaves Send before the message goes out.
  if (IsTrustedFile(file, IniAttachDirs())) return;
  TrustedReportRefusal(file, namedBy);
  throw qvExFull(kEmtMsgRefused, QvEmtText(MsgTextWithParams(616, file, namedBy)), 1);
}

// An empty display name means that the attachment goes under its own file name.
struct Attachment {
  std::string display;
  std::string file;
  bool deletable = true;  // from the command line or checked
};

// Keeps references to the environment and its preferences, so it must not be used once the
// environment is gone. The calls have an order: ReadArguments, ResolveArguments, Send.
class Run {
 public:
  Run(qvEmtEnvironment& env, std::string cwd) : env_(env), prefs_(env.Prefs()), cwd_(std::move(cwd)) {}
  void ReadArguments(int argc, char** argv);
  void Send(qvEmEnv& mail);
  const std::string& TemplateArg() const { return template_; }
  const std::string& DataArg() const { return data_; }
  const std::string& Zone() const { return zone_; }
  void ResolveArguments();

 private:
  void AddDataStore();
  std::string FillMessage(qvEmDoc& doc, bool& textFromData);
  std::vector<Attachment> CollectAttachments(qvEsKind kind, const std::string& prepared);
  void DeleteFiles(const std::string& textFile, const std::vector<Attachment>& attachments);

  qvEmtEnvironment& env_;
  qvEmtPrefHandler& prefs_;
  std::string cwd_;
  // Template and data file are empty when the argument is missing or "*", and stay as typed until
  // ResolveArguments.
  std::string template_, data_, zone_;
  // Not 0 once the command line or the INI file has chosen a symbol set; AddDataStore then leaves
  // out the PC850 conversion.
  int symbolSetGiven_ = 0;
};

void Run::ReadArguments(int argc, char** argv) {
  std::string symbolSet;
  bool haveSymbolSet = false;
  // The last -ass wins, and its value follows without "=", as in -assUTF-8. A bare -ass still
  // counts as given and keeps the INI value from being read.
  for (int i = 1; i < argc; ++i)
    if (QvEmtText(std::string(argv[i]).substr(0, 4)) == qvString(u"-ass")) {
      symbolSet = argv[i] + 4;
      haveSymbolSet = true;
    }
  if (!haveSymbolSet) {
    symbolSet = ProfileGetString("special", "fieldsymbolset", "", 1024);
    haveSymbolSet = !symbolSet.empty();
  }
  // Must come before AddDataStore, which reads the result.
  if (haveSymbolSet) symbolSetGiven_ = QvEmSendSetSymbolSet(symbolSet, 0);
  zone_ = ProfileGetString("Email", "UTTimeZone", "", 1024);
  prefs_.ParseCommandLine(argc, argv);
  std::vector<std::string> positional;
  // A "*" is kept here because it holds a place: "* d.dat a.pdf * b.pdf" gives no template, the
  // data file d.dat and the attachments "a.pdf;b.pdf".
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') positional.push_back(argv[i]);
  if (positional.size() > 0 && positional[0] != "*") template_ = positional[0];
  if (positional.size() > 1 && positional[1] != "*") data_ = positional[1];
  if (positional.size() > 2) {
    std::string joined;
    for (size_t i = 2; i < positional.size(); ++i) {
      if (positional[i] == "*") continue;
      if (!joined.empty()) joined += ";";
      joined += positional[i];
    }
    // When only stars were given, a single "*" is stored, which QvEmSendAttachEntries reads as no
    // attachments.
    prefs_.SetPref(106, QvEmtText(joined.empty() ? "*" : joined));
  }
  // Needs the parsed command line, since settings 114 and 119 decide whether and how the data file
  // is read.
  AddDataStore();
  env_.ReadTraceLevel(argc, argv);
  if (env_.TraceLevel() >= 50) {
    qvExFull args(kEsMsgPositional), options(kEsMsgOptions);
    for (const std::string& p : positional) qvEmtEnvironment::AddMessage(args, kEsMsgPositionalArg, QvEmtText(p));
    // Options pass through QvEmtMaskedArgument before they reach the trace; positional arguments
    // are traced as typed.
    for (int i = 1; i < argc; ++i)
      if (argv[i][0] == '-')
        qvEmtEnvironment::AddMessage(options, kEsMsgOptionArg, QvEmtText(QvEmtMaskedArgument(argv[i])));
    env_.Trace(50, args);
    env_.Trace(50, options);
  }
  if (!template_.empty()) env_.Trace(25, kEsMsgTemplate, QvEmtText(template_));
  if (!data_.empty()) env_.Trace(25, kEsMsgDataFile, QvEmtText(data_));
}

// 0 is the normal rank, also for an empty or unknown word; 1 is secondary and 2 disabled.
int Rank(const std::string& value) {
  if (QvEmtText(value) == qvString(u"secondary")) return 1;
  if (QvEmtText(value) == qvString(u"disabled")) return 2;
  return 0;
}

void Run::AddDataStore() {
  if (data_.empty()) return;
  int rank = Rank(prefs_.GetPrefText(114));
  // Disabled by the settings, the data file is not even opened for its fields, though it can still
  // be attached or sent as form data.
  if (rank == 2) return;
  auto store = std::make_unique<qvEmSendDataPrefStore>();
  // A symbol set chosen explicitly turns the conversion off; otherwise setting 119 decides, and it
  // is on by default.
  const int convert = symbolSetGiven_ ? 0 : prefs_.GetBoolPref(119, 1);
  qvDataFile::DefaultConvertSymbolSet(convert);
  const std::string file = QvEmSendResolve(data_, cwd_, "");
  store->Load(file);
  // The code page the file declares becomes the default converter, except that page 850 leaves the
  // present one in place while conversion is on.
  if (!store->CodePage().IsEmpty()) QvEmSendSetSymbolSet(QvEmtBytes(store->CodePage()), convert);
  // The file's own preference counts only when the settings gave none: with 114 unset and
  // "secondary" in the file, the rank goes from 0 to 1. A file cannot lift a "secondary" from the
  // settings.
  if (rank == 0) {
    qvString own;
    if (store->Get(114, own)) rank = Rank(QvEmtBytes(own));
    if (rank == 2) return;
  }
  // The store is handed over here; the flag is true only for rank 0.
  prefs_.AddStore(store.release(), rank == 0);
}

// The empty search path limits both names to the current directory. AddDataStore resolves the data
// file for itself because it runs before this.
void Run::ResolveArguments() {
  if (!data_.empty()) data_ = QvEmSendResolve(data_, cwd_, "");
  if (!template_.empty()) template_ = QvEmSendResolve(template_, cwd_, "");
}

// Sets the message's properties from the preferences and returns the name of the text file, or an
// empty string when the text was given directly; DeleteFiles needs that name after the send.
std::string Run::FillMessage(qvEmDoc& doc, bool& textFromData) {
  qvExFull summary(kEsMsgSummary);
  bool failed = false;
  qvExFull lastError;
  const struct {
    int number;
    qvEmPropCode code;
    uint16_t item;
  } lists[] = {{100, qvEmTo, kEsMsgTo}, {101, qvEmCc, kEsMsgCc}, {102, qvEmBcc, kEsMsgBcc}};
  for (const auto& l : lists) {
    qvString names;
    prefs_.GetPref(l.number, names);
    qvEmAddrList& list = doc.Recipients(l.code);
    list.Names(names, nullptr);
    for (unsigned i = 0; i < list.Size(); ++i) {
      // Resolving is tried on a copy, so the message's list keeps its entries as given.
      std::unique_ptr<qvEmAddr> copy(list[i]->Clone());
      if (!copy->Resolve(l.code)) {
        qvFormat bad(kEsMsgUnresolved);
        bad << qvString(qvEmEnv::PropertyResource(l.code)) << list[i]->Name();
        // The loop goes on after a bad address so that each one is reported. With two bad ones
        // there are two reports and one throw, and the mark keeps the entry function from
        // reporting the last again.
        lastError = qvExFull(bad);
        env_.ReportException(lastError, 1);
        lastError.WasReported(1);
        failed = true;
      }
      qvEmtEnvironment::AddMessage(summary, l.item, list[i]->Name());
    }
  }
  if (failed) throw lastError;
  qvString from, subject, text;
  prefs_.GetPref(105, from);
  doc.SetProperty(qvEmSenderName, from);
  if (!from.IsEmpty() && env_.TraceLevel() >= 25) qvEmtEnvironment::AddFormat(summary, kEsMsgFrom, from);
  prefs_.GetPref(103, subject);
  doc.SetProperty(qvEmSubject, subject);
  if (!subject.IsEmpty()) qvEmtEnvironment::AddFormat(summary, kEsMsgSubject, subject);
  uint16_t textSource = kEmtStoreNone;
  prefs_.GetPref(104, text, &textSource);
  std::string textFile;
  const std::string textSetting = QvEmtBytes(text);
  // A lone "@" is ordinary text; "@body.txt" names the file body.txt.
  if (textSetting.size() >= 2 && textSetting[0] == '@') {
    textFile = textSetting.substr(1);
    env_.Trace(75, kEsMsgTextFile, QvEmtText(textFile));
    textFromData = textSource == kEsStoreData;
    // Only a name that came from the data file is resolved and checked. One from the command line
    // stays as typed, and a relative one is joined to the current directory here and again in
    // DeleteFiles.
    if (textFromData) {
      textFile = QvEmSendResolve(textFile, cwd_, "");
      CheckNamedByData(textFile, "text_message");
    }
    std::ifstream in(fs::path(textFile).is_absolute() ? fs::path(textFile) : fs::path(cwd_) / textFile);
    if (!in) QvExThrow(qvFormat(kEsMsgNoFile) << QvEmtText(textFile));
    std::string body, line;
    // Line ends become a single newline and the last line gets one too: "a\r\nb" turns into
    // "a\nb\n".
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      body += line + "\n";
    }
    text = QvEmtText(body);
  }
  doc.SetProperty(qvEmText, text);
  // Words other than high and low leave the priority normal.
  long priority = qvEmPriorityNormal;
  const qvString pri = QvEmtText(prefs_.GetPrefText(108));
  if (pri == qvString(u"high")) {
    priority = qvEmPriorityHigh;
    if (env_.TraceLevel() >= 25) qvEmtEnvironment::AddMessage(summary, kEsMsgHigh);
  } else if (pri == qvString(u"low")) {
    priority = qvEmPriorityLow;
    if (env_.TraceLevel() >= 25) qvEmtEnvironment::AddMessage(summary, kEsMsgLow);
  }
  const int keep = prefs_.GetBoolPref(109, 0), receipt = prefs_.GetBoolPref(110, 0);
  if (keep && env_.TraceLevel() >= 25) qvEmtEnvironment::AddMessage(summary, kEsMsgKeepCopy);
  if (receipt && env_.TraceLevel() >= 25) qvEmtEnvironment::AddMessage(summary, kEsMsgReceipt);
  doc.SetProperty(qvEmPriority, priority);
  doc.SetProperty(qvEmKeepCopy, keep);
  doc.SetProperty(qvEmReadReceipt, receipt);
  env_.Trace(1, summary);
  return textFile;
}

// Builds the list in sending order, with the data file first when the kind is data. For the form
// kinds the data goes through the form instead, and for a normal message it only supplies fields.
std::vector<Attachment> Run::CollectAttachments(qvEsKind kind, const std::string& prepared) {
  std::vector<Attachment> out;
  qvExFull list(kEsMsgAttachments);
  if (kind == qvEsKind::kData) {
    const std::string file = prepared.empty() ? data_ : prepared;
    out.push_back({"", file, true});
    qvEmtEnvironment::AddFormat(list, kEsMsgAttachment, QvEmtText(file));
  }
  qvString setting, path;
  uint16_t settingSource = kEmtStoreNone, pathSource = kEmtStoreNone;
  prefs_.GetPref(106, setting, &settingSource);
  prefs_.GetPref(116, path, &pathSource);
  // One source in the data file is enough to check each entry: a name from the command line can
  // still be led elsewhere by an attach path from the data file.
  const bool checked = settingSource == kEsStoreData || pathSource == kEsStoreData;
  for (const qvEsAttachEntry& entry : QvEmSendAttachEntries(QvEmtBytes(setting), prefs_.GetPrefText(117))) {
    const std::string file = QvEmSendResolve(entry.file, cwd_, QvEmtBytes(path));
    if (checked) CheckNamedByData(file, settingSource == kEsStoreData ? "attachments" : "qv_email_attach_path");
    out.push_back({entry.display, file, true});
    qvEmtEnvironment::AddFormat(list, kEsMsgAttachment, QvEmtText(entry.file));
  }
  env_.Trace(25, list);
  return out;
}

// Runs only after the send has returned, so a failed send leaves the files in place.
void Run::DeleteFiles(const std::string& textFile, const std::vector<Attachment>& attachments) {
  const qvEsDeleteSet set = QvEmSendDeleteSet(prefs_.GetPrefText(115));
  std::vector<std::string> files;
  if (set.templateFile && !template_.empty()) files.push_back(template_);
  // This is the original data file, not the prepared copy.
  if (set.data && !data_.empty()) files.push_back(data_);
  // A text file is the command line's, or one a data file named that passed the check.
  if (set.text && !textFile.empty()) files.push_back(textFile);
  // A data file that was itself attached is left out here; only the words "data" and "all" remove
  // it.
  if (set.attachments)
    for (const Attachment& a : attachments)
      if (a.deletable && a.file != data_) files.push_back(a.file);
  // A failure does not stop the loop. The last one is thrown at the end, so the run can fail
  // although the message has gone out.
  std::optional<qvExFull> last;
  for (const std::string& file : files) {
    env_.Trace(50, kEsMsgDeleting, QvEmtText(file));
    std::error_code ec;
    // remove also returns false for a file that does not exist, so a missing file counts as a
    // failure.
    if (!fs::remove(fs::path(file).is_absolute() ? fs::path(file) : fs::path(cwd_) / file, ec)) {
      qvExFull failure(qvFormat(kEsMsgNoFile) << QvEmtText(file));
      env_.ReportException(failure, 0);
      last = failure;
    }
  }
  if (last) throw *last;
}

// Picks the road by kind: form kinds go through a form message that holds the document, the others
// send the document directly. The data is prepared before the message is filled, since the
// attachment list may need the copy.
void Run::Send(qvEmEnv& mail) {
  const qvEsKind kind = QvEmSendKind(prefs_.GetPrefText(107), !data_.empty());
  env_.Trace(25, kEsMsgKind, QvEmtText(QvEmSendKindName(kind)));
  qvEmDoc* doc = mail.NewDoc();
  std::unique_ptr<qvFxMessageBase> form;
  // Holds the pointer by reference, so it sees the null set below when the form takes the
  // document, and does not drop the reference twice.
  struct Release {
    qvEmDoc*& doc;
    ~Release() {
      if (doc) doc->RemoveRef();
    }
  } release{doc};
  const bool isForm = kind == qvEsKind::kQvm || kind == qvEsKind::kPackedQvm;
  if (isForm) {
    form = std::make_unique<qvFxMessageBase>(mail);
    form->DbEngine(nullptr);
    form->UpdateDataFile(0);
    form->ExtendedDataProcessing(1);
    form->IgnoreQVMDataFile(1);
    form->Data(qvFileId(QvEmtText(data_)));
    form->Doc(doc);
    doc->RemoveRef();
    doc = nullptr;
  }
  std::string prepared;
  if (!data_.empty()) {
    std::string preamble = prefs_.GetPrefText(111);
    // Text that is not a number gives 0, which skips nothing.
    const int lines = std::atoi(prefs_.GetPrefText(112).c_str()), chars = std::atoi(prefs_.GetPrefText(113).c_str());
    if (!preamble.empty() || lines > 0 || chars > 0) {
      if (!preamble.empty()) preamble = QvEmSendResolve(preamble, cwd_, "");
      prepared = QvEmSendPrepareData(data_, preamble, lines, chars);
      qvExFull list(kEsMsgPrepare);
      qvEmtEnvironment::AddFormat(list, kEsMsgPrepared, QvEmtText(prepared));
      qvEmtEnvironment::AddFormat(list, kEsMsgSkipLines, lines);
      qvEmtEnvironment::AddFormat(list, kEsMsgSkipChars, chars);
      if (!preamble.empty()) qvEmtEnvironment::AddFormat(list, kEsMsgPreamble, QvEmtText(preamble));
      env_.Trace(75, list);
    }
  }
  // Removes the temporary copy on every way out from here, exceptions included. A copy already
  // deleted as an attachment does no harm, because the error code is ignored.
  struct RemovePrepared {
    const std::string& file;
    ~RemovePrepared() {
      std::error_code ec;
      if (!file.empty()) fs::remove(file, ec);
    }
  } removePrepared{prepared};
  // By now the data file's fields have been read under the earlier symbol set; the form's
  // preparation and the sending run under this one.
  if (const std::string ss = prefs_.GetPrefText(118); !ss.empty()) QvEmSendSetSymbolSet(ss, 0);
  if (form) {
    // Prepare still sees the original data file; the prepared copy takes its place only
    // afterwards, for the send.
    form->Prepare(nullptr);
    qvFxOptions options;
    if (kind == qvEsKind::kPackedQvm) options.PackAttach(1);
    if (!template_.empty()) {
      options.IncludeTemplate(1);
      form->TplOriginal(qvFileId(QvEmtText(template_)));
    }
    form->Options(options);
    if (!prepared.empty()) form->Data(qvFileId(QvEmtText(prepared)));
  }
  // For a form the local pointer is null by now, so the document has to be reached through the
  // form.
  qvEmDoc& message = form ? *form->Doc() : *doc;
  bool textFromData = false;
  const std::string textFile = FillMessage(message, textFromData);
  const std::vector<Attachment> attachments = CollectAttachments(kind, prepared);
  qvEmAttachList& list = form ? form->Attachments() : message.Attachments();
  for (const Attachment& a : attachments) {
    const qvFileId file(QvEmtText(a.file));
    // With a display name, that name goes first and the real file third.
    if (a.display.empty()) list.Add(file, 0, nullptr);
    else list.Add(qvFileId(QvEmtText(a.display)), 0, &file);
  }
  if (form) {
    qvSecurityContext ctx;
    form->Send(ctx);
  } else {
    mail.Send(doc);
  }
  DeleteFiles(textFile, attachments);
}

// The exit status of a run without arguments.
constexpr int kBareRunStatus = 2;

}  // namespace

// Reads the arguments, skips or sends, then writes the response file and returns the same status.
// The environment sits in an optional so that it can be ended before the log is rotated.
int QvEmSendMain(int argc, char** argv) {
  // Run without a word it can do nothing: it fails, rather than answer success for a mail
  // never sent, and the common main prints its usage.
  if (argc < 2) return kBareRunStatus;
  std::setlocale(LC_ALL, "");
  // The framework's log state is per thread; the main thread keeps what start-up set.
  LogSetPerThread(true);
  int status = 0;
  bool statusSet = false;
  std::optional<qvEmtEnvironment> holder;
  holder.emplace(argv[0]);
  qvEmtEnvironment& env = *holder;
  QvEmSendRegisterPrefs();
  char buffer[1024];
  // If the directory cannot be read, the empty base leaves relative names relative.
  std::string cwd = ::getcwd(buffer, sizeof buffer) ? buffer : "";
  Run run(env, cwd);
  // A reported exception's first item gives the status; its text is the response file's
  // message when nothing was kept.
  std::string reportedText;
  // An exception not yet reported is reported here, and the status comes later from the last
  // message. One already reported, such as an unresolved address, gives the status itself through
  // its first item.
  auto handle = [&](qvException& e) {
    if (!e.WasReported()) {
      env.ReportException(e, 1);
    } else if (e.Count()) {
      status = QvEmtStatusOf(e[0].ResId());
      statusSet = true;
      qvExErrItem item = e[0];
      item.Resolve();
      reportedText = QvEmtBytes(item.Text());
    }
  };
  bool skipped = false;
  try {
    run.ReadArguments(argc, argv);
    if (env.Prefs().GetBoolPref(kEmtPrefBanner, 1))
      PrintProgramBanner("Messaging Agent", "Vorlane messaging agent", "Mail through the transport plug-ins");
    if (!run.Zone().empty()) ::setenv("NON_RFC2822_COMPLIANT_UT_TIME_ZONE", run.Zone().c_str(), 1);
    // With to, cc and bcc all empty the run ends quietly: no plug-in is loaded, nothing is sent
    // and no file is deleted.
    skipped = env.Prefs().GetBoolPref(120, 0) ||
              (env.Prefs().GetPrefText(100).empty() && env.Prefs().GetPrefText(101).empty() &&
               env.Prefs().GetPrefText(102).empty());
    if (!skipped) {
      qvEmtPlugIn plugIn(env);
      plugIn.LogIn(env, 1);
      // Comes after the login, so a failed login is reported before a missing template.
      run.ResolveArguments();
      if (!plugIn.MailEnv()) QvExThrow(kEmtMsgNoMailEnv);
      run.Send(*plugIn.MailEnv());
      plugIn.Unload();
    }
  } catch (qvException& e) {
    handle(e);
  }
  if (!skipped) env.Trace(25, kEsMsgEnd);
  if (!statusSet) status = QvEmtStatusOf(static_cast<uint16_t>(env.LastMessageId()));
  // The environment's last message text wins; the text of a reported exception fills in only when
  // that is empty.
  const std::string kept = QvEmtBytes(env.LastMessageText());
  RspWriteStatus(status, (kept.empty() ? reportedText : kept).c_str());
  // The last message id and text must be read before this, and run's references are dead after it.
  holder.reset();
  LogRotateOwn();
  return status;
}
