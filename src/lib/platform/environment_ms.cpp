// qvMsEnvironment: the platform's environment. There is no one to answer a message box,
// so the box is written to standard error and answered with the choice that does nothing.
//
//   style bit  flags    meaning               style bit  flags   meaning
//   0x0001     0x2000   task modal (as 0x4)   0x0100     0x10    error icon
//   0x0002     0x1000   system modal          0x0200     0x20    question icon
//   0x0004     0x2000   task modal            0x0400     0x40    information icon
//   0x0008     0x04     Yes, No               0x0800     0x10    stop icon
//   0x0010     0x03     Yes, No, Cancel       0x1000     0x30    warning icon
//   0x0020     0x05     Retry, Cancel         0x2000     0x40    information icon
//   0x0040     0x00     OK                    0x4000     0x02    Abort, Retry, Ignore
//   0x0080     0x01     OK, Cancel
#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "lib/platform/environment.h"
#include "lib/platform/resource_loader.h"
#include "lib/platform/stream_handle.h"

namespace {

struct StyleFlag {
  int style;
  uint32_t flags;
};

constexpr StyleFlag kStyleFlags[] = {
    {0x0002, 0x1000}, {0x0004, 0x2000}, {0x0008, 0x04}, {0x0010, 0x03}, {0x0020, 0x05},
    {0x0040, 0x00},   {0x0080, 0x01},   {0x0100, 0x10}, {0x0200, 0x20}, {0x0400, 0x40},
    {0x0800, 0x10},   {0x1000, 0x30},   {0x2000, 0x40}, {0x4000, 0x02},
};

// The executable's own mapping: its entry point lies inside it.
qvMsEnvironment::HINSTANCE ExecutableModule() { return reinterpret_cast<void*>(::getauxval(AT_ENTRY)); }

}  // namespace

qvMsEnvironment::qvMsEnvironment() : instance_(ExecutableModule()), heap_(std::make_unique<qvMsUnpagedHeap>()) {}

qvMsEnvironment::qvMsEnvironment(HINSTANCE h) : instance_(h), heap_(std::make_unique<qvMsUnpagedHeap>()) { qvSetDLLHandle(h); }

qvMsEnvironment::~qvMsEnvironment() {
  heap_.reset();
  instance_ = nullptr;
}

void qvMsEnvironment::InstanceHandle(HINSTANCE h) {
  qvSetDLLHandle(h);
  instance_ = h;
}

uint32_t qvMsEnvironment::MsgBoxFlags(int style) {
  if (style & 0x0001) style |= 0x0004;
  uint32_t flags = 0;
  for (const StyleFlag& f : kStyleFlags)
    if (style & f.style) flags |= f.flags;
  return flags;
}

eMBReturnID qvMsEnvironment::MsgBoxAnswer(int code) {
  switch (code) {
    case 1: return kMBOk;
    case 2: return kMBCancel;
    case 3: return kMBAbort;
    case 4: return kMBRetry;
    case 5: return kMBIgnore;
    case 6: return kMBYes;
    case 7: return kMBNo;
    default: return kMBOther;
  }
}

// Button sets in the low four bits: 0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No
// Cancel, 4 Yes No, 5 Retry Cancel.
eMBReturnID qvMsEnvironment::AnswerWithoutUser(uint32_t flags) {
  switch (flags & 0x0F) {
    case 1:
    case 3:
    case 5: return kMBCancel;
    case 2: return kMBAbort;
    case 4: return kMBNo;
    default: return kMBOk;
  }
}

eMBReturnID qvMsEnvironment::MsgBox(const qvString& text, int style, int, const qvString& caption) {
  const uint32_t flags = MsgBoxFlags(style);
  const char* c = caption;
  const char* t = text;
  std::fprintf(stderr, "%s: %s\n", c ? c : "", t ? t : "");
  std::fflush(stderr);
  return AnswerWithoutUser(flags);
}

qvFileId qvMsEnvironment::ExecutablePath() { return RunningExecutable(); }

// The whole path, however long: a path cut at some length would name another file.
qvFileId qvMsEnvironment::RunningExecutable() {
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return qvFileId();
    if (static_cast<size_t>(n) < path.size()) {
      path.resize(static_cast<size_t>(n));
      return qvFileId(qvString(path.c_str()));
    }
    path.resize(path.size() * 2);
  }
}

qvStreamFileImpl* qvMsEnvironment::NewStreamFileImplFor(const qvStreamVariant& v) const {
  return NewStreamFileImplForKind(v.HandleType());
}
