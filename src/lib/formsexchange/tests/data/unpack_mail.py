#!/usr/bin/env python3
"""Reads one delivered message with Python's email package and lays it out in a directory.

usage: unpack_mail.py MAILFILE OUTDIR
OUTDIR/subject, OUTDIR/to, OUTDIR/cc, OUTDIR/from hold the decoded headers (the addresses
one a line), OUTDIR/return-path the envelope sender the delivery recorded;
OUTDIR/parts/N_NAME each attachment's bytes in order; OUTDIR/names the attachments' file
names one a line. Exits 1 when the file is no message.
"""
import email
import email.policy
import email.utils
import os
import sys


def main():
    mailfile, out = sys.argv[1], sys.argv[2]
    with open(mailfile, "rb") as f:
        msg = email.message_from_binary_file(f, policy=email.policy.default)
    if msg["Subject"] is None:
        print("no subject header")
        return 1
    os.makedirs(os.path.join(out, "parts"), exist_ok=True)
    with open(os.path.join(out, "subject"), "w") as f:
        f.write(str(msg["Subject"]))
    for header in ("To", "Cc", "From", "Return-Path"):
        addresses = [a for _, a in email.utils.getaddresses(msg.get_all(header, []))]
        with open(os.path.join(out, header.lower()), "w") as f:
            f.write("".join(a + "\n" for a in addresses))
    names = []
    for part in msg.iter_attachments():
        name = os.path.basename(part.get_filename() or "unnamed")
        names.append(name)
        with open(os.path.join(out, "parts", "%d_%s" % (len(names), name)), "wb") as f:
            f.write(part.get_payload(decode=True) or b"")
    with open(os.path.join(out, "names"), "w") as f:
        f.write("".join(n + "\n" for n in names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
