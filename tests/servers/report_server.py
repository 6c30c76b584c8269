"""A local stand-in for the usage-report service. Python standard library only.

Serves HTTPS on 127.0.0.1 (ephemeral port) at /report/clientreport and checks each report the way the
service does: "retflag=json", a five-digit "nonce", "data" holding a JSON object, and "sign" equal to
MD5("<key>|<nonce>|<data.guid>"). Every request is appended as one JSON line to the events file:

  {"method", "path", "query_keys": [names in order], "retflag", "sign", "nonce", "raw_data",
   "data": the parsed event or null, "verified": bool, "problem": text or null,
   "content_length": [values], "content_type": [values], "status": the status answered}

Answers (mode):
  ok       a verified report gets 200 {"ret":0,"msg":"ok"}; a bad one 403 {"ret":1,"msg":<problem>}
  empty    200 with an empty body (the client must count it as a failure)
  status:N N with a small JSON body
  stall    the request is read and recorded, and never answered: the connection is held until the server stops

  report_server.py --cert C --key K --events FILE [--mode MODE] [--port P]   prints the port, serves until killed
"""
import argparse
import hashlib
import http.server
import json
import re
import ssl
import sys
import threading
import urllib.parse

HOST = "127.0.0.1"
PATH = "/report/clientreport"
SIGNING_KEY = "ovz#hayijyWjhslc_743&*~"


def expected_sign(nonce, guid):
    return hashlib.md5(f"{SIGNING_KEY}|{nonce}|{guid}".encode("utf-8")).hexdigest()


def check_report(pairs):
    """(record fields, problem or None) for the decoded query pairs of one request."""
    query = {}
    problem = None
    for name, value in pairs:
        if name in query and problem is None:
            problem = f"repeated query key {name}"
        query.setdefault(name, value)
    record = {"query_keys": [name for name, _ in pairs], "retflag": query.get("retflag"),
              "sign": query.get("sign"), "nonce": query.get("nonce"), "raw_data": query.get("data"), "data": None}
    try:
        data = json.loads(record["raw_data"]) if record["raw_data"] is not None else None
    except ValueError:
        data = None
    if isinstance(data, dict):
        record["data"] = data
    if problem:
        pass
    elif record["retflag"] != "json":
        problem = "retflag is not json"
    elif not re.fullmatch(r"[1-9][0-9]{4}", record["nonce"] or ""):
        problem = "nonce is not five digits"
    elif record["data"] is None:
        problem = "data is not a JSON object"
    elif not isinstance(record["data"].get("guid"), str):
        problem = "data has no guid"
    elif record["sign"] != expected_sign(record["nonce"], record["data"]["guid"]):
        problem = "signature mismatch"
    return record, problem


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _reply(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _handle(self):
        url = urllib.parse.urlsplit(self.path)
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length:
            self.rfile.read(length)
        if url.path != PATH:
            self._reply(404, b'{"ret":404,"msg":"no route"}')
            return
        try:
            # Decoded the way web frameworks do ("+" is a space), strictly as UTF-8.
            pairs = urllib.parse.parse_qsl(url.query, keep_blank_values=True, errors="strict")
        except (UnicodeDecodeError, ValueError):
            pairs = []
        record, problem = check_report(pairs)

        record.update(method=self.command, path=url.path, verified=problem is None, problem=problem,
                      content_length=self.headers.get_all("Content-Length") or [],
                      content_type=self.headers.get_all("Content-Type") or [])
        mode = self.server.mode
        if mode == "stall":
            self.server.record(dict(record, status=None))
            self.server.stopping.wait()
            self.close_connection = True
            return
        if mode == "empty":
            status, body = 200, b""
        elif mode.startswith("status:"):
            status = int(mode.split(":", 1)[1])
            body = json.dumps({"ret": status, "msg": "refused"}).encode()
        elif problem is None:
            status, body = 200, b'{"ret":0,"msg":"ok"}'
        else:
            status, body = 403, json.dumps({"ret": 1, "msg": problem}).encode()
        self.server.record(dict(record, status=status))
        self._reply(status, body)

    do_POST = _handle
    do_GET = _handle


class ReportServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, cert, key, events_path, mode="ok", port=0):
        super().__init__((HOST, port), _Handler)
        self.events_path = events_path
        self.mode = mode
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.thread = None

    @property
    def port(self):
        return self.server_address[1]

    @property
    def url(self):
        return f"https://{HOST}:{self.port}{PATH}?retflag=json"

    def record(self, record):
        line = json.dumps(record, ensure_ascii=False) + "\n"
        with self.lock, open(self.events_path, "a", encoding="utf-8") as out:
            out.write(line)

    def finish_request(self, request, client_address):
        try:
            wrapped = self.context.wrap_socket(request, server_side=True)
        except (ConnectionError, ssl.SSLError, OSError):
            return
        try:
            super().finish_request(wrapped, client_address)
        except (ConnectionError, ssl.SSLError, OSError):
            pass
        finally:
            wrapped.close()

    def start(self):
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()
        return self

    def stop(self):
        self.stopping.set()
        self.shutdown()
        self.server_close()


def read_events(path):
    try:
        with open(path, encoding="utf-8") as lines:
            return [json.loads(line) for line in lines if line.strip()]
    except FileNotFoundError:
        return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--events", required=True, help="file the reports are appended to, one JSON line each")
    parser.add_argument("--mode", default="ok", help="ok, empty, stall or status:N")
    parser.add_argument("--port", type=int, default=0, help="a fixed port (a build's report address); 0: any free one")
    args = parser.parse_args()
    server = ReportServer(args.cert, args.key, args.events, args.mode, args.port)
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
