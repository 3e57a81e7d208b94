// Preference holders: small objects that find a preference of the program's map by id
// and fall back to a local value without one. A holder keeps one reference on what it
// found. Id 0, or no map, finds nothing.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"

class qvPreference;
class qvPrefMap;

class qvPrefHolder {
 public:
  // The type names the kind wanted; the preference found is used as that kind only when
  // it is of it.
  qvPrefHolder(const qvPrefMap* map, uint16_t id, uint16_t type);
  qvPrefHolder(const qvPrefHolder&) = delete;
  qvPrefHolder& operator=(const qvPrefHolder&) = delete;
  virtual ~qvPrefHolder();

  int IsEnabled() const;
  qvPreference* Preference() const { return pref_; }

 private:
  qvPreference* pref_ = nullptr;
};

class qvPrefBoolHolder : public qvPrefHolder {
 public:
  qvPrefBoolHolder(const qvPrefMap* map, uint16_t id, int def);
  // Over the default environment's map.
  qvPrefBoolHolder(uint16_t id, int def);
  int Pref() const;
  void Pref(int v);

 private:
  int local_;
};

class qvPrefStringHolder : public qvPrefHolder {
 public:
  qvPrefStringHolder(const qvPrefMap* map, uint16_t id) : qvPrefStringHolder(map, id, qvString::EmptyString()) {}
  qvPrefStringHolder(const qvPrefMap* map, uint16_t id, const qvString& def);
  // Over the default environment's map.
  explicit qvPrefStringHolder(uint16_t id) : qvPrefStringHolder(id, qvString::EmptyString()) {}
  qvPrefStringHolder(uint16_t id, const qvString& def);
  const qvString& Pref() const;
  void Pref(const qvString& s);

 private:
  qvString local_;
};

class qvPrefSetHolder : public qvPrefHolder {
 public:
  qvPrefSetHolder(const qvPrefMap* map, uint16_t id);
  // Over the default environment's map.
  explicit qvPrefSetHolder(uint16_t id);
};
