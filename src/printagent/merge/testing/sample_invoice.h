// Test support, not part of the print agent: a sample invoice form and data for it, shared
// by the tests of whole jobs and the demonstration. Two pages: the first with the
// customer's name and address, the invoice number and date and five item lines; the
// second, its own repeat page, ten more item lines each time it comes round. Fonts 1 and
// 2 (font 2 marked for download; font 0 selects nothing); the library record names the
// form INVOICE and carries a document variable "Title".
//
// The same invoice is laid out for three printers, each with the device texts its driver
// reads from the form:
//   PCL 5       a printer reset as prologue, text overlays defined as printer macros, a
//               soft font to download;
//   PostScript  a prologue defining the procedures the driver calls (un, vect, vect_c,
//               ind_color), a cursor template, pages turned to a top-left origin with a
//               heading and rules drawn, restore and showpage at page end, Courier and a
//               Helvetica-Bold copy defined by the font download;
//   PDF         the PDF header and encoding records as prologue, PAGE and PGCT records
//               at page start and end, each page's overlay a form XObject, the fonts'
//               FONT records as their download data and a font name list giving their
//               sizes.
#pragma once

#include <string>

#include "printagent/merge/testing/mdf_builder.h"

enum class InvoicePrinter { kPcl, kPostScript, kPdf };

MdfSpec SampleInvoiceForm(InvoicePrinter printer = InvoicePrinter::kPcl);
// The PostScript procedures the driver calls (un, ind_color, vect, vect_c), as a form's
// prologue defines them: coordinates in points, y downwards from the page's top.
std::string InvoicePostScriptProcedures();
// A record of the PDF preparation data ("![KIND] length more" and the body) whose first
// argument is the length of its body.
std::string PdfPreparationRecord(const std::string& kind, const std::string& body, const std::string& more = "");
// The PDF header and the encoding object 2 (WinAnsi) as a form's prologue.
std::string PdfInvoicePrologue();
// A letter page's overlay as the form XObject /FmNNNN of that page number; its operators
// draw in the page's dots (300 to the inch).
std::string PdfOverlayRecord(int page, const std::string& ops);
// A data stream for it with items item lines, enough to run onto the second page.
std::string SampleInvoiceData(int items);

// The month-end run: the same printers' device texts on a one-page invoice of 99 text
// fields (nine heading fields, then 30 item lines of description, quantity and amount,
// each its own field), and a data stream for the form "bulk" of n such invoices, one page each, every one
// with its own values. The benchmarks and the speed comparisons print it. Its PCL texts,
// unlike the sample invoice's, are a printable document: resident fonts selected by
// escapes, the overlay drawn with rectangles, a form feed at every page end.
MdfSpec BulkInvoiceForm(InvoicePrinter printer);
std::string BulkInvoiceData(int invoices);
