"""The catalogue and package server for pipeline tests, the demo and the benchmark: the HTTPS fault
server of https_server.py plus published files (a catalogue, packages) with Range support.

In tests the program under test is given the server's address, so an ephemeral port serves. A build
of the real program has its catalogue addresses compiled in; for it, serve on the fixed ports
documented here and configure the build with them:
  -DORVO_CATALOGUE_URL=https://127.0.0.1:47443/downloads/xml/compoment.xml
  -DORVO_CATALOGUE_FALLBACK_URL=https://127.0.0.1:47444/open/qrx/xml/compoment.xml

  catalogue_server.py --cert C --key K --root DIR [--port N]   serves DIR's files, prints the port
"""
import argparse
import pathlib
import sys
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import https_server  # noqa: E402

PRIMARY_PORT = 47443
FALLBACK_PORT = 47444
CHUNK = 1 << 20


class _Handler(https_server._Handler):
    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        content = self.server.files.get(path)
        if content is None and self.server.root is not None:
            candidate = (self.server.root / path.lstrip("/")).resolve()
            if candidate.is_file() and self.server.root in candidate.parents:
                content = candidate
        if content is None:
            super().do_GET()  # the fault routes (/status, /blob, ...) and 404 for the rest
            return
        self._record()
        self._serve(content)

    def _serve(self, content):
        size = len(content) if isinstance(content, bytes) else content.stat().st_size
        start, status = 0, 200
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and wanted.endswith("-") and wanted[6:-1].isdigit():
            start, status = int(wanted[6:-1]), 206
            if start >= size:
                self._reply(416, b"", extra=[("Content-Range", f"bytes */{size}")])
                return
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8" if str(self.path).endswith(".xml")
                         else "application/octet-stream")
        self.send_header("Content-Length", str(size - start))
        self.send_header("Accept-Ranges", "bytes")
        if status == 206:
            self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
        self.end_headers()
        if isinstance(content, bytes):
            self.wfile.write(content[start:])
            return
        with open(content, "rb") as source:
            source.seek(start)
            while True:
                piece = source.read(CHUNK)
                if not piece:
                    break
                self.wfile.write(piece)


class CatalogueServer(https_server.FaultServer):
    """tls=(certfile, keyfile). publish() maps a URL path to bytes or a file; root serves a folder."""

    def __init__(self, tls, root=None, port=0):
        super().__init__(tls)
        if port:
            # Rebind to the fixed port the program was built with.
            self.server_close()
            https_server.http.server.ThreadingHTTPServer.__init__(self, (https_server.HOST, port), _Handler)
        self.RequestHandlerClass = _Handler
        self.files = {}
        self.root = pathlib.Path(root).resolve() if root else None

    def publish(self, path, content):
        self.files[path] = content

    def unpublish(self, path):
        self.files.pop(path, None)

    def package_hits(self):
        """Requests for anything below /packages/ since the last reset."""
        with self.lock:
            return [p for _, p, _ in self.requests if p.startswith("/packages/")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = CatalogueServer((args.cert, args.key), root=args.root, port=args.port)
    print(server.port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.stopping.set()
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
