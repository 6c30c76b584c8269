#!/usr/bin/env python3
"""A local report service for tests: takes the report component's TCP packets, deciphers them with the
build's key, checks their framing and records, writes one JSON line per packet and answers as scripted.

    report_tcp_server.py --key KEY --log received.jsonl --port-file port.txt \
        [--listen 127.0.0.1] [--also 127.0.0.4] [--respond ok,move:127.0.0.4,status:5,badmagic,short,reset]

It listens on 127.0.0.1 (and any other loopback address given with --also) on one port, ephemeral unless
--port names one, which it writes to --port-file once it accepts connections. Each received packet takes the next response of the
script; the last one repeats. Responses:
    ok              status 0 with an empty body
    ok:A,B          status 0 whose body lists the addresses A, B (use '+' between them: ok:A+B)
    move:A          status 2 with address A in the header
    status:N        status N
    badmagic        a response with the request magic instead of the response magic
    short           a response whose length field is below the header size
    reset           no response: the connection is reset
    silent          no response: the connection stays open until the client gives up
The control file (--control) may replace the script while the server runs: one response per line.
"""
import argparse
import ipaddress
import json
import os
import random
import socket
import struct
import sys
import threading
import time

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF
REQUEST_MAGIC = 0xD85C
RESPONSE_MAGIC = 0xD85D
REQUEST_HEADER = 18
RESPONSE_HEADER = 20
MAX_PACKET = 61440


# --- cipher ----------------------------------------------------------------------------------------------

def key_words(key):
    raw = key.encode("latin-1")
    if len(raw) != 16:
        raise ValueError("the key is 16 characters")
    return struct.unpack(">4I", raw)


def tea_encipher(block, k):
    y, z = struct.unpack(">2I", block)
    s = 0
    for _ in range(16):
        s = (s + DELTA) & MASK
        y = (y + ((((z << 4) + k[0]) & MASK) ^ ((z + s) & MASK) ^ (((z >> 5) + k[1]) & MASK))) & MASK
        z = (z + ((((y << 4) + k[2]) & MASK) ^ ((y + s) & MASK) ^ (((y >> 5) + k[3]) & MASK))) & MASK
    return struct.pack(">2I", y, z)


def tea_decipher(block, k):
    y, z = struct.unpack(">2I", block)
    s = (DELTA * 16) & MASK
    for _ in range(16):
        z = (z - ((((y << 4) + k[2]) & MASK) ^ ((y + s) & MASK) ^ (((y >> 5) + k[3]) & MASK))) & MASK
        y = (y - ((((z << 4) + k[0]) & MASK) ^ ((z + s) & MASK) ^ (((z >> 5) + k[1]) & MASK))) & MASK
        s = (s - DELTA) & MASK
    return struct.pack(">2I", y, z)


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def encipher_payload(plain, k, rnd=os.urandom):
    pad = (len(plain) + 10) % 8
    if pad:
        pad = 8 - pad
    lead = rnd(1 + pad + 2)
    stream = bytes([(lead[0] & 0xF8) | pad]) + lead[1:] + plain + bytes(7)
    prev_x, prev_c, out = bytes(8), bytes(8), bytearray()
    for i in range(0, len(stream), 8):
        x = xor(stream[i:i + 8], prev_c)
        c = xor(tea_encipher(x, k), prev_x)
        out += c
        prev_x, prev_c = x, c
    return bytes(out)


def decipher_payload(data, k):
    if len(data) < 16 or len(data) % 8:
        raise ValueError(f"enciphered size {len(data)} is not a whole number of blocks")
    prev_x, prev_c, plain = bytes(8), bytes(8), bytearray()
    for i in range(0, len(data), 8):
        c = data[i:i + 8]
        x = tea_decipher(xor(c, prev_x), k)
        plain += xor(x, prev_c)
        prev_x, prev_c = x, c
    lead = 1 + (plain[0] & 7) + 2
    if lead + 7 > len(plain):
        raise ValueError("padding runs past the payload")
    if any(plain[-7:]):
        raise ValueError("the closing seven bytes are not zero")
    return bytes(plain[lead:-7])


# --- records ---------------------------------------------------------------------------------------------

class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError(f"record ends at {len(self.data)}, needs {self.pos + n}")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def i32(self):
        return struct.unpack(">i", self.take(4))[0]

    def u64(self):
        return struct.unpack(">Q", self.take(8))[0]

    def i64(self):
        return struct.unpack(">q", self.take(8))[0]

    def string(self):
        n = self.u16()
        if n == 0:
            raise ValueError("a string length counts its NUL")
        raw = self.take(n)
        if raw[-1] != 0:
            raise ValueError("a string ends in NUL")
        return raw[:-1].decode("utf-8", errors="replace")

    def done(self):
        if self.pos != len(self.data):
            raise ValueError(f"{len(self.data) - self.pos} bytes after the record")


def decode_header_record(data):
    r = Reader(data)
    rec = {"identity": r.string(), "client_version": r.u64(), "supply_id": r.u32(), "reserved0": r.u64(),
           "os_major": r.u16(), "os_minor": r.u16(), "os_build": r.u16(), "os_build_flags": r.u16(),
           "arch": r.u16(), "language": r.u16(), "browser_version": r.u64(), "reserved1": r.u64(),
           "reserved2": r.u64(), "reserved3": r.string()}
    r.done()
    return rec


def decode_report_record(data):
    r = Reader(data)
    rec = {name: r.i32() for name in ("type", "result", "error", "error_ex", "step", "result_ex")}
    rec["result_info"] = r.string()
    rec["error_info"] = r.string()
    for i in range(10):
        rec[f"ireserve{i}"] = r.i64()
    for i in range(10):
        rec[f"strreserve{i}"] = r.string()
    r.done()
    return rec


def decode_request(header, payload, k):
    """What the log line holds for one packet: header fields, the records, or the framing fault."""
    magic, length, version, service, r0, r1, r2 = struct.unpack(">HHHHIIH", header)
    entry = {"magic": magic, "length": length, "version": version, "service": service,
             "reserved": [r0, r1, r2], "enciphered_size": len(payload)}
    plain = decipher_payload(payload, k)
    entry["payload_size"] = len(plain)
    records, r = [], Reader(plain)
    while r.pos < len(plain):
        records.append(r.take(r.u16()))
    if not records:
        raise ValueError("no head record")
    entry["head"] = records[0].hex()
    entry["bodies"] = [b.hex() for b in records[1:]]
    try:
        entry["header_record"] = decode_header_record(records[0])
        entry["report_records"] = [decode_report_record(b) for b in records[1:]]
    except ValueError as e:
        entry["record_error"] = str(e)
    return entry


# --- responses -------------------------------------------------------------------------------------------

def response_bytes(action, service, k):
    kind, _, arg = action.partition(":")
    status, address, body = 0, 0, b""
    if kind == "ok" and arg:
        addrs = [int(ipaddress.IPv4Address(a)) for a in arg.split("+")]
        body = struct.pack(">H", len(addrs)) + b"".join(struct.pack(">I", a) for a in addrs)
    elif kind == "move":
        status, address = 2, int(ipaddress.IPv4Address(arg))
    elif kind == "status":
        status = int(arg)
    payload = encipher_payload(struct.pack(">H", len(body)) + body, k)
    magic, length = RESPONSE_MAGIC, RESPONSE_HEADER + len(payload)
    if kind == "badmagic":
        magic = REQUEST_MAGIC
    elif kind == "short":
        length = 12
    return struct.pack(">HHHHIIHH", magic, length, 1, service, 0, address, 0, status) + payload


def recv_exact(conn, n):
    data = bytearray()
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return bytes(data)


class Server:
    def __init__(self, args):
        self.key = key_words(args.key)
        self.log_path = args.log
        self.script = [a.strip() for a in args.respond.split(",") if a.strip()] or ["ok"]
        self.control = args.control
        self.lock = threading.Lock()
        self.index = 0
        self.stop = threading.Event()
        self.sockets = []
        self.deadline = time.monotonic() + args.lifetime
        port = args.port
        for address in [args.listen, *args.also]:
            if not ipaddress.IPv4Address(address).is_loopback:
                raise SystemExit(f"{address} is not a loopback address")
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            s.bind((address, port))
            port = s.getsockname()[1]
            s.listen(16)
            s.settimeout(0.2)
            self.sockets.append(s)
        self.port = port

    def next_action(self):
        if self.control and os.path.exists(self.control):
            with open(self.control) as f:
                lines = [l.strip() for l in f if l.strip()]
            if lines:
                self.script = lines
        action = self.script[min(self.index, len(self.script) - 1)]
        self.index += 1
        return action

    def record(self, entry):
        with open(self.log_path, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def serve_connection(self, conn, local, peer):
        conn.settimeout(30)
        try:
            while not self.stop.is_set():
                header = recv_exact(conn, REQUEST_HEADER)
                if header is None:
                    return
                _, length = struct.unpack(">HH", header[:4])
                payload = recv_exact(conn, max(length - REQUEST_HEADER, 0))
                if payload is None:
                    return
                with self.lock:
                    entry = {"time": time.time(), "local": local, "peer": peer}
                    try:
                        entry.update(decode_request(header, payload, self.key))
                        if entry["magic"] != REQUEST_MAGIC or entry["length"] != REQUEST_HEADER + len(payload):
                            entry["error"] = "bad request header"
                    except ValueError as e:
                        entry["error"] = str(e)
                    action = self.next_action()
                    entry["action"] = action
                    entry["seq"] = self.index - 1
                    self.record(entry)
                if action == "reset":
                    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    return
                if action == "silent":
                    self.stop.wait(25)
                    return
                conn.sendall(response_bytes(action, entry.get("service", 0), self.key))
        except (OSError, ValueError):
            return
        finally:
            conn.close()

    def serve(self):
        threads = []
        while not self.stop.is_set() and time.monotonic() < self.deadline:
            for s in self.sockets:
                try:
                    conn, peer = s.accept()
                except socket.timeout:
                    continue
                t = threading.Thread(target=self.serve_connection,
                                     args=(conn, s.getsockname()[0], peer[0]), daemon=True)
                t.start()
                threads.append(t)
        self.stop.set()
        for s in self.sockets:
            s.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--key", required=True, help="the build's 16-character TEA key")
    parser.add_argument("--log", required=True, help="JSON-lines file of the received packets")
    parser.add_argument("--port-file", help="where to write the port once listening")
    parser.add_argument("--listen", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="a fixed port (a build's report port); 0: any free one")
    parser.add_argument("--also", action="append", default=[], help="another loopback address, same port")
    parser.add_argument("--respond", default="ok", help="comma-separated responses, the last repeats")
    parser.add_argument("--control", help="a file whose lines, when present, replace the responses")
    parser.add_argument("--lifetime", type=float, default=600, help="seconds before the server ends itself")
    args = parser.parse_args()
    server = Server(args)
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(server.port))
        os.replace(tmp, args.port_file)
    print(server.port, flush=True)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
