// qvProtocol: fetches a URL into a local file and sends a local file to a URL. Each thread
// may register one protocol; a thread that registers none cannot open URLs other than
// "File:///" ones.
#pragma once

#include "lib/core/qvstring.h"

class qvProtocol {
 public:
  qvProtocol() = default;
  qvProtocol(const qvProtocol&) = default;
  qvProtocol& operator=(const qvProtocol&) = default;
  virtual ~qvProtocol() = default;
  // The path of a local file holding the resource; valid until the next Get.
  virtual qvString& Get(const qvString& url);
  virtual void Put(const qvString& localPath, const qvString& url);
};

// The protocol the calling thread registered, or none.
qvProtocol* qvProtocolForThread();
// Registers p (none unregisters) for the calling thread; the protocol is not owned.
void qvSetProtocolForThread(qvProtocol* p);
