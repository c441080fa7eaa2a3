#!/usr/bin/env python3
"""HTTP server for end-to-end tests.

Serves the test pages, records every request, and lets a test run scripts in a page that
includes /driver.js: the test POSTs a script to /control/eval and gets the page's answer as the
response; the page long-polls /driver/next for scripts and posts answers to /driver/result.

Listens on 127.0.0.1 and, when the system allows, on 127.0.0.2 at the same port; prints the
port as the first line of standard output.
"""

import argparse
import json
import os
import queue
import threading
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

POLL_SECONDS = 10


class Control:
    def __init__(self):
        self.scripts = queue.Queue()
        self.lock = threading.Lock()
        self.next_id = 1
        self.answers = {}
        self.answered = threading.Condition(self.lock)

    def submit(self, script):
        with self.lock:
            script_id = self.next_id
            self.next_id += 1
        self.scripts.put((script_id, script))
        return script_id

    def answer(self, script_id, text):
        with self.lock:
            self.answers[script_id] = text
            self.answered.notify_all()

    def wait(self, script_id, timeout):
        with self.lock:
            self.answered.wait_for(lambda: script_id in self.answers, timeout)
            return self.answers.pop(script_id, None)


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
                try:
                    script_id, script = control.scripts.get(timeout=POLL_SECONDS)
                except queue.Empty:
                    return self.reply(204, "")
                return self.reply(200, json.dumps({"id": script_id, "script": script}),
                                  "application/json")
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
            if url.path == "/driver/result":
                script_id = int(urllib.parse.parse_qs(url.query)["id"][0])
                control.answer(script_id, self.body())
                return self.reply(200, "")
            if url.path == "/control/eval":
                timeout = float(urllib.parse.parse_qs(url.query).get("timeout", ["60"])[0])
                script_id = control.submit(self.body())
                answer = control.wait(script_id, timeout)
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
