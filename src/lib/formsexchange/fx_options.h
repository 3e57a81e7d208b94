// The send options of a form message and the per-field flags a form-filling client passes
// along with one.
//
//   flag             effect here
//   SendAll          set when a received form is loaded
//   DeleteAfterSend  stored for the client
//   Prompt           stored for the client
//   CloseWindow      stored for the client
//   IncludeTemplate  the template travels inside the packed message file
//   EncryptMessage   the packed message file is scrambled
//   PackAttach       the message text and the attachments travel inside the packed file
//   PromptToSave     stored for the client
//   SendAsFpk        sent as a form package (the hook CreateFpkFile)
#pragma once

#include "lib/formsexchange/fx_data_file.h"

class qvFxOptions {
 public:
  qvFxOptions() = default;
  qvFxOptions(const qvFxOptions&) = default;
  qvFxOptions& operator=(const qvFxOptions&) = default;
  virtual ~qvFxOptions() = default;
  void Copy(const qvFxOptions& o) { *this = o; }

#define QV_FX_OPTION(Name, index) \
  int Name() const { return flags_[index]; } \
  void Name(int on) { flags_[index] = on; }
  QV_FX_OPTION(SendAll, 0)
  QV_FX_OPTION(DeleteAfterSend, 1)
  QV_FX_OPTION(Prompt, 2)
  QV_FX_OPTION(CloseWindow, 3)
  QV_FX_OPTION(IncludeTemplate, 4)
  QV_FX_OPTION(EncryptMessage, 5)
  QV_FX_OPTION(PackAttach, 6)
  QV_FX_OPTION(PromptToSave, 7)
  QV_FX_OPTION(SendAsFpk, 8)
#undef QV_FX_OPTION

  bool operator==(const qvFxOptions& o) const {
    for (int i = 0; i < 9; ++i)
      if (flags_[i] != o.flags_[i]) return false;
    return true;
  }
  bool operator!=(const qvFxOptions& o) const { return !(*this == o); }

 private:
  int flags_[9] = {};
};

// Two flag sets, the locks and the clears; nothing in this system reads them.
class qvFxScanner {
 public:
  qvFxScanner() = default;
  qvFxScanner(const qvFxScanner&) = default;
  qvFxScanner& operator=(const qvFxScanner&) = default;
  virtual ~qvFxScanner() = default;
  qvFxFieldFlags& Locks() { return locks_; }
  const qvFxFieldFlags& Locks() const { return locks_; }
  qvFxFieldFlags& Clears() { return clears_; }
  const qvFxFieldFlags& Clears() const { return clears_; }
  bool operator==(const qvFxScanner& o) const { return locks_ == o.locks_ && clears_ == o.clears_; }
  bool operator!=(const qvFxScanner& o) const { return !(*this == o); }

 private:
  qvFxFieldFlags locks_;
  qvFxFieldFlags clears_;
};
