#!/usr/bin/env python3
"""HTTPS release server for the update tests.

Serves the files of one folder over TLS on 127.0.0.1, byte for byte with their Content-Length;
a path's query is ignored when finding its file, and a missing file answers 404 Not Found.
/status/CODE answers that status with an empty body. /endless/NAME answers with bytes that never
end (no Content-Length); /to-http/NAME redirects to NAME at http:// on the same port. While a file
named after the requested one with ".hold" appended exists, the request waits, so that a test can
decide when a shell gets its answer; while one with ".stall" appended exists, the answer stops
after its headers and one byte of the body. Every request is appended to the record file as one line, before it is answered: its
path (with its query), a tab, and its User-Agent header. Prints the port as the first line of standard output.
"""

import argparse
import os
import ssl
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HOLD_LIMIT_SECONDS = 600


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--record", required=True)
    args = parser.parse_args()

    class Handler(BaseHTTPRequestHandler):
        def do_GET(self):
            with open(args.record, "a", encoding="utf-8") as record:
                record.write("%s\t%s\n" % (self.path, self.headers.get("User-Agent", "")))
            path = urllib.parse.urlsplit(self.path).path
            if path.startswith("/status/"):
                self.answer(int(path[len("/status/"):]), b"")
                return
            if path.startswith("/endless/"):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.end_headers()
                try:
                    while True:
                        self.wfile.write(b"[" * 65536)
                except OSError:
                    return
            if path.startswith("/to-http/"):
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%d/%s"
                                 % (self.server.server_address[1], os.path.basename(path)))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            file = os.path.join(args.root, os.path.basename(path))
            deadline = time.monotonic() + HOLD_LIMIT_SECONDS
            while os.path.exists(file + ".hold") and time.monotonic() < deadline:
                time.sleep(0.1)
            if os.path.exists(file + ".stall") and os.path.isfile(file):
                self.send_response(200)
                self.send_header("Content-Length", str(os.path.getsize(file)))
                self.end_headers()
                with open(file, "rb") as served:
                    self.wfile.write(served.read(1))
                self.wfile.flush()
                while os.path.exists(file + ".stall") and time.monotonic() < deadline:
                    time.sleep(0.1)
                return
            if not os.path.isfile(file):
                self.answer(404, b"")
                return
            with open(file, "rb") as served:
                self.answer(200, served.read())

        def answer(self, status, body):
            self.send_response(status)
            if status != 204:
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if status != 204:
                self.wfile.write(body)

        def log_message(self, *_):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
