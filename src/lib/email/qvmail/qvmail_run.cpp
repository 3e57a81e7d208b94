// The qvmail commands over the mail model.
#include "lib/email/qvmail/qvmail_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/core/qvexception.h"
#include "lib/email/qvem52.h"
#include "lib/email/qvmail/qvmail_forms.h"
#include "lib/email/qvmail/qvmail_text.h"
#include "lib/platform/qvprefhandler.h"
#include "lib/platform/stream_file.h"
#include "port/shared_library.h"

namespace {

namespace fs = std::filesystem;
using GetPnpObj = qvPnpObj* (*)(qvPrefHandler*);

// Loads a mail transport plug-in, logs on to the environment it makes and runs one command there.
// QvMailRun goes through preferences, library, environment and Logon in that order, and calls
// Logoff and UnInitialize afterwards, after a qvExFull too. Run hands sending to Send and form
// commands to the forms module; the remaining commands share one listing of the inbox, whose
// references are dropped when Run returns.
std::string IniText(qvPrefHandler& prefs, const char16_t* key, const char16_t* fallback) {
  qvString out;
  prefs.Load(qvString(u"qvmail"), qvString(key), qvString(fallback), out);
  std::unique_ptr<char[]> bytes(out.GetAllocdChar());
  // The unique_ptr takes over the allocated array and frees it on return; a null result becomes an
  // empty text.
  return bytes ? bytes.get() : "";
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

int Send(qvEmEnv& env, int argc, char** argv) {
  qvEmDoc* doc = env.NewDoc();
  // Releases the new document on each way out, including the unknown option return and an
  // exception.
  struct Release {
    qvEmDoc* d;
    ~Release() { d->RemoveRef(); }
  } release{doc};
  // Options come in pairs, so i moves by two and a value is not mistaken for an option: "--subject
  // --to" sets the subject to "--to".
  for (int i = 0; i + 1 < argc; i += 2) {
    const std::string opt = argv[i], value = argv[i + 1];
    if (opt == "--to") doc->Recipients(qvEmTo).Add(qvString(value.c_str()), nullptr);
    else if (opt == "--cc") doc->Recipients(qvEmCc).Add(qvString(value.c_str()), nullptr);
    else if (opt == "--bcc") doc->Recipients(qvEmBcc).Add(qvString(value.c_str()), nullptr);
    else if (opt == "--subject") doc->SetProperty(qvEmSubject, qvString(value.c_str()));
    else if (opt == "--text") doc->SetProperty(qvEmText, qvString(QvMailReadFile(value).c_str()));
    else if (opt == "--attach") doc->Attachments().Add(qvFileId(qvString(value.c_str())), 0, nullptr);
    else {
      std::fprintf(stderr, "qvmail: unknown option %s\n", opt.c_str());
      return 1;
    }
  }
  return env.Send(doc) ? 0 : 1;
}

// The listing, each message with one reference held by the caller.
std::vector<qvEmDoc*> Listing(qvEmEnv& env) {
  qvPtrArray<qvEmDoc*> docs;
  env.Folder(qvEmInbox)->ListDocs(docs);
  std::vector<qvEmDoc*> out;
  for (uint32_t i = 0; i < docs.Count(); ++i) out.push_back(docs[i]);
  return out;
}

int Run(qvEmEnv& env, const std::string& command, int argc, char** argv) {
  // Sending and the form commands are settled before Listing, so they do not pay for a listing
  // they would not use.
  if (command == "send") return Send(env, argc, argv);
  if (QvMailIsFormCommand(command.c_str())) return QvMailFormCommand(env, command.c_str(), argc, argv);
  std::vector<qvEmDoc*> docs = Listing(env);
  // Declared after docs and therefore destroyed before it, so the vector is still alive when the
  // references are dropped.
  struct ReleaseAll {
    std::vector<qvEmDoc*>& d;
    ~ReleaseAll() {
      for (auto* x : d) x->RemoveRef();
    }
  } release{docs};
  if (command == "list") {
    for (std::size_t i = 0; i < docs.size(); ++i) {
      qvString subject, sender;
      docs[i]->GetProperty(qvEmSubject, subject);
      docs[i]->GetProperty(qvEmSenderName, sender);
      // The number shown, i + 1, is the one delete takes. Each run makes its own listing, so it
      // counts in the inbox as it is at that time.
      std::printf("%zu\t%s\t%s\n", i + 1, QvMailBytes(sender).c_str(), QvMailBytes(subject).c_str());
    }
    return 0;
  }
  if (command == "retrieve" && argc >= 1) {
    const fs::path dir(argv[0]);
    for (std::size_t i = 0; i < docs.size(); ++i) {
      qvEmDoc* doc = docs[i];
      qvString text, subject, sender;
      doc->GetProperty(qvEmText, text);
      doc->GetProperty(qvEmSubject, subject);
      doc->GetProperty(qvEmSenderName, sender);
      // The number names all output of a message: the first gives 1.txt, 1.info and, if it has
      // attachments, the folder 1.
      const std::string n = std::to_string(i + 1);
      WriteFile(dir / (n + ".txt"), QvMailBytes(text));
      std::string info = "Subject: " + QvMailBytes(subject) + "\nFrom: " + QvMailBytes(sender) + "\n";
      for (qvEmPropCode code : {qvEmTo, qvEmCc}) {
        const qvEmAddrList& list = doc->Recipients(code);
        for (unsigned k = 0; k < list.Size(); ++k) info += (code == qvEmTo ? "To: " : "Cc: ") + QvMailBytes(list[k]->Name()) + "\n";
      }
      WriteFile(dir / (n + ".info"), info);
      const qvEmAttachList& attachs = doc->Attachments();
      if (attachs.Size()) fs::create_directories(dir / n);
      for (unsigned k = 0; k < attachs.Size(); ++k) {
        const std::string name = QvMailBytes(attachs[k].OriginalFile().FileExt());
        attachs[k].Save(qvFileId(qvString((dir / n / name).string().c_str())));
      }
    }
    return 0;
  }
  if (command == "delete" && argc >= 1) {
    const std::size_t n = std::strtoul(argv[0], nullptr, 10);
    // Text without leading digits makes strtoul return 0, which is refused like a typed 0. With
    // three messages 1 to 3 pass, and 3 means docs[2].
    if (n < 1 || n > docs.size()) {
      std::fprintf(stderr, "qvmail: no message %s\n", argv[0]);
      return 1;
    }
    docs[n - 1]->Delete();
    return 0;
  }
  std::fprintf(stderr, "qvmail: unknown command %s\n", command.c_str());
  return 1;
}

}  // namespace

int QvMailRun(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qvmail INI send|list|retrieve DIR|delete N|send-form|load-form DIR|return N|send-on ...\n");
    return 1;
  }
  // Tested before the INI is opened, because here argv[1] is the command word. For "qvmail
  // html-merge D T O" argc is 5 and the handler gets 3 arguments, starting with D.
  if (std::string(argv[1]) == "html-merge") return QvMailHtmlMerge(argc - 2, argv + 2);
  qvIniPrefHandler prefs(argv[1]);
  std::string plugin = IniText(prefs, u"Plugin", u"");
  // On Linux this link leads to the running program, so the default plug-in paths do not depend on
  // the current directory.
  const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
  std::vector<std::string> names;
  // A configured plug-in replaces the default candidates; they are not tried after it.
  if (!plugin.empty()) names.push_back(plugin);
  else names = {(self / "libqvbpop.so").string(), (self / ".." / "lib" / "libqvbpop.so").string()};
  port::SharedLibrary library;
  std::string error;
  GetPnpObj get = nullptr;
  // Bind is reached only after a successful Open, and either failure leaves its text in error.
  if (!library.Open(names, error) || !library.Bind(get, "QvGetPnpObj", error)) {
    std::fprintf(stderr, "qvmail: %s\n", error.c_str());
    return 1;
  }
  // The plug-in gets a clone of the preferences, not the address of this local object. A null from
  // get stays null through dynamic_cast, so the next test covers that and a wrong type.
  auto* env = dynamic_cast<qvEmEnv*>(get(prefs.Clone()));
  if (!env) {
    std::fprintf(stderr, "qvmail: the plug-in made no mail environment\n");
    return 1;
  }
  const std::string command = argv[2];
  int status = 1;
  try {
    env->PnpSetup();
    env->AllowInteractive(0);
    env->Initialize();
    // Set before Logon, and only for the commands that do not read the inbox; return and send-on
    // first load a message from it.
    if (command == "send" || command == "send-form") env->Usage(qvEmEnv::kUsageSendOnly);
    const qvString user(IniText(prefs, u"User", u"").c_str());
    const char* secret = std::getenv("QVMAIL_PASSWORD");
    const qvString password(secret ? secret : "");
    // A refused logon leaves status at 1. The command gets what follows its word: "qvmail x.ini
    // delete 2" passes one argument, "2".
    if (env->Logon(&user, &password)) status = Run(*env, command, argc - 3, argv + 3);
    env->Logoff();
    env->UnInitialize();
  } catch (qvExFull& e) {
    QvMailPrintErrors(e);
    // Cleaning up may throw again; that second error is dropped because the first has already been
    // printed.
    try {
      env->Logoff();
      env->UnInitialize();
    } catch (...) {
    }
    // Needed because Run may already have set 0 before Logoff or UnInitialize threw.
    status = 1;
  }
  return status;
}
