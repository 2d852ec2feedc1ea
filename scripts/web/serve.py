#!/usr/bin/env python3
"""Serves build-web/ on localhost with the types and headers the page needs.

scripts/web.sh --serve [PORT]; the page is http://localhost:PORT/ (default 8080). The
cross-origin isolation headers are sent so a later threaded build can use shared memory.
"""
import functools
import http.server
import sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".data": "application/octet-stream", ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass

def make_server(folder, port):
    """A server of `folder` on 127.0.0.1:`port` (0: a free port, see server_address)."""
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))

def main():
    folder, port = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    server = make_server(folder, port)
    print(f"web: serving {folder} on http://localhost:{port}/", flush=True)
    server.serve_forever()

if __name__ == "__main__":
    main()
