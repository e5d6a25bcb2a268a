#!/usr/bin/env python3
"""Local HTTP and HTTPS servers for the HTTP client tests.

Usage: inetserver.py <tls fixture folder>
Listens on ephemeral ports of 127.0.0.1 and 127.0.0.2, prints one line
"name=port ..." and serves until its standard input closes.

Servers: plain (127.0.0.1), plain2 (127.0.0.2), tls (trusted certificate),
wrongname, untrusted, expired, tls11 (TLS 1.1 at most), clientcert (asks for a client
certificate from clientca1 and names that CA), control (the counters below).

Paths on every server:
  /echo...          200, body = request line, header lines and body as received
  /charset?cs=X     body C3 A9, Content-Type "text/plain; charset=X" (none: no charset)
  /401              401 with the body "denied"
  /bytes            the 256 byte values 0..255
  /short?n=N        Content-Length N (10 by default), 3 bytes, then the connection closes
  /nolength         body "open end" without Content-Length, then close
  /longtype         a Content-Type of 150 bytes
  /stall            never answers: holds the connection for a minute, then
                    closes it and notes the path as ended
  /redirect?to=URL  302 to URL
  /loop             302 to /loop
  /whoami           the subject of the client certificate
  anything else     200 "ok:" + path
Control server: /conns/<name> the TCP connections the named server accepted,
/reqs/<name> the request paths it saw, one a line; /ended/<name> the stalled
paths whose minute ran out (a client that waited for the server shows here).
"""
import ctypes
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
import warnings

warnings.simplefilter("ignore", DeprecationWarning)

FIX = sys.argv[1]
lock = threading.Lock()
stats = {}


def record(name, key, value=None):
    with lock:
        s = stats.setdefault(name, {"conns": 0, "reqs": [], "ended": []})
        if key == "conns":
            s["conns"] += 1
        else:
            s[key].append(value)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        record(self.server.name, "conns")

    def log_message(self, *args):
        pass

    def send(self, code, body, ctype="text/plain", headers=()):
        self.send_response(code)
        if ctype is not None:
            self.send_header("Content-Type", ctype)
        for k, v in headers:
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def body(self):
        n = int(self.headers.get("Content-Length", "0") or 0)
        return self.rfile.read(n) if n > 0 else b""

    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def do_DELETE(self):
        self.route()

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        name = self.server.name
        record(name, "reqs", self.path)
        data = self.body()
        p = url.path
        if name == "control":
            kind, _, which = p.strip("/").partition("/")
            with lock:
                s = stats.get(which, {"conns": 0, "reqs": [], "ended": []})
                out = str(s["conns"]) if kind == "conns" else "\n".join(s[kind])
            return self.send(200, out.encode())
        if p.startswith("/echo"):
            head = self.raw_requestline.decode("latin-1")
            head += "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            return self.send(200, head.encode("latin-1") + b"\r\n" + data)
        if p == "/charset":
            cs = query.get("cs", ["none"])[0]
            ctype = "text/plain" if cs == "none" else "text/plain; charset=" + cs
            return self.send(200, b"\xc3\xa9", ctype)
        if p == "/401":
            return self.send(401, b"denied")
        if p == "/bytes":
            return self.send(200, bytes(range(256)), "application/octet-stream")
        if p == "/short":
            self.send_response(200)
            self.send_header("Content-Length", query.get("n", ["10"])[0])
            self.end_headers()
            self.wfile.write(b"abc")
            self.wfile.flush()
            self.close_connection = True
            return
        if p == "/nolength":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"open end")
            self.close_connection = True
            return
        if p == "/longtype":
            return self.send(200, b"\xc3\xa9", "text/plain; charset=utf-8; x=" + "a" * 120)
        if p == "/stall":
            time.sleep(60)
            record(name, "ended", self.path)
            return
        if p == "/redirect":
            return self.send(302, b"", headers=[("Location", query["to"][0])])
        if p == "/loop":
            return self.send(302, b"", headers=[("Location", "/loop")])
        if p == "/whoami":
            cert = self.connection.getpeercert() or {}
            subject = ",".join("%s=%s" % kv for rdn in cert.get("subject", ()) for kv in rdn)
            return self.send(200, subject.encode())
        return self.send(200, ("ok:" + self.path).encode())


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass


def set_client_ca_list(ctx, cafile):
    # Python's ssl module names no accepted issuers to the client; the
    # client picks its certificate by them, so set them on the OpenSSL
    # context directly (the SSL_CTX pointer follows the object header).
    lib = ctypes.CDLL("libssl.so.3")
    lib.SSL_load_client_CA_file.restype = ctypes.c_void_p
    lib.SSL_load_client_CA_file.argtypes = [ctypes.c_char_p]
    lib.SSL_CTX_set_client_CA_list.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    names = lib.SSL_load_client_CA_file(cafile.encode())
    ptr = ctypes.c_void_p.from_address(id(ctx) + ctypes.sizeof(ctypes.c_ssize_t) * 2).value
    lib.SSL_CTX_set_client_CA_list(ptr, names)


def tls_context(pem, max11=False, client_ca=None):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(FIX, pem))
    if max11:
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
    if client_ca:
        ctx.verify_mode = ssl.CERT_REQUIRED
        ctx.load_verify_locations(os.path.join(FIX, client_ca))
        set_client_ca_list(ctx, os.path.join(FIX, client_ca))
    return ctx


def start(name, host, ctx=None):
    srv = Server((host, 0), Handler)
    srv.name = name
    if ctx is not None:
        srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    return "%s=%d" % (name, srv.server_address[1])


ports = [
    start("plain", "127.0.0.1"),
    start("plain2", "127.0.0.2"),
    start("tls", "127.0.0.1", tls_context("server.pem")),
    start("wrongname", "127.0.0.1", tls_context("wrongname.pem")),
    start("untrusted", "127.0.0.1", tls_context("untrusted.pem")),
    start("expired", "127.0.0.1", tls_context("expired.pem")),
    start("tls11", "127.0.0.1", tls_context("server.pem", max11=True)),
    start("clientcert", "127.0.0.1", tls_context("server.pem", client_ca="clientca1.crt")),
    start("control", "127.0.0.1"),
]
print(" ".join(ports), flush=True)
sys.stdin.read()
