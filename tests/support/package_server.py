"""An HTTPS server for tests of the update package download.

Serves the files of one folder, shaped by the first path segment:
  /files/NAME        the file with its Content-Length
  /no-length/NAME    the file without Content-Length, ended by closing the connection
  /odd-length/NAME   the file with a Content-Length that is not a plain number ("<size>x")
  /stall/NAME        half of the file, then nothing for a minute
  /endless/NAME      the file, then zero bytes without end, without Content-Length
  /to-http/NAME      a redirect to the same file at http:// on the same port
  /status/CODE       an empty answer with that status
  /headers           the request's headers as a JSON object
The chosen port is written to the port file once the server listens.
"""

import argparse
import http.server
import json
import os
import ssl
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            _, kind, *rest = self.path.split("/", 2)
            name = rest[0] if rest else ""
            if kind == "status":
                self.send_response(int(name))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if kind == "to-http":
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%d/files/%s"
                                 % (self.server.server_address[1], name))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            if kind == "headers":
                self.answer(json.dumps(dict(self.headers.items())).encode("utf-8"), "exact")
                return
            path = os.path.join(args.root, os.path.basename(name))
            if not os.path.isfile(path):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(path, "rb") as served:
                body = served.read()
            self.answer(body, {"files": "exact", "no-length": "none", "odd-length": "odd",
                               "stall": "stall", "endless": "endless"}.get(kind, "exact"))

        def answer(self, body, length_form):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            if length_form in ("exact", "stall"):
                self.send_header("Content-Length", str(len(body)))
            elif length_form == "odd":
                self.send_header("Content-Length", str(len(body)) + "x")
            else:
                self.send_header("Connection", "close")
                self.close_connection = True
            self.end_headers()
            if length_form == "endless":
                self.wfile.write(body)
                try:
                    while True:
                        self.wfile.write(bytes(64 * 1024))
                except OSError:
                    return
            if length_form == "stall":
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                time.sleep(60)
                return
            self.wfile.write(body)

        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    temporary = args.port_file + ".tmp"
    with open(temporary, "w", encoding="utf-8") as port_file:
        port_file.write(str(server.server_address[1]))
    os.replace(temporary, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
