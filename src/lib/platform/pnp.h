// The objects a plug-in library hands to its host (the mail environment of each e-mail
// plug-in), the factory a plug-in makes them with, and the receiver a host attaches to
// learn when such an object is finally gone.
#pragma once

#include "lib/core/qvobj.h"

class qvPnpNotifyObj {
 public:
  virtual void PnpFinalRelease() {}

 protected:
  ~qvPnpNotifyObj() = default;
};

class qvPnpObj : public qvObj {
 public:
  qvPnpObj() = default;
  qvPnpObj(const qvPnpObj&) = default;
  qvPnpObj& operator=(const qvPnpObj&) = default;
  // Tells the attached receiver, once.
  ~qvPnpObj() override;

  // Replaces any earlier receiver; null detaches. The receiver is not owned.
  void PnpAttachNotifyObj(qvPnpNotifyObj* notify) { notify_ = notify; }
  virtual void PnpSetup() = 0;
  virtual void PnpCleanup() = 0;

 private:
  qvPnpNotifyObj* notify_ = nullptr;
};

// A plug-in library's factory: one object per library, built by its static initialisation,
// that makes the object the library hands to its host. Null when nothing could be made.
class qvPnpDll {
 public:
  qvPnpDll() = default;
  qvPnpDll(const qvPnpDll&) = delete;
  qvPnpDll& operator=(const qvPnpDll&) = delete;
  virtual ~qvPnpDll() = default;
  virtual qvPnpObj* Create() = 0;
};
