// The demonstration's invoice (not part of any program): a compiled form laid out by the
// test form writer that looks like a real one, and the data of three customers for it.
//
// The form has two pages at 300 dots to the inch, both with the company's name, the
// column headings of the item lines, a rule under them and a footer in their overlay:
//   page 1 ("first")       the logo field, the company block, the invoice number, date
//                          and customer number, the running page number, a Code 128 of
//                          the invoice number, the address block, 14 item lines, the
//                          totals and the payment block with a PDF417 of the payment data;
//   page 2 ("more")        its own repeat page: the invoice reference and page number
//                          (global-variable fields, printed at each page end), 24 more
//                          item lines and the totals.
// The item lines are one field whose value overflows from page to page; the totals are
// numeric fields with number pictures (net, tax and gross, with the currency sign).
//
// The same form is laid out for four printers, each with its device texts and overlays
// in its own language: PDF, PostScript, PCL 5 and PCL XL. A label form for ZPL carries
// the shipping label of an invoice (address lines and a Code 128 the printer draws).
#pragma once

#include <string>
#include <vector>

#include "printagent/merge/testing/mdf_builder.h"

enum class ShowcasePrinter { kPdf, kPostScript, kPcl, kPclXl };

// Item lines the first page and each continuation page hold.
inline constexpr int kShowcaseFirstPageItems = 14;
inline constexpr int kShowcaseMorePageItems = 24;

MdfSpec ShowcaseInvoiceForm(ShowcasePrinter printer);
MdfSpec ShowcaseLabelForm();

struct ShowcaseItem {
  std::string description;
  int quantity;
  long unitCents;
};

struct ShowcaseCustomer {
  std::string name;
  std::vector<std::string> address;
  std::string number;  // the customer number
  std::string invoice;  // the invoice number
  std::vector<ShowcaseItem> items;
  long NetCents() const;
  long TaxCents() const;  // 20% of the net amount, rounded half up
  long GrossCents() const { return NetCents() + TaxCents(); }
  int Pages() const;       // of its invoice on the form
};

// The three customers of the demonstration (the first with 40 items, three pages).
std::vector<ShowcaseCustomer> ShowcaseCustomers();

// The preamble of the invoice jobs: the global variables the pages print at their ends
// (page number, invoice reference, totals), defined before the data names them.
std::string ShowcaseGlobals();
// The data file of those invoices for the form "invoice" (each after the first starts a
// new copy of the form with ^form); logo is the logo image's file name. It fills the
// global variables of the preamble with ^field, as XML data can.
std::string ShowcaseInvoiceData(const std::vector<ShowcaseCustomer>& customers, const std::string& logo);
// The data file of one shipping label for the form "label".
std::string ShowcaseLabelData(const ShowcaseCustomer& customer);
// The text of an amount in cents as the data carries it: "1234.50".
std::string ShowcaseAmount(long cents);
