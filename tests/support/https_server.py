#!/usr/bin/env python3
"""A local HTTPS server for tests of the launcher's web requests.

usage: https_server.py DIR

Makes a certificate authority of its own and a certificate for 127.0.0.1 in DIR (DIR/ca.pem
is the one a client trusts), listens on a free port of 127.0.0.1, prints "port N" and serves
until its standard input closes. Files under DIR/www are served as they are, with their
length; these paths answer from their query instead:

  /echo?body=TEXT                       200 with TEXT
  /status?code=N                        status N and no body
  /redirect?to=URL                      302 to URL
  /chunked?size=N&piece=P&pause=MS      N pattern bytes in chunks of P bytes, MS ms apart;
                                        size -1 sends until the client goes away

Pattern byte i is (7 * i + i // 256) % 256; it repeats every 65536 bytes. Each request's path
and query are appended to DIR/requests.log, one line each, before it is answered.
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

PATTERN = bytes((7 * i + i // 256) % 256 for i in range(65536))


def pattern(offset, count):
    out = bytearray()
    while count > 0:
        at = offset % len(PATTERN)
        piece = PATTERN[at:at + count]
        out += piece
        offset += len(piece)
        count -= len(piece)
    return bytes(out)


def make_certificates(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", "-new", *key, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=launcher test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", "-new", *key, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=critical,CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    www = ""
    log_path = ""
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if code != 304:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def chunked(self, size, piece, pause):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        sent = 0
        try:
            while size < 0 or sent < size:
                count = piece if size < 0 else min(piece, size - sent)
                self.wfile.write(b"%x\r\n" % count + pattern(sent, count) + b"\r\n")
                sent += count
                if pause:
                    time.sleep(pause / 1000)
            self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_GET(self):
        with Handler.log_lock, open(Handler.log_path, "a") as log:
            log.write(self.path + "\n")
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        if url.path == "/echo":
            self.answer(200, query.get("body", "").encode("latin-1"))
        elif url.path == "/status":
            self.answer(int(query["code"]), b"" if query["code"] == "304" else b"status\n")
        elif url.path == "/redirect":
            self.answer(302, headers=[("Location", query["to"])])
        elif url.path == "/chunked":
            self.chunked(int(query["size"]), int(query.get("piece", "65536")), int(query.get("pause", "0")))
        else:
            path = os.path.join(self.www, url.path.lstrip("/"))
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    self.answer(200, f.read())
            else:
                self.answer(404, b"not found\n")


def main():
    folder = sys.argv[1]
    make_certificates(folder)
    Handler.www = os.path.join(folder, "www")
    Handler.log_path = os.path.join(folder, "requests.log")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port %d" % server.server_address[1], flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
