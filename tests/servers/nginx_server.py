"""Debian's nginx as a real web server for the download tests: its Range, If-Range and ETag behaviour is
the reference a resumed download is checked against.

Serves a folder over HTTPS on 127.0.0.1 (a free port) with the given certificate, from a private
temporary folder holding its configuration, pid, logs and temporary files. Under /slow/ the same files
come at `slow_rate` bytes per second, so a test can interrupt a download half way. Every request is
logged; requests() returns them as dicts: status, range, if_range, bytes (body bytes sent), uri.

  server = NginxServer(cert, key).start(); shutil.copy(src, server.root / "p.exe"); server.url("/slow/p.exe")
"""
import pathlib
import shutil
import socket
import subprocess
import tempfile
import time

HOST = "127.0.0.1"
NGINX = "/usr/sbin/nginx"

CONFIG = """user root;
worker_processes 1;
daemon off;
pid {dir}/nginx.pid;
error_log {dir}/error.log;
events {{ worker_connections 64; }}
http {{
  log_format orvo escape=none '$status\\t$http_range\\t$http_if_range\\t$body_bytes_sent\\t$request_uri';
  access_log {dir}/access.log orvo;
  client_body_temp_path {dir}/tmp/body;
  proxy_temp_path {dir}/tmp/proxy;
  fastcgi_temp_path {dir}/tmp/fastcgi;
  uwsgi_temp_path {dir}/tmp/uwsgi;
  scgi_temp_path {dir}/tmp/scgi;
  default_type application/octet-stream;
  server {{
    listen {host}:{port} ssl;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    root {dir}/www;
    location /slow/ {{
      alias {dir}/www/;
      limit_rate {rate};
    }}
  }}
}}
"""


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


class NginxServer:
    def __init__(self, cert, key, slow_rate=256 * 1024):
        self.dir = pathlib.Path(tempfile.mkdtemp(prefix="orvo-nginx-"))
        self.root = self.dir / "www"
        self.root.mkdir()
        (self.dir / "tmp").mkdir()
        self.port = free_port()
        (self.dir / "nginx.conf").write_text(CONFIG.format(dir=self.dir, host=HOST, port=self.port, cert=cert,
                                                           key=key, rate=slow_rate))
        self.proc = None

    def start(self):
        self.proc = subprocess.Popen([NGINX, "-p", str(self.dir), "-c", str(self.dir / "nginx.conf")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"nginx ended: {self.proc.stderr.read().decode(errors='replace')}")
            try:
                with socket.create_connection((HOST, self.port), timeout=1):
                    return self
            except OSError:
                time.sleep(0.1)
        self.stop()
        raise RuntimeError("nginx did not start listening")

    def url(self, path):
        return f"https://{HOST}:{self.port}{path}"

    def requests(self):
        log = self.dir / "access.log"
        if not log.exists():
            return []
        found = []
        for line in log.read_text().splitlines():
            status, range_, if_range, sent, uri = line.split("\t")
            # An absent header is logged as nothing (escape=none) or "-".
            found.append({"status": int(status), "range": range_ if range_ not in ("", "-") else None,
                          "if_range": if_range if if_range not in ("", "-") else None, "bytes": int(sent),
                          "uri": uri})
        return found

    def forget_requests(self, timeout=30):
        """Clears the log once every request so far is in it: nginx logs a request that the client gave
        up only when it notices, which may be after the client has ended."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not self._open_connections():
                break
            time.sleep(0.1)
        (self.dir / "access.log").write_text("")

    def _open_connections(self):
        """Connections nginx still holds on its port (from /proc, this network namespace's view): also
        those the client has already closed (CLOSE_WAIT), since nginx logs a request only as it lets
        go of it. Listening sockets and ones in TIME_WAIT are done with their requests."""
        local = f":{self.port:04X}"
        with open("/proc/net/tcp") as table:
            return [row for row in table.read().splitlines()[1:]
                    if row.split()[1].endswith(local) and row.split()[3] not in ("06", "07", "0A")]

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=20)
        shutil.rmtree(self.dir, ignore_errors=True)
