// The form commands of qvmail.
#include "lib/email/qvmail/qvmail_forms.h"
#include "lib/email/qvmail/qvmail_text.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "lib/core/qvexception.h"
#include "lib/formsexchange/fx_text.h"
#include "lib/formsexchange/qvfxl52.h"
#include "lib/platform/stream_file.h"

namespace {

namespace fs = std::filesystem;

// Runs the form subcommands of qvmail and turns their outcome into exit status 0 or 1.
// QvMailFormCommand picks a handler by the command word. The handlers for a received form fill a
// qvFxMessageBase through LoadFirst and then save it, return it or send it on, while SendForm
// builds a new form from its options. QvMailHtmlMerge stands apart: it takes no mail environment
// and works on files alone.
qvString FormText(const std::string& s) { return qvString(s.c_str()); }

void CopyOut(const qvFileId& from, const fs::path& to) {
  // CopyTheFile takes the destination first, the reverse of CopyOut's own order.
  qvStreamFile::CopyTheFile(qvFileId(FormText(to.string())), from);
}

// The circulation list: the i-th of the ";"-separated addresses is the To of step i.
void Route(qvFxMessageBase& form, qvEmEnv& env, const std::string& addresses) {
  qvFxCircList circ(env);
  unsigned step = 0;
  std::size_t start = 0;
  // For "a@x;;b@y" (size 8) start goes 0, 4, 5, 9: a@x becomes step 0, the empty item at 4 is
  // skipped without using up a step number, and b@y becomes step 1.
  while (start <= addresses.size()) {
    // After the last ";" find gives npos, which min cuts to the size, so the final address needs
    // no ";" behind it.
    const std::size_t end = std::min(addresses.find(';', start), addresses.size());
    if (end > start) circ.SetAddr(qvEmTo, step++, FormText(addresses.substr(start, end - start)));
    start = end + 1;
  }
  form.CircList(circ);
}

int SendForm(qvEmEnv& env, int argc, char** argv) {
  qvFxMessageBase form(env);
  // The data file is the caller's: it is never deleted here.
  form.IgnoreQVMDataFile(1);
  // Options, text and attachments are collected during the loop and applied after it; data,
  // template, cfm, type and route go to the form as they are met.
  qvFxOptions options;
  std::string text;
  int haveText = 0;
  std::vector<std::string> attachments;
  for (int i = 0; i < argc; ++i) {
    const std::string opt = argv[i];
    // Null for the last argument, so an option that needs a value but ends the line falls through
    // to the unknown option message.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (opt == "--include-template") options.IncludeTemplate(1);
    else if (opt == "--pack-attach") options.PackAttach(1);
    else if (opt == "--encrypt") options.EncryptMessage(1);
    else if (value && opt == "--data") form.Data(qvFileId(FormText(value))), ++i;
    else if (value && opt == "--template") form.TplOriginal(qvFileId(FormText(value))), ++i;
    else if (value && opt == "--cfm") form.Cfm(qvFileId(FormText(value))), ++i;
    else if (value && opt == "--type") form.MsgType(FormText(value)), ++i;
    else if (value && opt == "--attach") attachments.push_back(value), ++i;
    else if (value && opt == "--text") text = QvMailReadFile(value), haveText = 1, ++i;
    else if (value && opt == "--route") Route(form, env, value), ++i;
    else {
      std::fprintf(stderr, "qvmail: unknown option %s\n", opt.c_str());
      return 1;
    }
  }
  form.Options(options);
  form.Prepare(nullptr);
  // haveText tells an empty text file from no --text at all: an empty file still sets the
  // property, to an empty text.
  if (haveText) form.Doc()->SetProperty(qvEmText, FormText(text));
  for (const std::string& a : attachments) form.Attachments().Add(qvFileId(FormText(a)), 0, nullptr);
  qvSecurityContext ctx;
  return form.Send(ctx) ? 0 : 1;
}

// The inbox's first form message loaded into form; 0 when the inbox holds none.
int LoadFirst(qvEmEnv& env, qvFxMessageBase& form) {
  qvFxMsgList list(&env, 0, qvString(u""), nullptr, -1, 0);
  qvEmDoc* doc = list.Next();
  if (!doc) return 0;
  // Drops the document's reference on leaving the function, also when Load throws.
  struct Release {
    qvEmDoc* d;
    ~Release() { d->RemoveRef(); }
  } release{doc};
  form.Load(doc);
  return 1;
}

int LoadForm(qvEmEnv& env, const fs::path& dir) {
  qvFxMessageBase form(env);
  if (!LoadFirst(env, form)) {
    std::fprintf(stderr, "qvmail: the inbox holds no form message\n");
    return 1;
  }
  fs::create_directories(dir);
  CopyOut(form.Data(), dir / "data.dat");
  // The template is written only when the form names one, its current file exists and its state is
  // 0; otherwise the directory simply gets none.
  if (!form.TplOriginal().IsEmpty() && form.TplCurrent().Exists() && form.TplState() == 0)
    CopyOut(form.TplCurrent(), dir / QvMailBytes(QvFxSafeMemberName(form.TplOriginal().FileExt())));
  if (form.Attachments().Size()) fs::create_directories(dir / "attachments");
  for (unsigned i = 0; i < form.Attachments().Size(); ++i) {
    const qvEmAttach& a = form.Attachments()[i];
    // The name comes from the received message, so it goes through QvFxSafeMemberName before it is
    // joined to the directory.
    a.Save(qvFileId(FormText((dir / "attachments" / QvMailBytes(QvFxSafeMemberName(a.OriginalFile().FileExt()))).string())));
  }
  std::string history = "step " + std::to_string(form.Step()) + "\n";
  for (unsigned i = 0; i < form.SendHistory().Size(); ++i) {
    char n[16];
    // Pads with zeros to five digits, so i = 0 gives "00001". Sixteen bytes also hold the ten
    // digits of the largest 32-bit number.
    std::snprintf(n, sizeof n, "%.5u", i + 1);
    // The template history can be shorter than the send history; a step beyond its end gets an
    // empty template name.
    const std::string tpl = i < form.TplHistorySize() ? QvMailBytes(form.TplHistory(i)) : "";
    history += std::string(n) + " " + QvMailBytes(form.SendHistory()[i]->Name()) + " " + tpl + "\n";
  }
  std::ofstream(dir / "history.txt", std::ios::binary) << history;
  return 0;
}

int ReturnForm(qvEmEnv& env, const char* steps) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(steps, &end, 10);
  // The whole argument must be a number from 1 to 9999. "3x" leaves end on the x, an empty
  // argument gives 0, and "-1" wraps round to a huge value, so all three are refused.
  if (!end || *end || n == 0 || n > 9999) {
    std::fprintf(stderr, "qvmail: not a number of steps: %s\n", steps);
    return 1;
  }
  qvFxMessageBase form(env);
  if (!LoadFirst(env, form)) {
    std::fprintf(stderr, "qvmail: the inbox holds no form message\n");
    return 1;
  }
  form.Return(static_cast<unsigned>(n));
  return 0;
}

// The inbox's first form message sent on to the next step of its circulation list with its
// template; --data FILE first puts that file's bytes in place of the received data.
int SendOn(qvEmEnv& env, int argc, char** argv) {
  qvFxMessageBase form(env);
  if (!LoadFirst(env, form)) {
    std::fprintf(stderr, "qvmail: the inbox holds no form message\n");
    return 1;
  }
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      // The destination is the loaded form's own data file, so the Send below works with the new
      // bytes. ++i steps over the file name.
      qvStreamFile::CopyTheFile(form.Data(), qvFileId(FormText(argv[++i])));
    } else {
      std::fprintf(stderr, "qvmail: unknown option %s\n", argv[i]);
      return 1;
    }
  }
  qvSecurityContext ctx;
  return form.Send(ctx) ? 0 : 1;
}

// The first match wins. The loop stops one short of the end so that argv[i + 1] exists, and a name
// standing last counts as absent.
const char* Option(int argc, char** argv, const char* name) {
  for (int i = 0; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return nullptr;
}

}  // namespace

int QvMailIsFormCommand(const char* command) {
  // Run uses this test to route a command to QvMailFormCommand, so a new form command has to be
  // added in both places.
  return !std::strcmp(command, "send-form") || !std::strcmp(command, "load-form") || !std::strcmp(command, "return") ||
         !std::strcmp(command, "send-on");
}

int QvMailFormCommand(qvEmEnv& env, const char* command, int argc, char** argv) {
  if (!std::strcmp(command, "send-form")) return SendForm(env, argc, argv);
  // The argument count is part of the test, so load-form or return without its argument falls
  // through to the message at the end.
  if (!std::strcmp(command, "load-form") && argc >= 1) return LoadForm(env, argv[0]);
  if (!std::strcmp(command, "return") && argc >= 1) return ReturnForm(env, argv[0]);
  if (!std::strcmp(command, "send-on")) return SendOn(env, argc, argv);
  std::fprintf(stderr, "qvmail: %s needs its arguments\n", command);
  return 1;
}

int QvMailHtmlMerge(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qvmail html-merge DATA TEMPLATE OUT [--form NAME] [--url URL] [--codebase URL]\n");
    return 1;
  }
  const std::string data = QvMailReadFile(argv[0]), page = QvMailReadFile(argv[1]);
  const char* form = Option(argc, argv, "--form");
  const char* url = Option(argc, argv, "--url");
  const char* codebase = Option(argc, argv, "--codebase");
  // An option that was not given is passed to the merge as an empty text, not as null.
  const qvString f = FormText(form ? form : ""), u = FormText(url ? url : ""), c = FormText(codebase ? codebase : "");
  try {
    qvFxHtmlMerge merge(data.c_str(), page.c_str(), f, u, c);
    const char* merged = merge.GenerateHTML();
    if (!merged) {
      std::fprintf(stderr, "qvmail: the page has no form to fill\n");
      return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << merged;
    // The stream tests false after a failed open as well as after a failed write, so one check
    // covers both.
    return out ? 0 : 1;
  } catch (qvExFull& e) {
    QvMailPrintErrors(e);
    return 1;
  }
}
