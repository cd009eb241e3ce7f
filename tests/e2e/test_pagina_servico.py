"""The main window's page script on the service's pages, the entry page and other
sites: VelkoraDesk, the link policy, the title-bar colour and what frames and other
origins can reach."""
import html
import json
import math

import pytest
from gi.repository import GLib

from ambiente import Programa, esperar_ate

BASE = "http://127.0.0.1:18931/"
OUTRO_SITE = "http://localhost:18931/"
EMAIL = "demo@velkora.com.br"
TOKEN = "1700000000_4242_" + "0123456789abcdef" * 2
DESK = '{"app":"tandrel","nome":"Velkora Tandrel","so":"mac","versao":"1.0.3"}'


@pytest.fixture(scope="module")
def logado(tela, binario, servico_mod):
    """One signed-in client for the whole module; the entry page opens the service by itself."""
    assert servico_mod.comando(cmd="sessao", token=TOKEN, email=EMAIL)["ok"]
    p = Programa(tela, binario)
    p.escrever_sessao(TOKEN)
    p.iniciar()
    p.esperar_js("location.href === '%standro/' && document.readyState === 'complete'" % BASE, 20)
    yield p
    p.terminar()


def ir(p, url):
    try:
        p.avaliar("location.href = %s; return 1" % json.dumps(url), limite_ms=2000)
    except GLib.Error:
        pass  # the page went away while answering
    p.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(url))


def abrir_pagina(p, s, caminho, corpo, cabeca="", base=BASE):
    """Serves one page once at caminho (on any host of the fake service) and shows it."""
    documento = ("<!doctype html><html><head><meta charset='utf-8'><title>Teste</title>%s</head>"
                 "<body>%s</body></html>" % (cabeca, corpo))
    assert s.comando(cmd="roteiro", acao=caminho, respostas=[
        {"status": 200, "corpo": documento, "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]
    ir(p, base + caminho.lstrip("/"))


def esperar_cor(p, cor):
    return esperar_ate(lambda: p.janela()["cor"] == cor and p.janela(), o_que="a cor %r" % (cor,))


def pedidos_eu(s):
    return [r for r in s.pedidos() if r["acao"] == "eu"]


# --- the local entry page ---------------------------------------------------

def test_pagina_de_entrada_tem_amostrador_sem_velkoradesk(programa):
    programa.iniciar()
    programa.esperar_js("document.readyState === 'complete' && window.__vkTopo === 1")
    assert programa.avaliar("return typeof VelkoraDesk") == "undefined"
    # A bar over the top of the page: the periodic measurement reports it.
    programa.avaliar("""
        var d = document.createElement('div');
        d.style.position = 'fixed'; d.style.top = '0'; d.style.left = '0'; d.style.right = '0';
        d.style.height = '30px'; d.style.zIndex = '2147483647'; d.style.background = 'rgb(3, 4, 5)';
        document.body.appendChild(d);
        return 1""")
    assert esperar_cor(programa, [3, 4, 5])["barra_escura"] is True


# --- VelkoraDesk and the bridge on service pages ------------------------------

def test_velkoradesk_congelado_no_servico(logado):
    r = logado.avaliar("""
        var antes = JSON.stringify(VelkoraDesk);
        try { VelkoraDesk.app = 'x'; } catch (e) {}
        try { VelkoraDesk.extra = 1; } catch (e) {}
        try { delete VelkoraDesk.versao; } catch (e) {}
        try { VelkoraDesk = { app: 'y' }; } catch (e) {}
        try { window.VelkoraDesk = { app: 'z' }; } catch (e) {}
        return { antes: antes, depois: JSON.stringify(VelkoraDesk), congelado: Object.isFrozen(VelkoraDesk) };""")
    assert r == {"antes": DESK, "depois": DESK, "congelado": True}


def test_servico_pode_estado_mas_nao_entrar(logado, servico_mod):
    r = logado.avaliar("""
        var api = window.__VELKORA__;
        var e = await api.invoke('estado');
        async function tentar(cmd, args) {
          try { await api.invoke(cmd, args); return 'aceito'; } catch (x) { return String(x); }
        }
        return { app: e.app.id, logado: e.logado,
                 entrar: await tentar('entrar', { email: 'demo@velkora.com.br', senha: 'velkora123' }),
                 abrir: await tentar('abrir') };""")
    assert r["app"] == "tandrel" and r["logado"] is True
    assert r["entrar"] != "aceito" and r["abrir"] != "aceito"
    assert not [p for p in servico_mod.pedidos() if p["acao"] == "entrar"]


def test_moldura_nao_alcanca_a_ponte(logado, servico_mod):
    """Frames try the bridge as they load and again right after the person's click, while the
    click could still open something: only the page's own call, after theirs, reaches the desktop."""
    def filho(nome):
        return """<script>
          var relato = { relato: '%s', api: typeof window.__VELKORA__, desk: typeof window.VelkoraDesk,
                         topo: typeof window.__vkTopo };
          function forjar() {
            var chamadas = [{ id: 9001, cmd: 'cor_topo', args: { r: 1, g: 2, b: 3 } },
                            { id: 9002, cmd: 'abrir_externo', args: { url: '%sforjado-%s' } }];
            chamadas.forEach(function (c) {
              try {
                window.top.dispatchEvent(new CustomEvent('velkora:invocar', { detail: JSON.stringify(c) }));
                relato.despachou = true;
              } catch (e) {}
              c.__velkora = 'invocar';
              window.top.postMessage(c, '*');
            });
          }
          forjar();
          window.top.postMessage(relato, '*');
          window.addEventListener('message', function (ev) {
            if (ev.data !== 'forjar') return;
            forjar();
            window.top.postMessage({ forjou: '%s' }, '*');
          });
        </script>""" % (nome, BASE, nome, nome)

    assert servico_mod.comando(cmd="roteiro", acao="/moldura-filha", respostas=[
        {"status": 200, "corpo": "<!doctype html><html><body>" + filho("outra") + "</body></html>",
         "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]
    abrir_pagina(logado, servico_mod, "/browse/moldura-pai",
                 "<iframe src='%smoldura-filha'></iframe>"
                 "<iframe sandbox='allow-scripts' srcdoc='%s'></iframe>" % (OUTRO_SITE, html.escape(filho("isolada"))),
                 cabeca="<style>html,body{height:100%%;margin:0}</style><script>"
                        "window.__relatos = {}; window.__forjaram = 0;"
                        "window.addEventListener('message', function (ev) {"
                        " if (ev.data && ev.data.relato) window.__relatos[ev.data.relato] = ev.data;"
                        " if (ev.data && ev.data.forjou && ++window.__forjaram === 2)"
                        "  window.__VELKORA__.invoke('abrir_externo', { url: '%sdepois' }); });"
                        "window.addEventListener('click', function () {"
                        " for (var i = 0; i < frames.length; i++) frames[i].postMessage('forjar', '*'); });"
                        "</script>" % BASE)
    relatos = logado.esperar_js("Object.keys(window.__relatos).length === 2 && window.__relatos")
    for nome in ("outra", "isolada"):
        assert relatos[nome] == {"relato": nome, "api": "undefined", "desk": "undefined", "topo": "undefined"}

    # After the click the frames try again, then the page itself calls: its call arrives.
    antes = len(logado.abertos())
    logado.clicar()
    logado.esperar_js("window.__forjaram === 2")
    esperar_ate(lambda: BASE + "depois" in logado.abertos(), o_que="o endereço da própria página")
    assert logado.abertos()[antes:] == [BASE + "depois"]
    assert logado.janela()["cor"] != [1, 2, 3]


def test_pagina_de_outro_site_nao_chama_nada(logado, servico_mod):
    abrir_pagina(logado, servico_mod, "/outro-site",
                 "<a id='fora' href='https://example.org/'>fora</a>",
                 cabeca="<style>html,body{margin:0;background:rgb(20,20,20)}</style>"
                        "<script>window.__cancelado = null; window.addEventListener('click', function (ev) {"
                        " window.__cancelado = ev.defaultPrevented; ev.preventDefault(); });</script>",
                 base=OUTRO_SITE)
    r = logado.avaliar("""
        var estado;
        try { await window.__VELKORA__.invoke('estado'); estado = 'aceito'; } catch (x) { estado = String(x); }
        document.getElementById('fora').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
        return { estado: estado, desk: typeof VelkoraDesk, topo: typeof window.__vkTopo, cancelado: window.__cancelado };""")
    assert r["estado"] != "aceito"
    assert r == {"estado": r["estado"], "desk": "undefined", "topo": "undefined", "cancelado": False}


# --- the link policy ----------------------------------------------------------

LINKS = """
<a id="precos" href="/precos">preços</a>
<a id="browse" href="/browse/outra">app</a>
<a id="browser" href="/browser">prefixo</a>
<a id="raiz" href="/">início</a>
<a id="fora" href="https://example.org/x?y=1">outro site</a>
<a id="porta" href="http://127.0.0.1:9/browse/">outra porta</a>
<a id="host" href="http://localhost:18931/browse/">outro host</a>
<a id="mail" href="mailto:ana@example.org">e-mail</a>
<a id="tel" href="tel:+5511999999999">telefone</a>
<a id="baixar" href="/precos" download>baixar</a>
<a id="aninhado" href="/blog/post"><span id="dentro">blog</span></a>
<a id="cancelado" href="/precos">cancelado</a>
<a id="invalido" href="http://[x/">inválido</a>
<a id="sentinela" href="https://example.org/fim">fim</a>
"""

# The page records whether the click was already cancelled when it reached the
# page's own window listener (ours runs first), then keeps the page where it is.
REGISTRO = """<script>
  window.__cliques = []; window.__deixar = false;
  window.addEventListener('DOMContentLoaded', function () {
    document.getElementById('cancelado').addEventListener('click', function (ev) { ev.preventDefault(); });
  });
  window.addEventListener('click', function (ev) {
    window.__cliques.push(ev.defaultPrevented);
    if (!window.__deixar) ev.preventDefault();
  });
</script>"""

CASOS_LINKS = [
    # id, event options, cancelled by the script
    ("precos", {}, True),
    ("browse", {}, False),
    ("browser", {}, False),
    ("raiz", {}, False),
    ("fora", {}, True),
    ("porta", {}, True),
    ("host", {}, True),
    ("mail", {}, True),
    ("tel", {}, False),
    ("baixar", {}, False),
    ("dentro", {}, True),
    ("invalido", {}, False),
    ("precos", {"ctrlKey": True}, False),
    ("precos", {"shiftKey": True}, False),
    ("precos", {"altKey": True}, False),
    ("precos", {"metaKey": True}, False),
    ("precos", {"button": 1}, False),
    ("cancelado", {}, True),  # cancelled by the page before us: nothing opens
    ("sentinela", {}, True),
]


# What the page script hands to the bridge, as the page's own window sees it.
ESPIAO_EXTERNOS = """<script>
  window.__externos = [];
  window.addEventListener('velkora:invocar', function (ev) {
    var m = JSON.parse(ev.detail);
    if (m.cmd === 'abrir_externo') window.__externos.push(m.args.url);
  });
</script>"""


def test_politica_de_links(logado, servico_mod):
    antes = logado.abertos()
    abrir_pagina(logado, servico_mod, "/browse/links", LINKS, cabeca=REGISTRO + ESPIAO_EXTERNOS)
    cancelados = logado.avaliar("""
        var casos = %s;
        casos.forEach(function (c) {
          var ev = new MouseEvent('click', Object.assign({ bubbles: true, cancelable: true, composed: true }, c[1]));
          document.getElementById(c[0]).dispatchEvent(ev);
        });
        return window.__cliques;""" % json.dumps([[i, o] for i, o, _ in CASOS_LINKS]))
    assert list(zip([(i, o) for i, o, _ in CASOS_LINKS], cancelados)) == \
        [((i, o), c) for i, o, c in CASOS_LINKS]
    assert logado.avaliar("return window.__externos") == [
        BASE + "precos", "https://example.org/x?y=1", "http://127.0.0.1:9/browse/", "http://localhost:18931/browse/",
        "mailto:ana@example.org", BASE + "blog/post", "https://example.org/fim"]

    # Those clicks were a script's: only the person's own click reaches the browser, after them.
    logado.clicar(seletor="#sentinela")
    esperar_ate(lambda: len(logado.abertos()) > len(antes), o_que="o endereço do clique")
    assert logado.abertos()[len(antes):] == ["https://example.org/fim"]
    assert logado.janela()["url"] == BASE + "browse/links"

    # A link inside the app area is followed in the window.
    logado.avaliar("window.__deixar = true; document.getElementById('browse').click(); return 1")
    esperar_ate(lambda: logado.janela()["url"] == BASE + "browse/outra", o_que="a navegação no app")


def test_raiz_e_login_vao_para_a_verificacao(logado, servico_mod):
    servico_mod.comando(cmd="limpar")
    abrir_pagina(logado, servico_mod, "/browse/raiz", "<a id='raiz' href='/'>início</a>")
    logado.avaliar("document.getElementById('raiz').click(); return 1")
    esperar_ate(lambda: len(pedidos_eu(servico_mod)) == 1, o_que="a verificação da sessão")
    logado.esperar_js("location.pathname === '/tandro/' && document.readyState === 'complete'")

    ir_login = "location.href = %s; return 1" % json.dumps(BASE + "login")
    logado.avaliar(ir_login)
    esperar_ate(lambda: len(pedidos_eu(servico_mod)) == 2, o_que="a segunda verificação")
    # The second check opens the start page again; let that load end before the next test moves the window.
    esperar_ate(lambda: len([r for r in servico_mod.pedidos() if r["caminho"] == "/tandro/"]) == 2,
                o_que="a página inicial de novo")
    logado.esperar_js("location.pathname === '/tandro/' && document.readyState === 'complete'")
    assert logado.janela()["url"] == BASE + "tandro/"
    assert not [r for r in servico_mod.pedidos() if r["caminho"] in ("/", "/login")]


def test_titulo_segue_a_pagina(logado, servico_mod):
    abrir_pagina(logado, servico_mod, "/browse/titulo", "")
    logado.avaliar("document.title = '  Título da página  '; return 1")
    esperar_ate(lambda: logado.janela()["titulo"] == "Título da página", o_que="o título da página")
    # The title change reaches the shell before the answer of the call that made it.
    assert logado.avaliar("document.title = '   '; return document.title") == ""
    assert logado.janela()["titulo"] == "Título da página"
    logado.avaliar("document.title = 'Outro'; return 1")
    esperar_ate(lambda: logado.janela()["titulo"] == "Outro", o_que="o novo título")


# --- the title-bar colour -------------------------------------------------------

def oklch_para_srgb(l, c, h):
    a, b = c * math.cos(math.radians(h)), c * math.sin(math.radians(h))
    l_, m_, s_ = (l + 0.3963377774 * a + 0.2158037573 * b) ** 3, (l - 0.1055613458 * a - 0.0638541728 * b) ** 3, \
        (l - 0.0894841775 * a - 1.2914855480 * b) ** 3
    lineares = (4.0767416621 * l_ - 3.3077115913 * m_ + 0.2309699292 * s_,
                -1.2684380046 * l_ + 2.6097574011 * m_ - 0.3413193965 * s_,
                -0.0041960863 * l_ - 0.7034186147 * m_ + 1.7076147010 * s_)
    return [round(255 * (12.92 * x if x <= 0.0031308 else 1.055 * x ** (1 / 2.4) - 0.055)) for x in lineares]


def fundo(cor):
    return "<style>html,body{margin:0;background:%s}</style>" % cor


def test_cor_do_topo_escura_clara_e_oklch(logado, servico_mod):
    abrir_pagina(logado, servico_mod, "/browse/escura", "<p>x</p>", cabeca=fundo("rgb(17, 24, 39)"))
    assert esperar_cor(logado, [17, 24, 39])["barra_escura"] is True

    abrir_pagina(logado, servico_mod, "/browse/clara", "<p>x</p>", cabeca=fundo("rgb(250, 250, 245)"))
    assert esperar_cor(logado, [250, 250, 245])["barra_escura"] is False

    abrir_pagina(logado, servico_mod, "/browse/oklch", "<p>x</p>", cabeca=fundo("oklch(0.45 0.12 250)"))
    assert logado.avaliar("return getComputedStyle(document.body).backgroundColor").startswith("oklch")
    esperado = oklch_para_srgb(0.45, 0.12, 250)
    cor = esperar_ate(lambda: (lambda c: c if c != [250, 250, 245] else None)(logado.janela()["cor"]),
                      o_que="a cor convertida")
    assert all(abs(x - y) <= 2 for x, y in zip(cor, esperado)), (cor, esperado)


def test_sobreposicao_fixa_e_mistura(logado, servico_mod):
    # A dialog's backdrop covers the viewport; a translucent header lies over the dark body.
    abrir_pagina(logado, servico_mod, "/browse/camadas",
                 "<header style='height:60px;background:rgba(255,255,255,0.5)'></header>"
                 "<div id='fundo' style='position:fixed;inset:0;z-index:10;background:rgba(0,0,0,0.6)'></div>",
                 cabeca=fundo("rgb(17, 24, 39)"))
    assert logado.avaliar("return document.elementsFromPoint(innerWidth / 2, 1)[0].id") == "fundo"
    esperar_cor(logado, [136, 140, 147])
    # Smaller than the viewport it is no backdrop: it darkens the colour.
    logado.avaliar("document.getElementById('fundo').style.height = '40%'; return 1")
    esperar_cor(logado, [54, 56, 59])


# Background values as computed style could give them, read through a page that
# answers getComputedStyle for the top element itself. Over an opaque white body.
CASOS_LEITURA = [
    ({"bg": "rgb(10 20 30)"}, [10, 20, 30]),
    ({"bg": "rgba(0, 0, 0, 0.01)"}, [255, 255, 255]),
    ({"bg": "rgb(0 0 0 / 50%)"}, [128, 128, 128]),
    ({"bg": "transparent"}, [255, 255, 255]),
    ({"bg": "rgba(0, 0, 0, .25)"}, [191, 191, 191]),
    ({"bg": "rgb(10, 20, 30)", "vis": "hidden"}, [255, 255, 255]),
    ({"bg": "rgb(100% 0% 0%)"}, [255, 0, 0]),
    ({"bg": "rgb(10 20 30)", "op": "0.04"}, [255, 255, 255]),
    ({"bg": "rgb(0, 0, 0, 50%)"}, [128, 128, 128]),
    ({"bg": "rgb(0 0 0 / 0)"}, [255, 255, 255]),
    ({"bg": "rgb(300, -5, 0)"}, [255, 0, 0]),
    ({"bg": "color(srgb 0 0.6 1)"}, [0, 153, 255]),
    ({"bg": "não é cor"}, [255, 255, 255]),
    ({"bg": "rgba(0, 0, 0, 0.5)", "pos": "fixed"}, [128, 128, 128]),
    ({"bg": "rgba(10, 20, 30, 0.99)"}, [10, 20, 30]),
]

FALSO = """<script>
  window.__falso = null;
  var real = window.getComputedStyle;
  window.getComputedStyle = function (el, p) {
    var st = real.call(window, el, p), f = window.__falso;
    if (!f || !el || el.id !== 'topo') return st;
    return { backgroundColor: f.bg, visibility: f.vis || st.visibility, opacity: f.op || st.opacity,
             position: f.pos || st.position };
  };
</script>"""


def test_leitura_das_cores(logado, servico_mod):
    abrir_pagina(logado, servico_mod, "/browse/leitura", "<div id='topo' style='height:80px'></div>",
                 cabeca=fundo("#ffffff") + FALSO)
    anterior = None
    for i, (falso, esperado) in enumerate(CASOS_LEITURA):
        assert esperado != anterior  # each case must show as a change
        logado.avaliar("window.__falso = %s; document.body.className = 'c%d'; return 1" % (json.dumps(falso), i))
        esperar_cor(logado, esperado)
        anterior = esperado


def test_sem_repeticao_e_documento_oculto(logado, servico_mod):
    espiao = """<script>
      window.__cores = [];
      window.addEventListener('velkora:invocar', function (ev) {
        var m = JSON.parse(ev.detail);
        if (m.cmd === 'cor_topo') window.__cores.push(m.args);
      });
    </script>"""
    abrir_pagina(logado, servico_mod, "/browse/oculta", "<p>x</p>", cabeca=fundo("rgb(40, 50, 60)") + espiao)
    esperar_cor(logado, [40, 50, 60])
    # Bursts after load and one periodic measurement see the same colour: nothing more is sent.
    r = logado.avaliar("""
        var n = window.__cores.length;
        await new Promise(function (r) { setTimeout(r, 1700); });
        return [n, window.__cores.length];""")
    assert r[0] == r[1] >= 1

    r = logado.avaliar("""
        var n = window.__cores.length;
        Object.defineProperty(document, 'hidden', { configurable: true, get: function () { return true; } });
        document.body.style.background = 'rgb(200, 10, 10)';
        document.documentElement.style.background = 'rgb(200, 10, 10)';
        await new Promise(function (r) { setTimeout(r, 1700); });
        return [n, window.__cores.length];""")
    assert r[0] == r[1]
    assert logado.janela()["cor"] == [40, 50, 60]

    logado.avaliar("delete document.hidden; document.dispatchEvent(new Event('visibilitychange')); return 1")
    esperar_cor(logado, [200, 10, 10])
