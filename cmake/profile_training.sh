#!/bin/sh
# The print agent's training run for a profile-guided build (see profile_guided.cmake):
# the bulk invoices of invoice-demo printed by the instrumented qvmerge in each printer
# language it is measured in, and one invoice alone (the start-up of a job the job server
# runs). Only qvmerge's counts are kept: invoice-demo writes its forms and data with its
# counts sent elsewhere (GCOV_PREFIX), since how it writes them is not what the agent does.
#
#   profile_training.sh BIN COUNTS WORK STAMP
set -eu
bin=$1 counts=$2 work=$3 stamp=$4
rm -rf "$counts" "$work"
mkdir -p "$work"
run() {  # language pages
  mkdir -p "$work/$1-$2"
  GCOV_PREFIX="$work/discarded" "$bin/invoice-demo" write-bulk "$work/$1-$2" "$1" "$2" >/dev/null
  (cd "$work" && "$bin/qvmerge" bulk "$work/$1-$2/bulk.dat" "-afp$work/$1-$2/" "-z$work/$1-$2.out" >/dev/null)
  [ -s "$work/$1-$2.out" ] || { echo "profile_training.sh: qvmerge wrote no $1 output" >&2; exit 1; }
}
run pdf 1000
run pcl 1000
run postscript 1000
run pdf 1
[ -d "$counts" ] || { echo "profile_training.sh: the training wrote no counts to $counts" >&2; exit 1; }
rm -rf "$work"
touch "$stamp"
