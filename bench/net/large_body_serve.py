#!/usr/bin/env python3
"""large_body_serve.py PORT MIB: serves on 127.0.0.1 MIB MiB of JSON-like text lines, made once at start:
/body.gz gzip-encoded (level 6, Content-Length of the compressed bytes) and /body.raw as they are; CORS
open so that a page from a file may read them, no caching. Prints the sizes, then serves until killed."""
import gzip, http.server, random, sys
port, mib = int(sys.argv[1]), int(sys.argv[2])
rnd = random.Random(64)
parts, size, i = [], 0, 0
while size < mib << 20:
    i += 1
    s = '{"id":%d,"name":"item %d","value":%d.%04d,"tag":"%s"}\n' % (
        i, i, rnd.randrange(100000), rnd.randrange(10000), rnd.choice(("alpha", "beta", "gamma", "delta")))
    parts.append(s)
    size += len(s)
raw = "".join(parts).encode()[:mib << 20]
packed = gzip.compress(raw, 6)
print(f"raw={len(raw)} gz={len(packed)}", flush=True)

class handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def do_GET(self):
        body = packed if self.path.startswith("/body.gz") else raw if self.path.startswith("/body.raw") else None
        if body is None:
            self.send_response(404); self.send_header("Content-Length", "0"); self.end_headers(); return
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        if body is packed: self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        view = memoryview(body)
        for at in range(0, len(body), 1 << 16): self.wfile.write(view[at:at + (1 << 16)])

http.server.ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()
