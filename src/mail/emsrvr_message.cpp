// What the mail reader does with one message: the checks (done before, subject, sender),
// selection by attachment names or a packed message file, and the job files written
// through the journal.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "lib/core/qvexception.h"
#include "lib/platform/packed_file.h"
#include "mail/emsrvr.h"
#include "mail/emsrvr_ids.h"
#include "mail/emt_text.h"
#include "port/file_claim.h"
#include "port/file.h"
#include "port/tempfile.h"

namespace fs = std::filesystem;

namespace {

// One entry of the working set: its name (file name with extension, safe) and the file
// holding its contents.
struct Item {
  std::string name;
  std::string current;
  bool data = false;
  std::string directory;
};

std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string RandomBase() {
  std::random_device rd;
  char out[17];
  std::snprintf(out, sizeof out, "%08x%08x", rd(), rd());
  return std::string("qv") + out;
}

// A temporary file that goes with the working set (the message text, packed members).
struct OwnedFiles {
  std::vector<std::string> files;
  ~OwnedFiles() {
    std::error_code ec;
    for (const std::string& f : files) fs::remove(f, ec);
  }
};

std::string Prop(qvEmDoc& m, qvEmPropCode code) {
  qvString v;
  if (!m.GetProperty(code, v)) return {};
  return QvEmtBytes(v);
}

}  // namespace

void qvEmServerReader::Handle(qvEmDoc& message) {
  const int wasRead = message.ReadFlag();
  const std::string subject = Prop(message, qvEmSubject), sender = Prop(message, qvEmSenderName);
  const int level = env_.TraceLevel();
  auto summary = [&](int writing) {
    if (writing ? (level < 25 || level >= 50) : level < 50) return;
    qvExFull list(kSrMsgSummary);
    qvEmtEnvironment::AddFormat(list, kSrMsgSubject, QvEmtText(subject));
    qvEmtEnvironment::AddFormat(list, kSrMsgSender, QvEmtText(sender));
    env_.Trace(25, list);
  };
  summary(0);
  const qvSrSubject parsed = env_.SetMessageType(subject);
  const qvEmServerSettings& settings = env_.Settings();
  qvString ref;
  std::string reference;
  if (message.GetProperty(qvString(u"Reference"), ref, 0)) reference = QvEmtBytes(ref);
  else reference = "subject " + subject + "\nfrom " + sender + "\ntext " + Prop(message, qvEmText);
  seenReferences_.push_back(reference);
  if (journal_->Done(reference)) {
    env_.Trace(25, kSrMsgDone, QvEmtText(subject));
    if (settings.deleteAfterRead && !message.IsDeleted()) {
      env_.Trace(25, kSrMsgDeleted);
      message.Delete();
    }
    return;
  }
  // A message that is not taken stays in the mailbox; one line says so (once a run).
  auto refuse = [&](const qvString& why) {
    if (!refusalsLogged_.insert(reference).second) return;
    qvFormat line(kSrMsgRefused);
    line << QvEmtText(sender) << why;
    env_.Trace(1, qvExFull(line));
  };
  auto reason = [](uint16_t id) {
    qvString text;
    text.LoadResource(id);
    return text;
  };
  if (parsed.control) {
    refuse(reason(kSrWhyControl));
    return;
  }
  if (parsed.fieldChar) {
    refuse(reason(kSrWhyFieldChar));
    return;
  }
  if (!QvEmSrvrSenderAllowed(sender, settings.allowedSenders)) {
    refuse(reason(kSrWhySender));
    return;
  }
  OwnedFiles owned;
  std::vector<Item> items;
  size_t front = 0;
  // A name that cannot be a file name refuses the whole message: none of its files is
  // written.
  bool badName = false;
  auto addNamed = [&](const std::string& raw, const std::string& current, size_t at) {
    const std::optional<std::string> name = QvEmSrvrSafeName(raw);
    if (!name) {
      if (!badName) {
        qvFormat why(kSrMsgBadName);
        why << QvEmtText(raw);
        refuse(why.GetString());
      }
      badName = true;
      return;
    }
    items.insert(items.begin() + static_cast<long>(at), Item{*name, current, false, ""});
  };
  // What the transport cannot retrieve or read (a part it cannot take) leaves the message.
  const qvEmAttachList* attachmentList = nullptr;
  // The attachments' files go as soon as the message is written or refused, not with the
  // pass (a pass may hold many messages).
  struct ReleaseFiles {
    qvEmAttachList* list = nullptr;
    ~ReleaseFiles() {
      if (list) list->RemoveAll();
    }
  } retrieved;
  int packedIndex = -1;
  try {
    if (!settings.textFileName.empty()) {
      std::optional<port::TempFile> text = port::TempFile::Create("", "qvemsrvr-text");
      if (!text) QvExThrow(qvFormat(kSrMsgJournal) << QvEmtText(port::TempDirectory()) << QvEmtText(std::strerror(errno)));
      {
        std::ofstream out(text->path(), std::ios::binary);
        out << Prop(message, qvEmText) << "\n";
      }
      owned.files.push_back(text->Keep());
      const size_t before = items.size();
      addNamed(settings.textFileName, owned.files.back(), 0);
      front += items.size() - before;
    }
    attachmentList = &message.Attachments();
    retrieved.list = &message.Attachments();
    for (unsigned i = 0; i < attachmentList->Size(); ++i) {
      const qvEmAttach& a = (*attachmentList)[i];
      const std::string name = QvEmtBytes(a.OriginalFile().FileExt());
      if (parsed.packed && env_.ProcessPacked() && packedIndex < 0 && QvEmtText(Extension(name)) == qvString(u".qvm"))
        packedIndex = static_cast<int>(i);
      else addNamed(name, QvEmtBytes(a.CurrentFile().UserName()), items.size());
    }
  } catch (qvException& e) {
    // The whole list in the one line: what failed, then the file and the system's reason.
    if (!e.WasReported() && e.Count()) {
      qvString text;
      for (uint32_t i = 0; i < e.Count(); ++i) {
        qvExErrItem item = e[i];
        item.Resolve();
        if (i) text += qvString(u" ");
        text += item.Text();
      }
      refuse(text);
      e.WasReported(1);
    }
    throw;
  }
  const qvEmAttachList& attachments = *attachmentList;
  if (settings.unreadOnly && wasRead) {
    env_.Trace(50, kSrMsgAlreadyRead);
    return;
  }
  if (packedIndex >= 0) {
    env_.Trace(50, kSrMsgPacked);
    qvPackedFileMin package;
    package.UnpackFiles(attachments[static_cast<unsigned>(packedIndex)].CurrentFile());
    for (uint32_t i = 0; i < package.CurrentFiles().Count(); ++i) {
      const std::string current = QvEmtBytes(package.CurrentFiles()[i].UserName());
      owned.files.push_back(current);
      const std::string original =
          i < package.OriginalFiles().Count() ? QvEmtBytes(package.OriginalFiles()[i].FileExt()) : std::string();
      // A member without an original name is none of the message's files.
      if (original.empty()) continue;
      const size_t before = items.size();
      addNamed(original, current, front);
      front += items.size() - before;
    }
  }
  if (badName) return;
  if (packedIndex < 0) {
    bool selected = false;
    for (const Item& item : items)
      if (QvEmSrvrMatch(env_.MessageFilters(), item.name, settings.path)) {
        env_.Trace(50, kSrMsgSelected, QvEmtText(item.name));
        selected = true;
        break;
      }
    if (!selected) {
      env_.Trace(50, kSrMsgNoMatch);
      return;
    }
  }
  summary(1);
  // Saved files ahead of data files, each group in list order; one line for each file left
  // out. A TNEF file (Outlook's winmail.dat) is taken only by an entry that names it
  // without wildcards: it is no data file, and saved as ".dat" it would become a job.
  std::vector<Item> saved, data;
  for (Item item : items) {
    const bool tnef = QvEmSrvrIsTnef(item.current);
    const auto dir = QvEmSrvrMatch(settings.dataFilters, item.name, settings.path, tnef);
    const auto dir2 = dir ? dir : QvEmSrvrMatch(settings.saveFilters, item.name, settings.path, tnef);
    if (dir) {
      item.data = true;
      item.directory = *dir;
      data.push_back(item);
    } else if (dir2) {
      item.directory = *dir2;
      saved.push_back(item);
    } else {
      qvFormat line(tnef ? kSrMsgLeftOutTnef : kSrMsgLeftOut);
      line << QvEmtText(sender) << QvEmtText(item.name);
      env_.Trace(1, qvExFull(line));
    }
  }
  saved.insert(saved.end(), data.begin(), data.end());
  const std::string base = RandomBase();
  const std::string jobCard = env_.JobCard();
  qvExFull list(kSrMsgWritten);
  std::vector<port::TempFile> temporaries;
  std::vector<qvSrJournal::File> files;
  for (const Item& item : saved) {
    const fs::path dir(item.directory);
    const std::string final =
        (dir / (settings.useAttachFileNames ? item.name : base + Extension(item.name))).string();
    const fs::path staging = dir / ".qvemsrvr";
    std::error_code ec;
    fs::create_directories(staging, ec);
    std::optional<port::TempFile> temp = port::TempFile::Create(staging.string(), "job-");
    if (!temp) QvExThrow(qvFormat(kSrMsgJournal) << QvEmtText(staging.string()) << QvEmtText(std::strerror(errno)));
    {
      // Through the temporary's own descriptor: written, then synced, before the journal
      // names it.
      std::optional<std::string> contents = port::ReadWholeFile(item.current);
      if (!contents) QvExThrow(qvFormat(kSrMsgJournal) << QvEmtText(item.current) << QvEmtText(std::strerror(errno)));
      const std::string card = item.data && !jobCard.empty() ? jobCard + "\n" : std::string();
      if (!QvEmSrvrWriteAll(temp->fd(), card) || !QvEmSrvrWriteAll(temp->fd(), *contents) || ::fsync(temp->fd()) != 0)
        QvExThrow(qvFormat(kSrMsgJournal) << QvEmtText(temp->path()) << QvEmtText(std::strerror(errno ? errno : EIO)));
    }
    files.push_back({temp->path(), final, item.data});
    temporaries.push_back(std::move(*temp));
  }
  // From here the journal owns the temporaries: one the commit did not place is completed
  // or removed at the next start, never deleted behind an entry that names it.
  for (port::TempFile& t : temporaries) t.Keep();
  // Each file under the name it was placed as (a second "x.dat" of the message is x-2.dat).
  journal_->Commit(reference, files);
  for (size_t i = 0; i < saved.size(); ++i) {
    qvFormat line(kSrMsgWrittenFile);
    line << QvEmtText(saved[i].name) << QvEmtText(files[i].final);
    list.Insert(qvExFull(line), 1);
  }
  env_.Trace(50, list);
  std::string made;
  for (const bool dataOnly : {true, false}) {
    for (const qvSrJournal::File& f : files)
      if (f.data || !dataOnly) made += (made.empty() ? "" : ", ") + f.final;
    if (!made.empty()) break;
  }
  qvFormat madeLine(kSrMsgJobMade);
  madeLine << QvEmtText(sender) << QvEmtText(made);
  env_.Trace(1, qvExFull(madeLine));
  message.ReadFlag(1);
  if (settings.deleteAfterRead) {
    env_.Trace(25, kSrMsgDeleted);
    message.Delete();
  }
}
