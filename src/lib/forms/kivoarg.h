// KivoArg: the value a script property is read or written as, and the arguments and result
// of a script function: empty, a boolean, an integer, a double, a string or an object.
#pragma once

#include <cstdint>

#include "lib/core/qvstring.h"
#include "lib/forms/kivoobject.h"

class KivoArg {
 public:
  enum KivoArgType : int32_t { kEmpty = 0, kBool = 1, kInteger = 2, kDouble = 3, kString = 4, kObject = 5 };

  KivoArg() = default;
  KivoArg(const KivoArg& other) { *this = other; }
  KivoArg& operator=(const KivoArg& other);

  KivoArgType getArgType() const { return kind_; }
  int isEmpty() const { return kind_ == kEmpty; }
  // Drops the object or the string held.
  void empty();

  void setBool(int b);
  void setInteger(int i);
  void setDouble(double d);
  void setString(const qvString& s);
  void setObject(const KivoObject& o);

  // Each raises 29194 for a value of another kind. getInteger takes a double only when it is
  // a whole number that fits 32 bits.
  int getBool() const;
  int getInteger() const;
  double getDouble() const;
  qvString getString() const;
  KivoObject getObject() const;

 private:
  union {
    int32_t integer;
    double real;
  } value_{0};
  KivoArgType kind_ = kEmpty;
  KivoObject object_;
  qvString string_;
};
