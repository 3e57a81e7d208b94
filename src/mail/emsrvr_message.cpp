// What the mail reader does with one message: the checks (done before, subject, sender),
// selection by attachment names or a packed message file, and the job files written
// through the journal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

// Every message of an exception's list, resolved, in one line (a refusal's text).
qvString OneLine(qvException& e) {
  qvString text;
  for (uint32_t i = 0; i < e.Count(); ++i) {
    qvExErrItem item = e[i];
    item.Resolve();
    if (i) text += qvString(u" ");
    text += item.Text();
  }
  return text;
}

// One entry of the working set: its name (file name with extension, safe) and the file
// holding its contents.
struct Item {
  std::string name;
  std::string current;
  bool data = false;
  std::string directory;
  // current is a temporary that goes when the message is done (the reader's own, or one
  // its attachment owns): it may become the job file itself instead of being copied.
  bool movable = false;
  // The character set the message names for a text (empty: none).
  std::string charset;
};

// The extension of a name; none when it is longer than an extension ever is.
std::string Extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || name.size() - dot > kSrMaxExtension ? "" : name.substr(dot);
}

// Names nobody guesses, from one generator a thread seeded once (a random device opened
// for every message costs more than the message's own names).
uint64_t RandomBits() {
  thread_local std::mt19937_64 generator{(static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
  return generator();
}

std::string RandomBase() {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(RandomBits()));
  return std::string("qv") + out;
}

// A job file being written in a staging directory: removed unless kept (a file the
// journal names is its own from then on).
struct StagedFile {
  std::string path;
  bool keep = false;
  explicit StagedFile(std::string p) : path(std::move(p)) {}
  StagedFile(StagedFile&& o) noexcept : path(std::move(o.path)), keep(o.keep) { o.keep = true; }
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile() {
    if (!keep) ::unlink(path.c_str());
  }
};

[[noreturn]] void WriteFailed(const std::string& file, int error) {
  QvExThrow(qvFormat(kSrMsgJournal) << QvEmtText(file) << QvEmtText(std::strerror(error ? error : EIO)));
}

// The staging directory is the reader's own: a directory of its user that nobody else may
// write (a submitter who made it first could block every message or delete staged jobs
// before they are placed). Anything else there is moved aside (once, with a line in the
// log) and the directory made anew.
void EnsureStaging(const fs::path& staging) {
  const std::string path = staging.string();
  auto own = [](const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           (st.st_mode & S_IRWXU) == S_IRWXU;
  };
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (own(st)) return;
    const std::string aside = path + ".refused." + RandomBase();
    if (::rename(path.c_str(), aside.c_str()) != 0) WriteFailed(path, errno);
    if (auto* env = qvEmtEnvironment::Current()) {
      qvFormat line(kSrMsgStagingAside);
      line << QvEmtText(path) << QvEmtText(aside);
      env->Trace(1, qvExFull(line));
    }
  } else if (errno != ENOENT) {
    WriteFailed(path, errno);
  }
  // A target directory that is not there yet is made, as the files' own place.
  std::error_code ec;
  fs::create_directories(staging.parent_path(), ec);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) WriteFailed(path, errno);
  if (::lstat(path.c_str(), &st) != 0 || !own(st)) WriteFailed(path, EPERM);
}

// The message's temporary moved into the staging directory under a free name "job-...":
// one file made for the job, not a copy beside it that is made and removed (on a busy
// file system each removed file slows every file made after it). Nothing when it cannot
// move (another file system): the caller copies it.
std::optional<StagedFile> MoveIntoStaging(const std::string& from, const fs::path& staging) {
  bool made = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[24];
    std::snprintf(name, sizeof name, "job-%012llx", static_cast<unsigned long long>(RandomBits() >> 16));
    const std::string to = (staging / name).string();
    const int rc = port::RenameNoReplace(from, to);
    if (rc == 0) {
      StagedFile staged(to);
      // Readable by the reader's user alone, as a file it makes itself.
      if (::chmod(to.c_str(), 0600) != 0) WriteFailed(to, errno);
      return staged;
    }
    if (rc == EEXIST) continue;
    if (rc != ENOENT || made) return std::nullopt;
    std::error_code ec;
    fs::create_directories(staging, ec);
    made = true;
  }
  return std::nullopt;
}

// The job file's text (the card ahead of the contents) over the staged file: written again
// from its start.
void WriteOver(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) WriteFailed(path, errno);
  const bool ok = QvEmSrvrWriteAll(fd, text);
  const int error = errno;
  ::close(fd);
  if (!ok) WriteFailed(path, error);
}

// A new staging file holding the text (synced with its batch).
StagedFile CopyIntoStaging(const fs::path& staging, const std::string& text) {
  std::error_code ec;
  std::optional<port::TempFile> temp = port::TempFile::Create(staging.string(), "job-");
  if (!temp && errno == ENOENT) {
    fs::create_directories(staging, ec);
    if (std::optional<port::TempFile> again = port::TempFile::Create(staging.string(), "job-")) temp.emplace(std::move(*again));
  }
  if (!temp) WriteFailed(staging.string(), errno);
  if (!QvEmSrvrWriteAll(temp->fd(), text)) WriteFailed(temp->path(), errno);
  return StagedFile(temp->Keep());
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
  auto addNamed = [&](const std::string& raw, const std::string& current, size_t at, bool movable,
                      const std::string& charset = {}) {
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
    items.insert(items.begin() + static_cast<long>(at), Item{*name, current, false, "", movable, charset});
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
      // The message's text, as the reader holds it, is UTF-8.
      addNamed(settings.textFileName, owned.files.back(), 0, true, "utf-8");
      front += items.size() - before;
    }
    attachmentList = &message.Attachments();
    retrieved.list = &message.Attachments();
    for (unsigned i = 0; i < attachmentList->Size(); ++i) {
      const qvEmAttach& a = (*attachmentList)[i];
      const std::string name = QvEmtBytes(a.OriginalFile().FileExt());
      if (parsed.packed && env_.ProcessPacked() && packedIndex < 0 && QvEmtText(Extension(name)) == qvString(u".qvm"))
        packedIndex = static_cast<int>(i);
      // A file the attachment owns goes with the list when the message is done.
      else addNamed(name, QvEmtBytes(a.CurrentFile().UserName()), items.size(), a.State() == 1, QvEmtBytes(a.Charset()));
    }
  } catch (qvException& e) {
    // The whole list in the one line: what failed, then the file and the system's reason.
    if (!e.WasReported() && e.Count()) {
      refuse(OneLine(e));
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
      addNamed(original, current, front, true);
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
  std::vector<StagedFile> temporaries;
  Job job;
  job.message = &message;
  job.reference = reference;
  job.sender = sender;
  job.subject = subject;
  job.remove = settings.deleteAfterRead != 0;
  for (const Item& item : saved) {
    const fs::path dir(item.directory);
    const std::string final =
        (dir / (settings.useAttachFileNames ? item.name : base + Extension(item.name))).string();
    const fs::path staging = dir / ".qvemsrvr";
    EnsureStaging(staging);
    const bool card = item.data && !jobCard.empty();
    // The contents are read only where they are written again (a copy, or behind a card).
    std::optional<std::string> text;
    auto read = [&] {
      if (text) return;
      std::optional<std::string> contents = port::ReadWholeFile(item.current);
      if (!contents) WriteFailed(item.current, errno);
      text = card ? QvEmSrvrJobText(jobCard, *contents, item.charset) : std::move(*contents);
    };
    std::optional<StagedFile> staged;
    if (item.movable) {
      if (card) read();
      if (std::optional<StagedFile> moved = MoveIntoStaging(item.current, staging)) {
        staged.emplace(std::move(*moved));
        if (card) WriteOver(staged->path, *text);
      }
    }
    if (!staged) {
      read();
      staged.emplace(CopyIntoStaging(staging, *text));
    }
    job.names.push_back(item.name);
    job.files.push_back({staged->path, final, item.data});
    temporaries.push_back(std::move(*staged));
  }
  // The batch owns the staged files from here: synced, then committed, or removed.
  for (StagedFile& t : temporaries) t.keep = true;
  jobs_.push_back(std::move(job));
}

void qvEmServerReader::DropJob(const Job& job) noexcept {
  for (const qvSrJournal::File& f : job.files) ::unlink(f.temporary.c_str());
}

void qvEmServerReader::FinishJobs() {
  if (jobs_.empty()) return;
  std::vector<Job> jobs = std::move(jobs_);
  jobs_.clear();
  // Reported as the message's refusal would be: one line, the message stays.
  auto failed = [&](const Job& job, qvException& e) {
    if (e.WasReported() || !e.Count()) return;
    if (!refusalsLogged_.insert(job.reference).second) return;
    qvFormat line(kSrMsgRefused);
    line << QvEmtText(job.sender) << OneLine(e);
    env_.Trace(1, qvExFull(line));
  };
  // Every staged file of the batch on the disk before any of them is named by the journal
  // or placed.
  std::vector<std::string> staged;
  for (const Job& job : jobs)
    for (const qvSrJournal::File& f : job.files) staged.push_back(f.temporary);
  const std::vector<int> synced = QvEmSrvrSyncFiles(staged);
  std::vector<Job*> committed;
  size_t at = 0;
  for (Job& job : jobs) {
    try {
      for (const qvSrJournal::File& f : job.files)
        if (const int rc = synced[at++]; rc != 0) WriteFailed(f.temporary, rc);
      // Each file under the name it was placed as (a second "x.dat" of the message is
      // x-2.dat).
      journal_->Commit(job.reference, job.files);
    } catch (qvException& e) {
      DropJob(job);
      failed(job, e);
      continue;
    }
    committed.push_back(&job);
    // Each line names its message: a batch's messages are all looked at before any of
    // their files is placed.
    qvFormat heading(kSrMsgWritten);
    heading << QvEmtText(job.sender) << QvEmtText(job.subject);
    qvExFull list(heading);
    for (size_t i = 0; i < job.files.size(); ++i) {
      qvFormat line(kSrMsgWrittenFile);
      line << QvEmtText(job.names[i]) << QvEmtText(job.files[i].final);
      list.Insert(qvExFull(line), 1);
    }
    env_.Trace(50, list);
    std::string made;
    bool data = true;
    for (const bool dataOnly : {true, false}) {
      data = dataOnly;
      for (const qvSrJournal::File& f : job.files)
        if (f.data || !dataOnly) made += (made.empty() ? "" : ", ") + f.final;
      if (!made.empty()) break;
    }
    qvFormat madeLine(data ? kSrMsgJobMade : kSrMsgSavedOnly);
    madeLine << QvEmtText(job.sender) << QvEmtText(job.subject) << QvEmtText(made);
    env_.Trace(1, qvExFull(madeLine));
  }
  // The entries and directories on the disk: from here no message of the batch is lost
  // when the server deletes it. A flush that fails leaves every message in the mailbox.
  try {
    journal_->Flush();
  } catch (qvException& e) {
    if (!e.WasReported()) env_.ReportException(e, 1);
    return;
  }
  for (Job* job : committed) {
    try {
      job->message->ReadFlag(1);
      if (job->remove) {
        env_.Trace(25, kSrMsgDeleted);
        job->message->Delete();
      }
    } catch (qvException& e) {
      if (!e.WasReported()) env_.ReportException(e, 1);
    }
  }
}
