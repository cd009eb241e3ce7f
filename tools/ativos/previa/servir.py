#!/usr/bin/env python3
"""Serves a copy of ui/ with the bridge stand-in on loopback, under the page's security policy.

Usage: servir.py PORT  (then open http://127.0.0.1:PORT/index.html?app=pro&cenario=form)
Cenarios: form, loading, offline, update, dialog, erro, erro-senha, busy, sem-estado, espera.
"""
import base64
import hashlib
import http.server
import os
import subprocess
import sys
import tempfile

AQUI = os.path.dirname(os.path.abspath(__file__))
RAIZ = os.path.dirname(os.path.dirname(AQUI))
RAIZ = os.path.dirname(RAIZ)


def preparar():
    """Fonts go to a scratch folder; everything else is read from ui/ on every request."""
    fontes = tempfile.mkdtemp(prefix="velkora-fontes-")
    subprocess.run([os.path.join(RAIZ, "tools", "ativos", "fontes.sh"), fontes], check=True)
    return fontes


def hash_de(caminho):
    with open(caminho, "rb") as f:
        return "'sha256-" + base64.b64encode(hashlib.sha256(f.read()).digest()).decode() + "'"


def main():
    porta = int(sys.argv[1]) if len(sys.argv) > 1 else 8765
    fontes = preparar()
    ui = os.path.join(RAIZ, "ui")
    hashes = " ".join(hash_de(os.path.join(ui, n)) for n in ("cena.js", "entrada.js"))
    politica = ("base-uri 'none'; connect-src 'none'; default-src 'self'; font-src 'self'; form-action 'none'; "
                "frame-src 'none'; img-src 'self' data:; media-src 'none'; object-src 'none'; "
                f"script-src 'self' {hashes}; style-src 'self' 'unsafe-inline'")

    class Tratador(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **k):
            super().__init__(*a, directory=ui, **k)

        def do_GET(self):
            caminho = self.path.split("?")[0]
            if caminho in ("/", "/index.html"):
                with open(os.path.join(ui, "index.html"), encoding="utf-8") as f:
                    html = f.read().replace('<script src="cena.js"></script>',
                                            '<script src="stub.js"></script>\n<script src="cena.js"></script>', 1)
                return self.responder(html.encode(), "text/html; charset=utf-8")
            if caminho == "/stub.js":
                with open(os.path.join(AQUI, "stub.js"), "rb") as f:
                    return self.responder(f.read(), "text/javascript")
            if caminho.startswith("/fontes/") and "/" not in caminho[8:]:
                try:
                    with open(os.path.join(fontes, caminho[8:]), "rb") as f:
                        return self.responder(f.read(), "font/woff2")
                except OSError:
                    pass
            return super().do_GET()

        def responder(self, corpo, tipo):
            self.send_response(200)
            self.send_header("Content-Type", tipo)
            self.send_header("Content-Length", str(len(corpo)))
            self.end_headers()
            self.wfile.write(corpo)

        def end_headers(self):
            if self.path.split("?")[0] in ("/", "/index.html"):
                self.send_header("Content-Security-Policy", politica)
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def log_message(self, *a):
            pass

    http.server.ThreadingHTTPServer(("127.0.0.1", porta), Tratador).serve_forever()


if __name__ == "__main__":
    main()
