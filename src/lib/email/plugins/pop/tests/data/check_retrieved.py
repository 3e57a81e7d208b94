#!/usr/bin/env python3
"""Checks what qvmail retrieve wrote against make_mailbox.py's expectations.

usage: check_retrieved.py EXPECT.JSON DIR [INDEX...]
DIR holds N.txt, N.info and N/NAME for the N-th listed message; INDEX... are the
expectation entries in listing order (all, in order, when none is given). Prints one line
per fault, exits 1 when there is any.
"""
import hashlib
import json
import os
import sys


def main():
    expect = json.load(open(sys.argv[1]))
    out = sys.argv[2]
    order = [int(i) for i in sys.argv[3:]] or list(range(len(expect)))
    faults = []
    for n, index in enumerate(order, 1):
        want = expect[index]
        text = open(os.path.join(out, f"{n}.txt"), "rb").read().decode("utf-8")
        if text.replace("\r\n", "\n").rstrip("\n") != want["text"].rstrip("\n"):
            faults.append(f"message {n}: text {text[:200]!r}")
        info = open(os.path.join(out, f"{n}.info"), "rb").read().decode("utf-8")
        if f"Subject: {want['subject']}\n" not in info:
            faults.append(f"message {n}: {info.splitlines()[0]!r}")
        folder = os.path.join(out, str(n))
        got = sorted([name, hashlib.sha256(open(os.path.join(folder, name), "rb").read()).hexdigest()]
                     for name in (os.listdir(folder) if os.path.isdir(folder) else []))
        if got != sorted(want["attachments"]):
            faults.append(f"message {n}: attachments {got}")
    for f in faults:
        print(f)
    print(f"{len(order)} messages checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
