#!/usr/bin/env python3
"""HTTP server of the bridge benchmark.

Serves the timing page and appends each result that a page POSTs to /results as one line of
the output file. Listens on 127.0.0.1 at a free port and prints the port as its first line.

Pages are served cross-origin isolated: only then does the web engine's performance.now() step in
20 µs rather than in whole milliseconds, too coarse for a round trip that takes less.
"""

import argparse
import functools
import sys
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class Handler(SimpleHTTPRequestHandler):
    out_path = None

    def do_POST(self):
        if self.path != "/results":
            self.send_error(404)
            return
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with open(self.out_path, "ab") as out:
            out.write(body.replace(b"\n", b" ") + b"\n")
        self.send_response(204)
        self.end_headers()

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()
    Handler.out_path = options.out
    server = ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=options.root))
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
