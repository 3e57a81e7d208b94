// The objects a plug-in library hands to its host (the mail environment of each e-mail
// plug-in), and the receiver a host attaches to learn when such an object is finally gone.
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
