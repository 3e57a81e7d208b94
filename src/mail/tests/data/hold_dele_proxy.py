#!/usr/bin/env python3
"""A POP3 relay that stops a client at its first deletion: hold_dele_proxy.py PORTFILE
MARKER SERVER_PORT

Listens on a free loopback port (written to PORTFILE) and relays every connection to the
POP3 server on 127.0.0.1:SERVER_PORT, line by line. The first "DELE" any client sends is
not relayed: MARKER is written, and that connection then gets no answer to anything (the
client is killed there by the test). Every later connection is relayed whole.
"""
import os
import socket
import sys
import threading

port_file, marker, server_port = sys.argv[1], sys.argv[2], int(sys.argv[3])
held = threading.Event()


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    finally:
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(client):
    server = socket.create_connection(("127.0.0.1", server_port))
    threading.Thread(target=pump, args=(server, client), daemon=True).start()
    buf = b""
    try:
        while True:
            data = client.recv(65536)
            if not data:
                break
            buf += data
            while b"\n" in buf:
                line, buf = buf.split(b"\n", 1)
                if line[:4].upper() == b"DELE" and not held.is_set():
                    held.set()
                    with open(marker + ".tmp", "w") as f:
                        f.write(line.decode("latin-1").strip() + "\n")
                    os.rename(marker + ".tmp", marker)
                    # Nothing more of this client reaches the server; the server's QUIT
                    # never comes, so it deletes nothing of this session.
                    while client.recv(65536):
                        pass
                    server.close()
                    return
                server.sendall(line + b"\n")
    except OSError:
        pass
    finally:
        server.close()
        client.close()


listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
with open(port_file + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(port_file + ".tmp", port_file)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
