// qvCurrencyOpt: how money amounts are written in one setting (decimal and thousands
// separators, the currency symbol and its place, credit and debit markers, the parentheses
// of negative amounts), and the conversions between amounts and their texts.
#pragma once

#include <cstdint>

#include "lib/core/qvobj.h"
#include "lib/core/qvstring.h"

class qvCurrencyOpt : public qvArchObj {
 public:
  static constexpr uint16_t kTypeId = 16578;
  // 0 and 1; the conversions here do not use it.
  using qvCurrencyLoc = int32_t;

  // The system's separators, "$", "CR", "DB", "(" and ")".
  qvCurrencyOpt();
  explicit qvCurrencyOpt(const qvRegObj&);
  qvCurrencyOpt(const qvCurrencyOpt&) = default;
  qvCurrencyOpt& operator=(const qvCurrencyOpt&) = default;
  ~qvCurrencyOpt() override = default;

  qvObj* NewInstance() const override { return new qvCurrencyOpt(); }
  int IsDerivedFrom(uint16_t type) const override { return type == kTypeId || qvArchObj::IsDerivedFrom(type); }
  uint16_t Type() const override { return kTypeId; }
  void Deserialize(qvStreamFile* s) override;
  void Serialize(qvStreamFile* s, unsigned long flags) const override;

  const qvString& Dot() const { return dot_; }
  void Dot(const qvString& s) { dot_ = s; }
  const qvString& Comma() const { return comma_; }
  void Comma(const qvString& s) { comma_ = s; }
  const qvString& Symbol() const { return symbol_; }
  void Symbol(const qvString& s) { symbol_ = s; }
  const qvString& CreditSymbol() const { return credit_; }
  void CreditSymbol(const qvString& s) { credit_ = s; }
  const qvString& DebitSymbol() const { return debit_; }
  void DebitSymbol(const qvString& s) { debit_ = s; }
  char16_t LeftParen() const { return left_; }
  void LeftParen(char16_t c) { left_ = c; }
  char16_t RightParen() const { return right_; }
  void RightParen(char16_t c) { right_ = c; }
  qvCurrencyLoc Location() const { return location_; }
  void Location(qvCurrencyLoc l) { location_ = l == 1 ? 1 : 0; }

  // The amount with digits decimals (trailing zeros cut when trim) and the option's dot.
  qvString Value(double amount, unsigned digits, int trim) const;
  // The text stripped of symbol, separators and markers; negatives counts the markers.
  qvString Value(const qvString& text, unsigned& negatives) const;
  // 1 when the formatted text reads as an amount, else 0.
  int Value(const qvString& text, double& amount) const;

 private:
  qvString RemoveFormatting(qvString text) const;

  qvString dot_;
  qvString comma_;
  qvCurrencyLoc location_ = 0;
  qvString symbol_;
  qvString credit_;
  qvString debit_;
  char16_t left_ = u'(';
  char16_t right_ = u')';
};
