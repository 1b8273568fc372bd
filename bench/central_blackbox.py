#!/usr/bin/env python3
"""Runs the real TessaroldeCentral black-box, as an outside reviewer would:
TLS on the wire, a second log-in, clients that never read, a junk sender
beside relaying pairs, a registration flood beside legitimate log-ins,
guesses that try to lock an owner out or to beat the count in parallel.
Prints one line of figures per scenario.

    bench/central_blackbox.py build/bin/TessaroldeCentral [first-port]

Uses the loopback addresses 127.0.0.1 to 127.0.0.60 as separate sources."""
import hashlib
import multiprocessing as mp
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import base64

PASSPHRASE = b"%7/\\KW,!(5|\\|\\8M"


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(data)
    i = j = 0
    for k in range(len(out)):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out[k] ^= s[(s[i] + s[j]) & 0xFF]
    return bytes(out)


KEY = hashlib.sha1(PASSPHRASE).digest()


def envelope(*fields):
    plain = b"".join(f + b"|" for f in fields)
    return b"ServerBegin " + base64.b64encode(rc4(KEY, plain)) + b" ServerEnd"


def fields_of(cipher):
    return rc4(KEY, base64.b64decode(cipher)).split(b"|")[:-1]


class Client:
    """One connection, through TLS (verified against the given authority) or plain."""

    def __init__(self, port, source="127.0.0.1", ca=None, plain=False):
        raw = socket.socket()
        raw.bind((source, 0))
        raw.connect(("127.0.0.1", port))
        raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if plain:
            self.sock = raw
        else:
            ctx = ssl.create_default_context(cafile=ca)
            ctx.minimum_version = ssl.TLSVersion.TLSv1_2
            self.sock = ctx.wrap_socket(raw, server_hostname="localhost")
        self.buf = b""
        self.replies = []
        self.frames = []

    def send(self, *fields):
        self.sock.sendall(envelope(*fields))

    def pump(self, timeout=0.05):
        self.sock.settimeout(timeout)
        try:
            data = self.sock.recv(65536)
            if not data:
                return False
            self.buf += data
        except (socket.timeout, ssl.SSLWantReadError, BlockingIOError):
            pass
        except (ConnectionError, ssl.SSLError, OSError):
            return False
        while True:
            b, f = self.buf.find(b"ServerBegin "), self.buf.find(b"BeginCommand ")
            if f >= 0 and (b < 0 or f < b):
                e = self.buf.find(b" EndCommand", f)
                if e < 0:
                    break
                self.frames.append(self.buf[f:e + 11])
                self.buf = self.buf[e + 11:]
            elif b >= 0:
                e = self.buf.find(b" ServerEnd", b)
                if e < 0:
                    break
                self.replies.append(fields_of(self.buf[b + 12:e]))
                self.buf = self.buf[e + 10:]
            else:
                break
        return True

    def ask(self, reply, *fields, timeout=30):
        self.replies = [r for r in self.replies if r[:1] != [reply]]
        self.send(*fields)
        end = time.time() + timeout
        while time.time() < end:
            for r in self.replies:
                if r[:1] == [reply]:
                    return r
            if not self.pump():
                return None
        return None

    def closed(self, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            if not self.pump():
                return True
        return False


_next_source = [100]


def register(port, ca, user, password=b"pw"):
    """Makes an account from an address of its own (one address may make
    only a few in a row); True when made."""
    _next_source[0] += 1
    c = Client(port, "127.0.0.%d" % _next_source[0], ca)
    r = c.ask(b"CheckInReply", b"CheckIn", user, password, b"Register")
    c.sock.close()
    return bool(r and r[1] == b"1")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def quantile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] if values else float("nan")


# --- attackers in processes of their own -----------------------------------

def junk_sender(port, source, seconds, tls, ca, counter):
    end = time.time() + seconds
    junk = os.urandom(16384)
    while time.time() < end:
        try:
            c = Client(port, source, ca, plain=not tls)
            counter.value += 1
            while time.time() < end:
                c.sock.sendall(junk)
        except (OSError, ssl.SSLError, ConnectionError):
            time.sleep(0.001)


def registrar(port, source, seconds, ca, index, made, refused):
    end = time.time() + seconds
    n = 0
    while time.time() < end:
        try:
            c = Client(port, source, ca)
            r = c.ask(b"CheckInReply", b"CheckIn", b"flood%d_%d" % (index, n), b"pw", b"Register", timeout=10)
            n += 1
            if r and r[1] == b"1":
                made.value += 1
            else:
                refused.value += 1
            c.sock.close()
        except (OSError, ssl.SSLError, ConnectionError):
            time.sleep(0.01)


def asker(port, source, seconds, ca, user):
    """Checks in, then asks ~950 times a second without ever reading."""
    try:
        c = Client(port, source, ca)
        if c.ask(b"CheckInReply", b"CheckIn", user, b"pw", b"Login") is None:
            return
        c.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        batch = envelope(b"ForwardPacket", b"nobody", b"BeginCommand x EndCommand") * 95
        end = time.time() + seconds
        while time.time() < end:
            c.sock.sendall(batch)
            time.sleep(0.1)
    except (OSError, ssl.SSLError, ConnectionError):
        pass


# --- scenarios ---------------------------------------------------------------

def relay_pairs(port, ca, pairs, seconds, prefix):
    """Pairs relaying a frame every 10 ms each way; the latencies in ms."""
    clients = []
    for i in range(pairs):
        a, b = Client(port, "127.0.0.1", ca), Client(port, "127.0.0.1", ca)
        for c, me, other in ((a, b"%sa%d" % (prefix, i), b"%sb%d" % (prefix, i)),
                             (b, b"%sb%d" % (prefix, i), b"%sa%d" % (prefix, i))):
            register(port, ca, me)
            c.ask(b"CheckInReply", b"CheckIn", me, b"pw", b"Login")
            c.send(b"GamePartner", other)
        clients.append((a, b, b"%sb%d" % (prefix, i)))
    time.sleep(0.3)
    latencies = []
    end = time.time() + seconds
    seq = 0
    while time.time() < end:
        for a, b, to in clients:
            seq += 1
            t0 = time.perf_counter()
            a.send(b"ForwardPacket", to, b"BeginCommand %d EndCommand" % seq)
            want = b"BeginCommand %d EndCommand" % seq
            deadline = time.time() + 5
            while want not in b.frames and time.time() < deadline:
                b.pump(0.005)
            latencies.append((time.perf_counter() - t0) * 1000 if want in b.frames else 5000)
            b.frames.clear()
            a.replies.clear()
            a.pump(0)
        time.sleep(0.01)
    return latencies


def main():
    binary = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 23100
    work = tempfile.mkdtemp(prefix="central-blackbox-", dir="/tmp/central" if os.path.isdir("/tmp/central") else None)
    cert, key = os.path.join(work, "c.crt"), os.path.join(work, "c.key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    log = open(os.path.join(work, "server.log"), "w")
    server = subprocess.Popen([binary, "--port", str(port), "--listen", "127.0.0.1", "--data", data,
                               "--tls-cert", cert, "--tls-key", key], stderr=log, stdout=log)
    time.sleep(1.0)
    print("server log:", log.name, "load:", open("/proc/loadavg").read().split()[:3])
    try:
        # 1. The wire: nothing readable; plain refused.
        raw = socket.create_connection(("127.0.0.1", port))
        inc, out = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = ssl.create_default_context(cafile=cert).wrap_bio(inc, out, server_hostname="localhost")
        seen = b""

        def pump_bio():
            nonlocal seen
            while True:
                try:
                    tls.do_handshake()
                    return
                except ssl.SSLWantReadError:
                    data = out.read()
                    seen += data
                    raw.sendall(data)
                    got = raw.recv(65536)
                    seen += got
                    inc.write(got)
        pump_bio()
        tls.write(envelope(b"CheckIn", b"red", b"hunter2-secret", b"Register"))
        data = out.read()
        seen += data
        raw.sendall(data)
        raw.settimeout(2)
        try:
            seen += raw.recv(65536)
        except socket.timeout:
            pass
        readable = b"hunter2" in seen or b"ServerBegin" in seen
        old = Client(port, plain=True)
        r = old.ask(b"CheckInReply", b"CheckIn", b"old", b"pw", b"Register", timeout=5)
        print(f"wire: TLS {tls.version()}, password or envelope readable on the wire: {readable}; "
              f"plain client told: {r[2].decode() if r else None!r}")

        # 2. A second log-in.
        red, blue = Client(port, ca=cert), Client(port, ca=cert)
        register(port, cert, b"Red")
        register(port, cert, b"Blue", b"bluepw")
        red.ask(b"CheckInReply", b"CheckIn", b"Red", b"pw", b"Login")
        blue.ask(b"CheckInReply", b"CheckIn", b"Blue", b"bluepw", b"Login")
        red.send(b"GamePartner", b"Blue")
        blue.send(b"GamePartner", b"Red")
        time.sleep(0.2)
        thief = Client(port, "127.0.0.9", cert)
        t = thief.ask(b"CheckInReply", b"CheckIn", b"Blue", b"bluepw", b"Login")
        thief.send(b"GamePartner", b"Red")
        closed = blue.closed()
        told = [r for r in blue.replies if r[:1] == [b"LoggedInElsewhere"]]
        red.pump(0.3)
        changed = [r for r in red.replies if r[:1] == [b"PartnerChanged"]]
        passed = red.ask(b"ForwardPacketReply", b"ForwardPacket", b"Blue", b"BeginCommand secret EndCommand")
        thief.pump(0.3)
        print(f"second log-in: newcomer {t[1] if t else None}, older closed {closed} and told "
              f"{told[0][1].decode() if told else None!r}; partner told {changed[0] if changed else None}; "
              f"partner's frame before naming again passed: {passed[1] == b'1' if passed else None}, "
              f"frames reaching the newcomer: {len(thief.frames)}")

        # 3. Clients that never read: 60 from 3 addresses asking ~950/s.
        for i in range(60):
            register(port, cert, b"deaf%d" % i)
        before = rss_kib(server.pid)
        procs = [mp.Process(target=asker, args=(port, "127.0.0.%d" % (20 + i % 3), 30, cert, b"deaf%d" % i))
                 for i in range(60)]
        for p in procs:
            p.start()
        most = before
        for _ in range(32):
            time.sleep(1)
            most = max(most, rss_kib(server.pid))
        for p in procs:
            p.join()
        bound = open(log.name).read().count("output bound")
        print(f"never reading: 60 clients for 30 s, server {before / 1024:.0f} MB -> at most {most / 1024:.0f} MB; "
              f"closed at the output bound: {bound}")

        # 4. Junk beside four relaying pairs: raw junk and junk inside TLS.
        counter = mp.Value("i", 0)
        procs = [mp.Process(target=junk_sender, args=(port, "127.0.0.30", 30, False, cert, counter)),
                 mp.Process(target=junk_sender, args=(port, "127.0.0.31", 30, True, cert, counter))]
        for p in procs:
            p.start()
        time.sleep(0.5)
        lat = relay_pairs(port, cert, 4, 25, b"j")
        for p in procs:
            p.join()
        print(f"junk: {counter.value} junk connections opened and closed in 30 s; relays beside them: "
              f"{len(lat)} frames, p50 {quantile(lat, 0.5):.2f} ms, p99 {quantile(lat, 0.99):.2f} ms, "
              f"max {max(lat):.1f} ms")

        # 5. A registration flood from 5 addresses beside 30 log-ins.
        made, refused = mp.Value("i", 0), mp.Value("i", 0)
        register(port, cert, b"regular")
        procs = [mp.Process(target=registrar, args=(port, "127.0.0.%d" % (40 + i % 5), 60, cert, i, made, refused))
                 for i in range(100)]
        for p in procs:
            p.start()
        logins, waits = 0, []
        for i in range(30):
            time.sleep(1.8)
            t0 = time.perf_counter()
            c = Client(port, "127.0.0.50", cert)
            r = c.ask(b"CheckInReply", b"CheckIn", b"regular", b"pw", b"Login")
            waits.append((time.perf_counter() - t0) * 1000)
            logins += bool(r and r[1] == b"1")
            c.sock.close()
        for p in procs:
            p.join()
        print(f"registration flood: 100 connections from 5 addresses for 60 s made {made.value} accounts "
              f"({refused.value} refused); legitimate log-ins {logins}/30, p50 {quantile(waits, 0.5):.0f} ms, "
              f"max {max(waits):.0f} ms")

        # 6. 2,000 guesses from other addresses, then the owner.
        o = Client(port, "127.0.0.51", cert)
        register(port, cert, b"owner", b"right")
        o.ask(b"CheckInReply", b"CheckIn", b"owner", b"right", b"Login")
        o.sock.close()
        answers = {}
        t0 = time.time()
        for i in range(2000):
            try:
                g = Client(port, "127.0.0.%d" % (2 + i % 18), cert)
                r = g.ask(b"CheckInReply", b"CheckIn", b"owner", b"guess%d" % i, b"Login", timeout=5)
                key = r[2].decode().split(";")[0] if r else "none"
                answers[key] = answers.get(key, 0) + 1
                g.sock.close()
            except (OSError, ssl.SSLError):
                answers["refused connection"] = answers.get("refused connection", 0) + 1
        spent = time.time() - t0
        o = Client(port, "127.0.0.51", cert)
        r = o.ask(b"CheckInReply", b"CheckIn", b"owner", b"right", b"Login")
        print(f"lockout: 2000 guesses in {spent:.1f} s answered {answers}; the owner then: {r[2].decode() if r else None!r}")

        # 7. 60 guesses at once on 60 connections from 3 addresses.
        register(port, cert, b"target", b"secret")
        guessers = [Client(port, "127.0.0.%d" % (53 + i % 3), cert) for i in range(60)]
        for i, g in enumerate(guessers):
            g.send(b"CheckIn", b"target", b"wrong%d" % i, b"Login")
        counts = {}
        for g in guessers:
            end = time.time() + 10
            while not [r for r in g.replies if r[:1] == [b"CheckInReply"]] and time.time() < end:
                g.pump()
            r = [r for r in g.replies if r[:1] == [b"CheckInReply"]]
            key = r[0][2].decode().split(";")[0] if r else "none"
            counts[key] = counts.get(key, 0) + 1
        print(f"parallel guesses: 60 at once -> {counts}")
    finally:
        server.terminate()
        server.wait(10)
        log.close()


if __name__ == "__main__":
    main()
