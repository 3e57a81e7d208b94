#!/usr/bin/env python3
"""Checks a delivered message: check_sent.py FILE TO SUBJECT ATTACHMENT_NAME SHA256 [TEXT]

To must list the address, the subject must be SUBJECT, one attachment must be named
ATTACHMENT_NAME with contents of that sha256, and TEXT (when given) must be in the body.
The message is read with email.policy.strict (any defect is a fault) and must have one To
field and a Message-ID. Prints what differs and exits 1; exits 0 when all holds.
"""
import hashlib
import sys
from email import policy
from email.parser import BytesParser
from pathlib import Path

path, to, subject, name, digest, *text = sys.argv[1:]
try:
    msg = BytesParser(policy=policy.strict).parsebytes(Path(path).read_bytes())
    bad = [f"defects {p.defects}" for p in msg.walk() if p.defects]
except Exception as e:  # noqa: BLE001 - whatever a strict reader raises is the fault
    print(f"a strict reader refuses it: {e!r}")
    sys.exit(1)
if len(msg.get_all("To") or []) != 1:
    bad.append(f"{len(msg.get_all('To') or [])} To fields")
if msg["Message-ID"] is None:
    bad.append("no Message-ID")
if to not in str(msg["To"]):
    bad.append(f"To {msg['To']!r}")
if str(msg["Subject"]) != subject:
    bad.append(f"Subject {msg['Subject']!r}")
found = [p for p in msg.iter_attachments() if p.get_filename() == name]
if len(found) != 1:
    bad.append(f"attachments {[p.get_filename() for p in msg.iter_attachments()]}")
elif hashlib.sha256(found[0].get_content() if isinstance(found[0].get_content(), bytes)
                    else found[0].get_payload(decode=True)).hexdigest() != digest:
    bad.append("attachment contents differ")
if text:
    body = msg.get_body(preferencelist=("plain",))
    if body is None or text[0] not in body.get_content():
        bad.append("text missing")
if bad:
    print("; ".join(bad))
    sys.exit(1)
