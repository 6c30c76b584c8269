"""A local HTTP(S) server with the faults the HTTP client must survive. Python standard library only.

Bound to 127.0.0.1 on an ephemeral port. Routes (query parameters in brackets):

  /status/<code>                  that status with a small complete HTML page
  /empty                          200 with an empty body
  /cut-html?times=N               an HTML page cut before "</html>" for the first N requests, then whole
  /charset/<name>?text=T          T (default a Chinese phrase) encoded in <name>, announced as charset=<name>
  /invalid-utf8                   bytes that are not UTF-8, announced as charset=utf-8
  /quoted-charset                 UTF-8 text announced as 'Charset="UTF-8"'
  /blob/<any>?size=N              N bytes of blob_bytes(): the resource for file downloads. Options:
        [ranges=0]                ignore Range requests (default: honour "bytes=A-")
        [etag=T]                  the ETag (default "blob-<size>"; "none" sends none); a Range whose If-Range
                                  names another validator gets the whole resource (200)
        [lower=1]                 announce the length as "content-length"
        [drop_at=K&drop_times=T]  for the first T requests, close the connection after byte K of the resource
        [stall_at=K&stall_times=T] for the first T requests, stop sending after byte K and hold the connection
  /echo (POST)                    200 with JSON telling what arrived

Every request is recorded in .requests as (method, path, headers); .hits counts requests per path with query.

Run as a program for the benchmark:  https_server.py --cert C --key K [--plain]  (prints the port)
"""
import argparse
import collections
import hashlib
import http.server
import json
import socket
import ssl
import sys
import threading
import urllib.parse

HOST = "127.0.0.1"
CHINESE = "中文测试：下载"

_PATTERN = bytes((i * 7919 + (i >> 8) * 31 + 13) & 0xFF for i in range(1 << 16))
# A prime period, so a resumed download that lands at a wrong offset shows in the bytes.
_PERIOD = 1048573
_BLOCK = (_PATTERN * (_PERIOD // len(_PATTERN) + 2))[:_PERIOD]
_DOUBLE = _BLOCK + _BLOCK


def blob_slice(start, end):
    """Bytes start..end-1 of the endless test resource."""
    out = bytearray()
    while start < end:
        offset = start % _PERIOD
        take = min(end - start, _PERIOD)
        out += _DOUBLE[offset:offset + take]
        start += take
    return bytes(out)


def blob_md5(size):
    digest = hashlib.md5()
    for start in range(0, size, 1 << 22):
        digest.update(blob_slice(start, min(size, start + (1 << 22))))
    return digest.hexdigest()


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _record(self):
        server = self.server
        with server.lock:
            server.requests.append((self.command, self.path, dict(self.headers.items())))
            server.hits[self.path] += 1
            return server.hits[self.path]

    def _reply(self, status, body, content_type="text/html", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        self._record()
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        answer = json.dumps({"path": self.path, "body": body.decode("utf-8", "replace"),
                             "content_type": self.headers.get("Content-Type"),
                             "content_length": self.headers.get_all("Content-Length")}).encode()
        self._reply(200, answer, "application/json; charset=utf-8")

    def do_GET(self):
        hit = self._record()
        url = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(url.query).items()}
        parts = url.path.strip("/").split("/")
        route = parts[0]
        if route == "status":
            code = int(parts[1])
            self._reply(code, f"<html><body><h1>{code}</h1></body></html>".encode())
        elif route == "empty":
            self._reply(200, b"", "application/octet-stream")
        elif route == "cut-html":
            page = b"<html><head><title>t</title></head><body>" + b"x" * 300 + b"</body></html>"
            body = page[:120] if hit <= int(query.get("times", "1")) else page
            self._reply(200, body, "text/html; charset=utf-8")
        elif route == "charset":
            name = parts[1]
            text = query.get("text", CHINESE)
            self._reply(200, text.encode(name), f"text/plain; charset={name}")
        elif route == "invalid-utf8":
            self._reply(200, b"caf\xe9 cr\xe8me", "text/plain; charset=utf-8")
        elif route == "quoted-charset":
            self._reply(200, CHINESE.encode("utf-8"), 'text/plain; Charset="UTF-8"')
        elif route == "blob":
            self._blob(query, hit)
        else:
            self._reply(404, b"<html><body>no route</body></html>")

    def _blob(self, query, hit):
        size = int(query.get("size", "1024"))
        start = 0
        status = 200
        wanted = self.headers.get("Range")
        etag = query.get("etag", f"blob-{size}")
        etag = None if etag == "none" else f'"{etag}"'
        if_range = self.headers.get("If-Range")
        if if_range is not None and if_range != etag:
            wanted = None
        if wanted and query.get("ranges", "1") == "1" and wanted.startswith("bytes=") and wanted.endswith("-"):
            first = int(wanted[len("bytes="):-1])
            if first >= size:
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{size}")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            start, status = first, 206
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("content-length" if query.get("lower") == "1" else "Content-Length", str(size - start))
        if status == 206:
            self.send_header("Content-Range", f"bytes {start}-{size - 1}/{size}")
        if etag:
            self.send_header("ETag", etag)
        self.send_header("Accept-Ranges", "bytes" if query.get("ranges", "1") == "1" else "none")
        self.end_headers()

        stop = size
        drop = hit <= int(query.get("drop_times", "0"))
        stall = hit <= int(query.get("stall_times", "0"))
        if drop:
            stop = min(size, int(query["drop_at"]))
        elif stall:
            stop = min(size, int(query["stall_at"]))
        position = start
        chunk = 1 << 18
        while position < stop:
            end = min(stop, position + chunk)
            self.wfile.write(blob_slice(position, end))
            position = end
        if drop:
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        elif stall:
            self.server.stopping.wait()
            self.close_connection = True


class FaultServer(http.server.ThreadingHTTPServer):
    """The server; tls=(certfile, keyfile) or None for plain HTTP."""
    daemon_threads = True

    def __init__(self, tls=None):
        super().__init__((HOST, 0), _Handler)
        self.lock = threading.Lock()
        self.requests = []
        self.hits = collections.Counter()
        self.stopping = threading.Event()
        self.context = None
        if tls:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(*tls)
        self.thread = None

    @property
    def port(self):
        return self.server_address[1]

    def url(self, path):
        scheme = "https" if self.context else "http"
        return f"{scheme}://{HOST}:{self.port}{path}"

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread, so a slow client never holds up the others.
        if self.context:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        try:
            super().finish_request(request, client_address)
        except (ConnectionError, ssl.SSLError, OSError):
            pass
        finally:
            if self.context:
                request.close()

    def start(self):
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        self.stopping.set()
        self.shutdown()
        self.server_close()

    def reset(self):
        with self.lock:
            self.requests.clear()
            self.hits.clear()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--plain", action="store_true")
    args = parser.parse_args()
    server = FaultServer(None if args.plain else (args.cert, args.key))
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
