# What the definition must extract, from the same columns: the field-nominated text of
# each invoice, one file per invoice (file n holds invoice n + 1, file 0 the first).
/^INVOICE/ { n++; file = prefix n ".txt"; printf "^job invoice\n^field INVNO\n%s\n", substr($0, 14, 9) > file }
/^Customer: / { printf "^field CUSTOMER\n%s\n^field ITEMS\n", substr($0, 11, 30) > file }
/^ITEM / { printf "%s|%s|%s\n", substr($0, 11, 24), substr($0, 36, 5), substr($0, 42, 10) > file }
