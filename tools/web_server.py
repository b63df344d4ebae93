#!/usr/bin/env python3
"""Serves the browser build (build/web) as a static host would, compressed when the browser
accepts it, and prints the address. The build needs only WebAssembly's MIME type; it uses no
threads, so no cross-origin isolation headers are sent."""

import argparse
import functools
import gzip
import http.server
import os
import socketserver
import sys
import threading

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".html": "text/html; charset=utf-8",
         ".data": "application/octet-stream", ".css": "text/css", ".png": "image/png"}


class Handler(http.server.SimpleHTTPRequestHandler):
    compressed = {}  # path -> (mtime, gzip bytes)
    lock = threading.Lock()

    def log_message(self, fmt, *args):
        if self.server.verbose:
            super().log_message(fmt, *args)

    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1], super().guess_type(path))

    def end_headers(self):
        # A fresh build is seen at the next reload.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().send_head()
        mtime = os.path.getmtime(path)
        with self.lock:
            entry = self.compressed.get(path)
            if entry is None or entry[0] != mtime:
                with open(path, "rb") as f:
                    entry = (mtime, gzip.compress(f.read(), 6))
                self.compressed[path] = entry
        body = entry[1]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.body = body
        return None

    def do_GET(self):
        self.body = None
        f = self.send_head()
        if self.body is not None:
            self.wfile.write(self.body)
        elif f:
            try:
                self.copyfile(f, self.wfile)
            finally:
                f.close()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--root", required=True)
    ap.add_argument("--bind", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=8028)
    ap.add_argument("--verbose", action="store_true")
    a = ap.parse_args()
    # The folder by name, not as the working directory: a rebuild replaces what is in it.
    server = Server((a.bind, a.port), functools.partial(Handler, directory=a.root))
    server.verbose = a.verbose
    host = "localhost" if a.bind in ("127.0.0.1", "::1") else a.bind
    print(f"serving {a.root} at http://{host}:{server.server_address[1]}/", flush=True)
    if a.bind == "0.0.0.0":
        print("  (on every network interface: a phone on the same network opens this computer's "
              "address with that port)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
