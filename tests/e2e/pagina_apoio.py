"""Driving the entry page inside the real program: loads with a test clock and chosen bridge
answers (inicial_pagina.js), window size, snapshots."""
import json
import os
import subprocess
import urllib.parse

from gi.repository import GLib

from ambiente import esperar_ate

ENTRADA = "velkora://localhost/index.html"
BASE = "http://127.0.0.1:18931/"
SONDA = "/sitev2/img/favicon-32.png"
TOKEN = "1700000000_123456_" + "0123456789abcdef" * 2
CONTA = "demo@velkora.com.br"
SENHA = "velkora123"

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "inicial_pagina.js"), encoding="utf-8") as _f:
    SCRIPT_INICIAL = _f.read()


def estado(**extra):
    """An answer of `estado` as the native side gives it, for the loads that script it."""
    e = {
        "app": {"id": "tandrel", "nome": "Velkora Tandrel", "frase": "x", "cor": "#2ee59d"},
        "versao": "1.0.3", "so": "Mac", "logado": False, "usuario": None, "email": "",
        "prefs": {"segundo_plano": True, "notificacoes": True, "som": True},
        "site": BASE, "atualizacao": None,
    }
    e.update(extra)
    return e


class Pagina:
    """The main window's page of one running program."""

    def __init__(self, programa):
        self.p = programa
        self._script = False

    def js(self, corpo):
        return self.p.avaliar(corpo)

    def esperar(self, expressao, limite=15.0):
        # Short calls: one sent while a page is being replaced may never be answered.
        def tentar():
            try:
                return json.loads(self.p._chamar("Avaliar", GLib.Variant("(ss)", ("main", "return " + expressao)),
                                                 1500)[0])
            except GLib.Error:
                return None
        return esperar_ate(tentar, limite, o_que=expressao)

    def carregar(self, consulta="", relogio=False, respostas=None, plataforma=None, config=True):
        """Loads the entry page again. With `config`, the start script gets the clock, the
        scripted answers and the platform text for this load only."""
        if not self._script:
            self.p.script_inicial(SCRIPT_INICIAL)
            self._script = True
        url = ENTRADA + (("?" + consulta) if consulta else "")
        if config:
            cfg = {"relogio": relogio, "respostas": respostas or {}}
            if plataforma is not None:
                cfg["plataforma"] = plataforma
            url += "#vkteste=" + urllib.parse.quote(json.dumps(cfg), safe="")
        self.js("window.__vkVelha = true; const u = %s;"
                "if (u.split('#')[0] === location.href.split('#')[0]) { location.hash = u.split('#')[1] || '';"
                " location.reload(); } else location.href = u; return true;" % json.dumps(url))
        self.esperar("!window.__vkVelha && document.readyState === 'complete' && location.protocol === 'velkora:'"
                     + (" && !!window.__vkTeste" if config else ""))

    def vista(self):
        return self.js("return document.body.className")

    def esperar_vista(self, vista, limite=15.0):
        return self.esperar("document.body.className === %s" % json.dumps("e-" + vista), limite)

    def texto(self, ident):
        return self.js("return document.getElementById(%s).textContent" % json.dumps(ident))

    def visivel(self, ident):
        return self.js("return document.getElementById(%s).closest('[hidden]') === null" % json.dumps(ident))

    def avancar(self, ms):
        self.js("await window.__vkTeste.avancar(%d); return true" % ms)

    def chamadas(self, cmd=None):
        todas = self.js("return window.__vkTeste.chamadas")
        return [c for c in todas if cmd is None or c["cmd"] == cmd]

    def responder(self, cmd, ok, valor=None):
        assert self.js("return window.__vkTeste.responder(%s, %s, %s)"
                       % (json.dumps(cmd), json.dumps(ok), json.dumps(valor))), "nada pendente: " + cmd

    def preencher(self, ident, valor):
        self.js("const e = document.getElementById(%s); e.value = %s;"
                "e.dispatchEvent(new Event('input', {bubbles: true})); return true"
                % (json.dumps(ident), json.dumps(valor)))

    def tamanho(self, largura, altura):
        """Gives the page this size (the X window also holds the title bar and shadows drawn by
        the client, so their share is measured first) and waits for the page to follow."""
        env = self.p.ambiente()
        xid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(self.p.proc.pid)],
                             env=env, capture_output=True, text=True, timeout=10).stdout.split()[0]
        geo = dict(linha.split("=", 1) for linha in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", xid], env=env, capture_output=True, text=True,
            timeout=10).stdout.split())
        dentro = self.js("return [innerWidth, innerHeight]")
        subprocess.run(["xdotool", "windowsize", xid, str(largura + int(geo["WIDTH"]) - dentro[0]),
                        str(altura + int(geo["HEIGHT"]) - dentro[1])], env=env, check=True, timeout=10)
        self.esperar("innerWidth === %d && innerHeight === %d" % (largura, altura))

    def foto(self, nome):
        """A PNG of the page under the artefacts folder, after the fonts and images are in."""
        self.esperar("document.fonts.status === 'loaded' && [...document.images].every((i) => i.complete)")
        pasta = pasta_artefatos(self.p.binario)
        os.makedirs(pasta, exist_ok=True)
        caminho = os.path.join(pasta, nome)
        if os.path.exists(caminho):
            os.remove(caminho)
        self.p.foto(caminho)
        esperar_ate(lambda: os.path.exists(caminho), o_que=caminho)
        return caminho


def pasta_artefatos(binario):
    return os.environ.get("VELKORA_ARTEFATOS") or os.path.join(os.path.dirname(os.path.abspath(binario)), "artefatos")


def pedidos_de(servico, metodo=None, caminho=None, acao=None):
    return [p for p in servico.pedidos()
            if (metodo is None or p["metodo"] == metodo) and (caminho is None or p["caminho"] == caminho)
            and (acao is None or p["acao"] == acao)]


def sondas(servico):
    return len(pedidos_de(servico, "HEAD", SONDA))
