#!/usr/bin/env python3
"""HTTP server for end-to-end tests.

Serves the test pages, records every request, and lets a test run scripts in a page that
includes /driver.js: the test POSTs a script to /control/eval and gets the page's answer as the
response; the page long-polls /driver/next for scripts and posts answers to /driver/result.
/set-cookie answers with the Set-Cookie headers its query asks for.

Listens on 127.0.0.1 and, when the system allows, on 127.0.0.2 at the same port; prints the
port as the first line of standard output.
"""

import argparse
import json
import os
import queue
import socket
import threading
import time
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

POLL_SECONDS = 10


class Control:
    """Scripts waiting for a page, and the pages' answers.

    A page that navigates away may leave a poll behind whose answer nobody reads, so a script
    counts as taken only once a page acknowledges it; otherwise it goes to the next poll.
    """

    ACK_SECONDS = 3

    def __init__(self):
        self.scripts = queue.Queue()
        self.lock = threading.Lock()
        self.changed = threading.Condition(self.lock)
        self.next_id = 1
        self.acked = set()
        self.answers = {}
        self.flaky_requests = 0

    def count_flaky(self):
        """Counts one request of /flaky and gives how many there have been."""
        with self.lock:
            self.flaky_requests += 1
            return self.flaky_requests

    def run(self, script, timeout):
        with self.lock:
            script_id = self.next_id
            self.next_id += 1
        deadline = time.monotonic() + timeout
        while True:
            self.scripts.put((script_id, script))
            with self.lock:
                self.changed.wait_for(lambda: script_id in self.acked,
                                      min(self.ACK_SECONDS, max(0, deadline - time.monotonic())))
                if script_id in self.acked:
                    break
            if time.monotonic() >= deadline:
                return None
        with self.lock:
            self.changed.wait_for(lambda: script_id in self.answers,
                                  max(0, deadline - time.monotonic()))
            self.acked.discard(script_id)
            return self.answers.pop(script_id, None)

    def take(self, timeout):
        """The next script not yet acknowledged, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                script_id, script = self.scripts.get(timeout=max(0.01, end - time.monotonic()))
            except queue.Empty:
                return None
            with self.lock:
                if script_id not in self.acked and script_id not in self.answers:
                    return script_id, script
        return None

    def ack(self, script_id):
        with self.lock:
            self.acked.add(script_id)
            self.changed.notify_all()

    def answer(self, script_id, text):
        with self.lock:
            self.answers[script_id] = text
            self.changed.notify_all()


def make_handler(root, record_path, control):
    record_lock = threading.Lock()

    class Handler(SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def log_message(self, *args):
            pass

        def record(self):
            entry = {"method": self.command, "path": self.path,
                     "headers": {k: v for k, v in self.headers.items()}}
            with record_lock, open(record_path, "a", encoding="utf-8") as out:
                out.write(json.dumps(entry) + "\n")

        def body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length).decode("utf-8") if length else ""

        def reply(self, status, text, content_type="text/plain; charset=utf-8"):
            data = text.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(data)

        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def do_GET(self):
            self.record()
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/driver/next":
                taken = control.take(POLL_SECONDS)
                if taken is None:
                    return self.reply(204, "")
                script_id, script = taken
                return self.reply(200, json.dumps({"id": script_id, "script": script}),
                                  "application/json")
            if url.path == "/set-cookie":
                # Each `cookie` parameter is the value of one Set-Cookie header of the answer.
                cookies = urllib.parse.parse_qs(url.query).get("cookie", [])
                self.send_response(204)
                for cookie in cookies:
                    self.send_header("Set-Cookie", cookie)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            if url.path == "/flaky":
                # Fails with 503 as often as `failures` says, then serves the driven start page.
                failures = int(urllib.parse.parse_qs(url.query).get("failures", ["1"])[0])
                if control.count_flaky() <= failures:
                    return self.reply(503, "unavailable")
                self.path = "/index.html"
                return super().do_GET()
            if url.path == "/attachment":
                # A file the server sends to be saved, under the name the test gives.
                query = urllib.parse.parse_qs(url.query)
                name = query.get("name", ["file.bin"])[0]
                data = query.get("text", ["attachment of " + name])[0].encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition",
                                 "attachment; filename*=UTF-8''" + urllib.parse.quote(name))
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)
                return None
            if url.path == "/broken-attachment":
                # Promises far more than it sends, then drops the connection.
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Disposition", 'attachment; filename="broken.bin"')
                self.send_header("Content-Length", "10000000")
                self.end_headers()
                self.wfile.write(b"x" * 1000)
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return None
            if url.path == "/redirect":
                target = urllib.parse.parse_qs(url.query).get("to", ["/"])[0]
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            return super().do_GET()

        def do_POST(self):
            self.record()
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/driver/ack":
                control.ack(int(urllib.parse.parse_qs(url.query)["id"][0]))
                return self.reply(200, "")
            if url.path == "/driver/result":
                script_id = int(urllib.parse.parse_qs(url.query)["id"][0])
                control.answer(script_id, self.body())
                return self.reply(200, "")
            if url.path == "/control/eval":
                timeout = float(urllib.parse.parse_qs(url.query).get("timeout", ["60"])[0])
                answer = control.run(self.body(), timeout)
                if answer is None:
                    return self.reply(504, "no answer from the page")
                return self.reply(200, answer, "application/json")
            return self.reply(404, "")

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--record", required=True)
    args = parser.parse_args()
    control = Control()
    handler = make_handler(os.path.abspath(args.root), args.record, control)
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    port = server.server_address[1]
    # The same pages on a second loopback address: an origin that no permission admits.
    try:
        outside = ThreadingHTTPServer(("127.0.0.2", port), handler)
        outside.daemon_threads = True
        threading.Thread(target=outside.serve_forever, daemon=True).start()
    except OSError:
        pass
    print(port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
