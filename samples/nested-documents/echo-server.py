#!/usr/bin/env python3
"""Answers the sample's form on 127.0.0.1:8149 with a page listing what it got."""
import html
import http.server
import urllib.parse


class Echo(http.server.BaseHTTPRequestHandler):
    def answer(self, fields):
        rows = "".join(f"<tr><td>{html.escape(k)}</td><td>{html.escape(v)}</td></tr>" for k, v in fields)
        page = (f"<html><body style='margin:12px'><h2>Received by {self.command}</h2>"
                f"<table border=1 cellpadding=4>{rows}</table>"
                "<p>Alt+Left goes back to the form.</p></body></html>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def do_GET(self):
        self.answer(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8", "replace")
        self.answer(urllib.parse.parse_qsl(body))


http.server.HTTPServer(("127.0.0.1", 8149), Echo).serve_forever()
