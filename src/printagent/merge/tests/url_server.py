#!/usr/bin/env python3
# Test server for URL fetching: files of a directory as python's http.server serves them
# (Last-Modified, 304 on If-Modified-Since), and a few answers a real server may give.
# Usage: url_server.py DIRECTORY PORTFILE LOGFILE. Binds 127.0.0.1 at a free port and
# writes its number to PORTFILE; every request is logged as "METHOD PATH IMS|-".
import functools
import http.server
import os
import sys
import time

directory, port_file, log_file = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def note(self):
        with open(log_file, "a") as log:
            ims = "IMS" if self.headers.get("If-Modified-Since") else "-"
            log.write(f"{self.command} {self.path} {ims}\n")

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if not any(k == "Content-Length" or k == "Transfer-Encoding" for k, _ in headers):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def special(self):
        p = self.path
        if p.startswith("/status/"):
            self.answer(int(p[8:11]), b"status body\n")
        elif p == "/moved":
            self.answer(302, b"", [("Location", "/logo.txt")])
        elif p == "/chunked.txt":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            if self.command != "HEAD":
                for part in (b"first part,", b" second part\n"):
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.write(b"0\r\n\r\n")
        elif p == "/short.txt":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(b"only ten b")
                self.wfile.flush()
                self.close_connection = True
        elif p == "/stall.txt":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
        else:
            return False
        return True

    def do_GET(self):
        self.note()
        if not self.special():
            super().do_GET()

    def do_HEAD(self):
        self.note()
        if not self.special():
            super().do_HEAD()


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=directory))
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
