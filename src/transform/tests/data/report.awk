# 200 invoices of a line-printer report, a form feed between pages; the customer names,
# items and amounts differ from invoice to invoice.
BEGIN {
  for (i = 1; i <= 200; i++) {
    if (i > 1) printf "\f\n" > out
    printf "INVOICE  No. INV-%05d   Date 2026-12-%02d\n", i, i % 28 + 1 > out
    printf "Customer: Customer %03d %-17s\n", i, (i % 3 == 0 ? "Holdings" : "Ltd") > out
    printf "\n" > out
    for (k = 1; k <= i % 5 + 1; k++)
      printf "ITEM %3d  %-24s %5d %10.2f\n", k, "Part " i "-" k, k * 3, i * 1.25 + k > out
    printf "TOTAL %45.2f\n", i * 10 > out
  }
}
