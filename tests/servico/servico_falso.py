#!/usr/bin/env python3
"""A fake Velkora service on loopback, driven by JSON lines on stdin.

Usage: servico_falso.py --porta N [--conta email:senha ...]

Prints "PRONTO <port>" once listening. Each stdin line is one JSON command and
gets one JSON answer line on stdout:
  {"cmd":"roteiro","acao":KEY,"respostas":[{status, corpo, atraso, silencio, sem_fim, segurar, cabecalhos}, ...]}
      KEY is the acao of ajax/app.php or a path ("/browse/"); queued answers are
      used once each, in order, before the default behaviour. With sem_fim the body
      (no stated length) never ends: spaces follow it until the client goes away.
      One with "segurar" waits until the next "soltar" before it is sent.
  {"cmd":"soltar"}     sends the answers held so far
  {"cmd":"pedidos"}    -> {"ok":true,"pedidos":[...]} every request received so far
  {"cmd":"limpar"}     clears the request log and the queued answers
  {"cmd":"pacote","caminho":"/x.tar.gz","arquivo":"/abs/file","tipo":T}  serves a file
      (as T, application/octet-stream by default)
  {"cmd":"atualizacao","manifesto":M}  the update endpoint answers 200 with the
      manifest M from now on (null: back to 204, no update)
  {"cmd":"sessao","token":T,"email":E}  makes T a known token of account E
  {"cmd":"avisos","resposta":{...}}  the body every later "avisos" of a known session
      gets (null: back to the built-in empty notices)
The process ends when stdin closes.

Public pages besides the API:
  /janela/?url=U&recursos=F&clique=1&link=1
                              asks for a window with window.open(U, "", F), kept in
                              window.filha (window.pedidos counts them); with link, through a link to U with target
                              "_blank" instead. It asks as it loads, by script; with
                              clique, when the page (all of it one link) is clicked
  /baixar/NAME?tamanho=N&corte=M
                              a download of N bytes (2048 by default) named NAME by
                              Content-Disposition (filename*, in UTF-8, when not ASCII); with corte, the connection closes
                              after M of them
"""

import argparse
import collections
import html
import json
import secrets
import socket
import struct
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, quote, unquote, urlsplit

CABECALHO_TOKEN = "x-velkora-app-token"
SESSAO_ENCERRADA = "Sessão encerrada."


def png_minimo():
    """A valid 1x1 transparent PNG."""

    def bloco(tipo, dados):
        return (struct.pack(">I", len(dados)) + tipo + dados
                + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF))

    cabecalho = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", cabecalho)
            + bloco(b"IDAT", zlib.compress(b"\x00\x00\x00\x00\x00")) + bloco(b"IEND", b""))


PNG = png_minimo()


class Estado:
    def __init__(self, contas):
        self.trava = threading.Lock()
        self.pedidos = []
        self.roteiros = collections.defaultdict(collections.deque)
        self.pacotes = {}
        self.manifesto = None
        self.contas = contas  # email -> (senha, usuario)
        self.tokens = {}  # token -> usuario
        self.avisos = None  # the scripted body of "avisos", when set
        self.encerrar = threading.Event()
        self.soltar = threading.Event()

    def proximo_roteiro(self, chaves):
        with self.trava:
            for chave in chaves:
                fila = self.roteiros.get(chave)
                if fila:
                    return fila.popleft()
        return None

    def usuario_do_token(self, token):
        with self.trava:
            return self.tokens.get(token) if token else None


def novo_token():
    return "%d_%d_%s" % (int(time.time()), secrets.randbelow(10 ** 6) + 1, secrets.token_hex(16))


def analisar_cookies(texto):
    cookies = {}
    for parte in texto.split(";"):
        nome, igual, valor = parte.strip().partition("=")
        if nome and igual:
            cookies[nome] = valor
    return cookies


def pagina(titulo, corpo):
    t = html.escape(titulo)
    return ("<!doctype html><html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body><h1>%s</h1>%s</body></html>" % (t, t, corpo))


SCRIPT_JANELA = """<a id="alvo" target="_blank" style="position:fixed;inset:0;display:block">abrir</a>
<script>
  var q = new URLSearchParams(location.search), alvo = document.getElementById("alvo");
  alvo.href = q.get("url") || "about:blank";
  alvo.addEventListener("click", function (ev) {
    if (q.get("link")) return;  // the link itself asks for the window
    ev.preventDefault();
    window.filha = window.open(q.get("url") || "", "", q.get("recursos") || "");
    window.pedidos = (window.pedidos || 0) + 1;
  });
  if (!q.get("clique")) alvo.click();
</script>"""


class Manipulador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True  # headers and body go out in separate writes

    def version_string(self):
        return "ServicoFalso/1"

    def log_message(self, formato, *args):  # keep stdout for the control channel
        pass

    # --- request reading ---------------------------------------------------

    def _ler(self):
        partes = urlsplit(self.path)
        self.caminho = partes.path or "/"
        self.consulta = partes.query
        self.pares = parse_qsl(partes.query, keep_blank_values=True)
        tamanho = int(self.headers.get("Content-Length") or 0)
        bruto = self.rfile.read(tamanho) if tamanho > 0 else b""
        self.corpo = bruto.decode("utf-8", errors="replace")
        tipo = (self.headers.get("Content-Type") or "").split(";")[0].strip().lower()
        self.form = (parse_qsl(self.corpo, keep_blank_values=True)
                     if tipo == "application/x-www-form-urlencoded" else [])
        self.cookies = analisar_cookies(self.headers.get("Cookie") or "")
        self.token = ""
        for nome, valor in self.headers.items():
            if nome.lower() == CABECALHO_TOKEN:
                self.token = valor
        self.acao = None
        if self.caminho == "/ajax/app.php":
            self.acao = dict(self.pares).get("acao") or dict(self.form).get("acao") or ""
        registro = {
            "metodo": self.command,
            "caminho": self.caminho,
            "consulta": self.consulta,
            "consulta_pares": [list(p) for p in self.pares],
            "cabecalhos": [[n, v] for n, v in self.headers.items()],
            "form": [list(p) for p in self.form],
            "cookies": self.cookies,
            "corpo": self.corpo,
            "acao": self.acao,
            "porta_cliente": self.client_address[1],
            "quando": time.time(),
        }
        estado = self.server.estado
        with estado.trava:
            estado.pedidos.append(registro)

    # --- answering ---------------------------------------------------------

    def _responder(self, status, corpo=b"", tipo=None, cabecalhos=()):
        if isinstance(corpo, str):
            corpo = corpo.encode("utf-8")
        self.send_response(status)
        nomes = {n.lower() for n, _ in cabecalhos}
        if tipo and "content-type" not in nomes:
            self.send_header("Content-Type", tipo)
        for nome, valor in cabecalhos:
            self.send_header(nome, valor)
        sem_corpo = status in (204, 304) or 100 <= status < 200
        if not sem_corpo and "content-length" not in nomes:
            self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        if self.command != "HEAD" and not sem_corpo:
            self.wfile.write(corpo)

    def _json(self, status, valor):
        self._responder(status, json.dumps(valor, ensure_ascii=False), "application/json; charset=utf-8")

    def _roteirizada(self, r):
        if r.get("silencio"):
            # Holds the connection open without a byte until the process ends.
            self.server.estado.encerrar.wait()
            self.close_connection = True
            return
        if r.get("segurar"):
            self.server.estado.soltar.wait()
        atraso = float(r.get("atraso") or 0)
        if atraso > 0:
            time.sleep(atraso)
        if r.get("sem_fim"):
            self._sem_fim(r)
            return
        corpo = r.get("corpo")
        cabecalhos = list((r.get("cabecalhos") or {}).items())
        if corpo is None:
            dados, tipo = b"", None
        elif isinstance(corpo, str):
            dados, tipo = corpo, "text/plain; charset=utf-8"
        else:
            dados, tipo = json.dumps(corpo, ensure_ascii=False), "application/json; charset=utf-8"
        self._responder(int(r.get("status", 200)), dados, tipo, cabecalhos)

    def _sem_fim(self, r):
        """A body that only ends when the client stops reading; blanks keep a JSON start valid."""
        corpo = r.get("corpo")
        inicio = (corpo if isinstance(corpo, str) else json.dumps(corpo, ensure_ascii=False)).encode("utf-8")
        self.send_response(int(r.get("status", 200)))
        self.send_header("Content-Type", "application/json; charset=utf-8")
        for nome, valor in (r.get("cabecalhos") or {}).items():
            self.send_header(nome, valor)
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        bloco = b" " * 65536
        try:
            self.wfile.write(inicio)
            while not self.server.estado.encerrar.is_set():
                self.wfile.write(bloco)
        except OSError:
            pass

    def _tratar(self):
        self._ler()
        estado = self.server.estado
        chaves = [self.acao, self.caminho] if self.acao is not None else [self.caminho]
        roteiro = estado.proximo_roteiro(chaves)
        if roteiro is not None:
            self._roteirizada(roteiro)
            return
        with estado.trava:
            pacote, tipo = estado.pacotes.get(self.caminho, (None, None))
        if pacote is not None:
            try:
                with open(pacote, "rb") as f:
                    dados = f.read()
            except OSError:
                self._responder(404, "", "text/plain")
                return
            self._responder(200, dados, tipo)
            return
        if self.acao is not None:
            self._api()
        elif self.caminho == "/sitev2/img/favicon-32.png":
            self._responder(200, PNG, "image/png")
        elif self.caminho == "/favicon.ico":
            self._responder(404, "", "text/plain")
        elif self.caminho == "/janela/":
            self._responder(200, pagina("Abre janela", SCRIPT_JANELA), "text/html; charset=utf-8")
        elif self.caminho.startswith("/baixar/"):
            self._baixar()
        elif self.caminho == "/" or self.caminho.startswith(("/login", "/cadastro")):
            self._responder(200, pagina("Velkora " + self.caminho, "<p>Página pública.</p>"),
                            "text/html; charset=utf-8")
        else:
            self._pagina_do_servico()

    def _baixar(self):
        nome = unquote(self.caminho[len("/baixar/"):])
        pares = dict(self.pares)
        tamanho = int(pares.get("tamanho") or 2048)
        dados = (b"velkora-" * (tamanho // 8 + 1))[:tamanho]
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if nome.isascii():
            self.send_header("Content-Disposition", 'attachment; filename="%s"' % nome.replace('"', ""))
        else:
            self.send_header("Content-Disposition", "attachment; filename*=UTF-8''" + quote(nome, safe=""))
        self.send_header("Content-Length", str(tamanho))
        self.end_headers()
        corte = pares.get("corte")
        if corte is None:
            self.wfile.write(dados)
            return
        # Part of the body, then the connection goes away.
        self.wfile.write(dados[:int(corte)])
        self.wfile.flush()
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def _api(self):
        estado = self.server.estado
        acao = self.acao
        if acao == "entrar":
            form = dict(self.form)
            email, senha = form.get("email", ""), form.get("senha", "")
            conta = estado.contas.get(email)
            if conta is None or conta[0] != senha:
                self._json(200, {"ok": False, "erro": "E-mail ou senha incorretos."})
                return
            token = novo_token()
            with estado.trava:
                estado.tokens[token] = conta[1]
            self._json(200, {"ok": True, "token": token, "usuario": conta[1]})
        elif acao == "sair":
            with estado.trava:
                estado.tokens.pop(self.token, None)
            self._json(200, {"ok": True})
        elif acao == "eu":
            usuario = estado.usuario_do_token(self.token)
            if usuario is None:
                self._json(401, {"ok": False, "erro": SESSAO_ENCERRADA})
            else:
                self._json(200, {"ok": True, "usuario": usuario})
        elif acao == "avisos":
            if estado.usuario_do_token(self.token) is None:
                self._json(401, {"ok": False, "erro": SESSAO_ENCERRADA})
                return
            with estado.trava:
                fixa = estado.avisos
            if fixa is not None:
                self._json(200, fixa)
                return
            cursor = dict(self.pares).get("chat") or "0"
            self._json(200, {
                "ok": True,
                "agora": time.strftime("%Y-%m-%d %H:%M:%S"),
                "ntf": {"total": 0, "novos": []},
                "chat": {"naoLidas": 0, "cursor": int(cursor) if cursor.isdigit() else 0, "novas": []},
                "chamadas": [],
                "pref": {"previa": 1, "telaNtf": 1, "somNtf": 1, "telaChat": 1, "somChat": 1},
            })
        elif acao == "atualizacao":
            with estado.trava:
                manifesto = estado.manifesto
            if manifesto is None:
                self._responder(204)
            else:
                self._json(200, manifesto)
        else:
            self._json(200, {"ok": False, "erro": "Ação desconhecida."})

    def _pagina_do_servico(self):
        usuario = self.server.estado.usuario_do_token(self.cookies.get("remember_token", ""))
        if usuario is None:
            self._responder(302, "", "text/html; charset=utf-8", [("Location", "/login")])
            return
        corpo = "<p id=\"logado\">Logado como %s</p>" % html.escape(usuario.get("nome", ""))
        self._responder(200, pagina(self.caminho, corpo), "text/html; charset=utf-8")

    def do_GET(self):
        self._tratar()

    def do_HEAD(self):
        self._tratar()

    def do_POST(self):
        self._tratar()


class Servidor(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def comando(estado, pedido):
    cmd = pedido.get("cmd")
    if cmd == "roteiro":
        chave = pedido.get("acao")
        respostas = pedido.get("respostas")
        if not isinstance(chave, str) or not isinstance(respostas, list):
            return {"ok": False, "erro": "roteiro precisa de acao e respostas"}
        with estado.trava:
            estado.roteiros[chave].extend(respostas)
        return {"ok": True}
    if cmd == "soltar":
        # Answers held from now on wait for the next one.
        estado.soltar.set()
        estado.soltar = threading.Event()
        return {"ok": True}
    if cmd == "pedidos":
        with estado.trava:
            return {"ok": True, "pedidos": list(estado.pedidos)}
    if cmd == "limpar":
        with estado.trava:
            estado.pedidos.clear()
            estado.roteiros.clear()
        return {"ok": True}
    if cmd == "pacote":
        caminho, arquivo = pedido.get("caminho"), pedido.get("arquivo")
        tipo = pedido.get("tipo", "application/octet-stream")
        if not isinstance(caminho, str) or not isinstance(arquivo, str) or not isinstance(tipo, str):
            return {"ok": False, "erro": "pacote precisa de caminho e arquivo"}
        with estado.trava:
            estado.pacotes[caminho] = (arquivo, tipo)
        return {"ok": True}
    if cmd == "atualizacao":
        manifesto = pedido.get("manifesto")
        if manifesto is not None and not isinstance(manifesto, dict):
            return {"ok": False, "erro": "manifesto precisa ser um objeto ou null"}
        with estado.trava:
            estado.manifesto = manifesto
        return {"ok": True}
    if cmd == "sessao":
        token, email = pedido.get("token"), pedido.get("email")
        conta = estado.contas.get(email)
        if not isinstance(token, str) or conta is None:
            return {"ok": False, "erro": "sessao precisa de token e de uma conta conhecida"}
        with estado.trava:
            estado.tokens[token] = conta[1]
        return {"ok": True}
    if cmd == "avisos":
        resposta = pedido.get("resposta")
        if resposta is not None and not isinstance(resposta, dict):
            return {"ok": False, "erro": "avisos precisa de um objeto resposta ou null"}
        with estado.trava:
            estado.avisos = resposta
        return {"ok": True}
    return {"ok": False, "erro": "comando desconhecido"}


def contas_de(textos):
    contas = {}
    for i, texto in enumerate(textos):
        email, _, senha = texto.partition(":")
        nome = "Ana Demo" if i == 0 else email.split("@")[0]
        contas[email] = (senha, {"id": 42 + i, "nome": nome, "email": email, "foto": ""})
    return contas


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("--porta", type=int, required=True)
    argumentos.add_argument("--conta", action="append", default=[])
    opcoes = argumentos.parse_args()
    sys.stdin.reconfigure(encoding="utf-8", errors="replace")
    sys.stdout.reconfigure(encoding="utf-8")

    estado = Estado(contas_de(opcoes.conta or ["demo@velkora.com.br:velkora123"]))
    try:
        servidor = Servidor(("127.0.0.1", opcoes.porta), Manipulador)
    except OSError as e:
        print("servico_falso: porta %d: %s" % (opcoes.porta, e), file=sys.stderr, flush=True)
        return 1
    servidor.estado = estado
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    print("PRONTO %d" % servidor.server_address[1], flush=True)

    for linha in sys.stdin:
        linha = linha.strip()
        if not linha:
            continue
        try:
            pedido = json.loads(linha)
            resposta = comando(estado, pedido) if isinstance(pedido, dict) else {"ok": False, "erro": "objeto"}
        except ValueError as e:
            resposta = {"ok": False, "erro": "JSON: %s" % e}
        sys.stdout.write(json.dumps(resposta, ensure_ascii=False) + "\n")
        sys.stdout.flush()

    estado.encerrar.set()
    servidor.shutdown()
    servidor.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
