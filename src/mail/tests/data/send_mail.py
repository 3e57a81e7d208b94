#!/usr/bin/env python3
"""Sends a message file through SMTP on 127.0.0.1: send_mail.py PORT FROM TO FILE"""
import smtplib
import sys
from pathlib import Path

port, sender, to, path = sys.argv[1:]
with smtplib.SMTP("127.0.0.1", int(port), timeout=30) as s:
    s.sendmail(sender, [to], Path(path).read_bytes())
