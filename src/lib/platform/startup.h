// Library start-up and the version check. Every class library holds one static
// qvVersionChecker built at load with the utility version it was built against and its
// name; a program builds one qvUtilityInit at start-up. Before that, checks only record the
// first mismatch; from then on a recorded mismatch (and a missing catalogue) is raised.
// Versions match when they agree up to the last ".".
#pragma once

#include "lib/core/qvstring.h"

inline constexpr const char* kQvUtilityVersion = "1.3.2211.0";

// Not a qvException: it names versions, not messages.
class qvExVersionMismatch {
 public:
  virtual ~qvExVersionMismatch() = default;
  virtual const char* BuiltVersion() const = 0;
  virtual const char* LibraryName() const = 0;
};

class qvExVersionMismatchImpl : public qvExVersionMismatch {
 public:
  qvExVersionMismatchImpl(const char* version, const char* library) : version_(version), library_(library) {}
  const char* BuiltVersion() const override { return version_; }
  const char* LibraryName() const override { return library_; }

 private:
  const char* version_;
  const char* library_;
};

class qvVersionChecker {
 public:
  // version none: only raises what is recorded.
  qvVersionChecker(const char* version, const char* library);
  static int IsCorrect(const char* version);
};

class qvUtilityInit {
 public:
  qvUtilityInit(const char* version, int checkNow);
  // 0 with the recorded texts when a mismatch is recorded, else 1.
  static int CheckVersion(const char** version, const char** library);
  // 0 with the catalogue's file name when it cannot be found, else 1.
  static int CheckResources(qvString& fileName);
};

// Set by the first qvUtilityInit; the resource loader raises its failure from then on.
int qvStartupFlag();
