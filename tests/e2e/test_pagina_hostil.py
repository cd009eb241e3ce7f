"""What a hostile or broken page can do to the window: loads that never replace the
page, forged messages from other sites, frames, crashing page processes and launches of outside
applications without the person."""
import json
import os
import signal
import subprocess
import time
import urllib.parse

from gi.repository import GLib

from ambiente import ProcessoFalso, esperar_ate

SERVICO = "http://127.0.0.1:18931/"
OUTRO_SITE = "http://localhost:18931/"
HTML = {"Content-Type": "text/html; charset=utf-8"}


def servir(servico, caminho, corpo="", cabeca="", **resposta):
    """Serves one answer at caminho, once; an HTML page unless told otherwise."""
    r = {"status": 200, "cabecalhos": HTML,
         "corpo": "<!doctype html><html><head><meta charset='utf-8'><title>Teste</title>%s</head>"
                  "<body>%s</body></html>" % (cabeca, corpo)}
    r.update(resposta)
    assert servico.comando(cmd="roteiro", acao=caminho, respostas=[r])["ok"]


def ir(programa, url):
    try:
        programa.avaliar("location.href = %s; return 1" % json.dumps(url))
    except GLib.Error:
        pass  # the page went away while answering
    programa.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(url))


def caminhos(servico):
    return [r["caminho"] for r in servico.pedidos()]


def test_ouvintes_ficam_com_o_documento(programa, servico):
    servir(servico, "/browse/ouvinte", "<a id='baixar' href='/browse/arquivo.pdf'>baixar</a>"
                                       "<a id='vazio' href='/browse/sem-conteudo'>nada</a>")
    servir(servico, "/browse/arquivo.pdf", status=200, corpo="%PDF-1.4 teste",
           cabecalhos={"Content-Type": "application/pdf", "Content-Disposition": "attachment; filename=a.pdf"})
    servir(servico, "/browse/sem-conteudo", status=204, corpo=None, cabecalhos={})
    programa.iniciar()
    ir(programa, SERVICO + "browse/ouvinte")
    programa.avaliar("""
        window.__recebidos = [];
        await window.__VELKORA__.listen('baixado', (e) => window.__recebidos.push(e.payload));
        return 1""")
    # One load at a time: a second click would cancel the first before it is sent.
    for link, caminho in (("baixar", "/browse/arquivo.pdf"), ("vazio", "/browse/sem-conteudo")):
        programa.avaliar("document.getElementById(%s).click(); return 1" % json.dumps(link))
        esperar_ate(lambda: caminho in caminhos(servico), o_que=caminho)
    # Both loads have ended without replacing the page.
    programa.esperar_js("document.readyState === 'complete' && window.__recebidos !== undefined")
    programa.emitir("baixado", {"nome": "a.pdf"})
    assert programa.esperar_js("window.__recebidos.length && window.__recebidos") == [{"nome": "a.pdf"}]



def test_mensagem_crua_de_outro_site_com_url_forjada(programa, servico):
    """The relay must add the address it reads itself: a url field in the message is ignored."""
    servir(servico, "/forjar")
    programa.iniciar()
    ir(programa, OUTRO_SITE + "forjar")
    programa.avaliar("""
        var forjado = %s;
        var n = 0;
        [['abrir_externo', { url: forjado + 'forjado' }], ['cor_topo', { r: 1, g: 2, b: 3 }],
         ['core:event|listen', { event: 'baixado' }]].forEach(function (c) {
          ++n;
          window.dispatchEvent(new CustomEvent('velkora:invocar', { detail: JSON.stringify({
            id: 7000 + n, cmd: c[0], args: c[1], url: forjado, location: forjado, href: forjado }) }));
        });
        window.__respostas = []; window.__eventos = [];
        window.addEventListener('velkora:resposta', function (ev) { window.__respostas.push(JSON.parse(ev.detail)); });
        window.addEventListener('velkora:evento', function (ev) { window.__eventos.push(JSON.parse(ev.detail)); });
        return 1""" % json.dumps(SERVICO + "browse/"))
    # Every call is answered, and refused.
    respostas = programa.esperar_js("window.__respostas.length === 3 && window.__respostas")
    assert [r["ok"] for r in respostas] == [False, False, False]
    programa.emitir("baixado", {"nome": "x"})
    assert programa.avaliar("return window.__eventos") == []
    assert not [a for a in programa.abertos() if "forjado" in a]
    assert programa.janela()["cor"] != [1, 2, 3]


def test_gerente_de_arquivos_lento_nao_trava_a_janela(tela, programa):
    gerente = ProcessoFalso(tela, "gerente_arquivos_falso.py")
    try:
        arquivo = os.path.join(programa.casa, "Downloads", "a.txt")
        os.makedirs(os.path.dirname(arquivo))
        with open(arquivo, "w") as f:
            f.write("x")
        programa.iniciar()
        programa.esperar_js("location.protocol === 'velkora:' && document.readyState === 'complete'")
        programa.avaliar("""
            window.__revelado = null;
            window.__VELKORA__.invoke('revelar', { caminho: %s }).then(
              (v) => { window.__revelado = { ok: true, valor: v }; },
              (e) => { window.__revelado = { ok: false, valor: String(e) }; });
            return 1""" % json.dumps(arquivo))
        assert esperar_ate(gerente.todas, o_que="o pedido ao gerente")[0]["itens"] == ["file://" + arquivo]
        # The file manager has not answered: the window still does.
        assert programa._chamar("Janelas", None, 1000)
        assert programa.avaliar("return window.__revelado") is None
        gerente.enviar("responder")
        assert programa.esperar_js("window.__revelado") == {"ok": True, "valor": None}
    finally:
        gerente.fechar()


def processos_web(programa):
    """The program's page processes."""
    filhos = subprocess.run(["pgrep", "-P", str(programa.proc.pid)], capture_output=True, text=True).stdout.split()
    nomes = {}
    for pid in filhos:
        try:
            with open("/proc/%s/comm" % pid) as f:
                nomes[int(pid)] = f.read().strip()
        except FileNotFoundError:
            pass
    return [pid for pid, nome in nomes.items() if nome.startswith("WebKitWebProc")]


def mostrando(programa, url):
    programa.esperar_js("location.href === %s && document.readyState === 'complete' && !window.__antes"
                        % json.dumps(url), 20)
    assert programa.janela()["url"] == url


def test_processo_da_pagina_morto_volta(programa, servico):
    pagina = SERVICO + "browse/morta"
    for _ in range(2):
        servir(servico, "/browse/morta", "<p id='viva'>viva</p>")
    programa.iniciar()
    ir(programa, pagina)
    programa.avaliar("window.__antes = true; return 1")
    processos = processos_web(programa)
    assert processos
    for pid in processos:
        os.kill(pid, signal.SIGKILL)
    mostrando(programa, pagina)
    assert programa.avaliar("return document.getElementById('viva').textContent") == "viva"


def test_redirecionamento_para_arquivo_deixa_a_janela_funcionando(programa, servico):
    pagina = SERVICO + "browse/antes"
    for _ in range(2):
        servir(servico, "/browse/antes", "<p>antes</p>")
    servir(servico, "/browse/para-arquivo", status=302, corpo="", cabecalhos={"Location": "file:///"})
    programa.iniciar()
    ir(programa, pagina)
    programa.avaliar("window.__antes = true; location.href = '/browse/para-arquivo'; return 1")
    esperar_ate(lambda: "/browse/para-arquivo" in caminhos(servico), o_que="o redirecionamento")
    # Whether or not the page's process survives the redirect, a working page is on screen.
    programa.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(pagina), 20)
    assert programa.janela()["url"] == pagina
    assert processos_web(programa)


EMAIL = "demo@velkora.com.br"
TOKEN = "1700000000_5151_" + "0123456789abcdef" * 2
INICIO = SERVICO + "tandro/"

# A frame of another site (one of them sending no Referer) that tries to open the mail client again and again, then to
# send the window through the session check, and reports when it is done.
MOLDURA = """<!doctype html><html><head>%s</head><body><script>
  var n = 0;
  function proximo() {
    if (n < 15) { n++; location.href = 'mailto:moldura' + n + '@example.org'; setTimeout(proximo, 30); return; }
    location.href = %s;
    setTimeout(function () { top.postMessage({ moldura: 'feito' }, '*'); }, 300);
  }
  proximo();
</script></body></html>"""


# The whole page is a click area that sends the top frame to a mail address.
CORREIO_NO_CLIQUE = ("<style>html,body{height:100%%;margin:0}</style><script>addEventListener('click', function () {"
                     " location.href = 'mailto:%s@example.org'; });</script>")


def pedidos_eu(servico):
    return [r for r in servico.pedidos() if r["acao"] == "eu"]


def test_moldura_nao_comanda_a_janela(programa, servico):
    assert servico.comando(cmd="sessao", token=TOKEN, email=EMAIL)["ok"]
    programa.escrever_sessao(TOKEN)
    programa.iniciar()
    programa.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(INICIO), 20)

    sem_referer = "<meta name='referrer' content='no-referrer'>"
    for caminho, cabeca in (("/moldura-hostil", ""), ("/moldura-sem-referer", sem_referer)):
        servir(servico, caminho, cabecalhos=HTML, corpo=MOLDURA % (cabeca, json.dumps(SERVICO + "login")))
    molduras = "".join("<iframe src='%s%s'></iframe>" % (OUTRO_SITE, c) for c in ("moldura-hostil", "moldura-sem-referer"))
    servir(servico, "/browse/com-moldura", molduras,
           cabeca="<script>window.__feito = 0; window.addEventListener('message', function (ev) {"
                  " if (ev.data && ev.data.moldura === 'feito') window.__feito++; });</script>")
    servir(servico, "/browse/depois", "<p>depois</p>", cabeca=CORREIO_NO_CLIQUE % "topo")
    ir(programa, SERVICO + "browse/com-moldura")
    programa.esperar_js("window.__feito === 2", 20)
    # Every decision the frame asked for comes before the top frame's next navigation.
    ir(programa, SERVICO + "browse/depois")

    # The top frame's own mail address, on the person's click, and its blocked page act as always.
    programa.clicar()
    esperar_ate(lambda: "mailto:topo@example.org" in programa.abertos(), o_que="o correio do topo")
    assert [a for a in programa.abertos() if a.startswith("mailto:")] == ["mailto:topo@example.org"]
    assert programa.janela()["url"] == SERVICO + "browse/depois"
    assert pedidos_eu(servico) == []

    ir_login = "location.href = %s; return 1" % json.dumps(SERVICO + "login")
    programa.avaliar(ir_login)
    esperar_ate(lambda: len(pedidos_eu(servico)) == 1, o_que="a verificação da sessão")
    programa.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(INICIO), 20)
    assert len(pedidos_eu(servico)) == 1


# A page that sends its frame to the mail client on a timer, counting its tries.
CORREIO_POR_TEMPO = ("<style>html,body{height:100%%;margin:0}</style><script>window.__tentativas = 0;"
                     "window.__vez = setInterval(function () { window.__tentativas++;"
                     " location.href = 'mailto:%s-' + window.__tentativas + '@example.org'; }, 100);</script>")


def parar_tentativas(programa, rotulo="main"):
    programa.avaliar("clearInterval(window.__vez); return 1", rotulo)


def test_correio_por_tempo_nao_abre_nada(programa, servico):
    """Neither a service page, nor another site's page, nor a pop-up opens the mail client by itself,
    not even while a click of the person's on the page is still unspent."""
    servir(servico, "/browse/tempo", cabeca=CORREIO_POR_TEMPO % "servico")
    servir(servico, "/tempo", cabeca=CORREIO_POR_TEMPO % "outro-site")
    servir(servico, "/browse/tempo-janela", cabeca=CORREIO_POR_TEMPO % "janela")
    servir(servico, "/browse/clique", cabeca=CORREIO_NO_CLIQUE % "clique")
    programa.iniciar()

    ir(programa, SERVICO + "browse/tempo")
    programa.esperar_js("window.__tentativas >= 5")
    programa.clicar()
    n = programa.avaliar("return window.__tentativas")
    programa.esperar_js("window.__tentativas >= %d" % (n + 10))
    parar_tentativas(programa)

    ir(programa, OUTRO_SITE + "tempo")
    programa.esperar_js("window.__tentativas >= 10")
    parar_tentativas(programa)

    # A pop-up the person opened.
    ir(programa, SERVICO + "janela/?" + urllib.parse.urlencode(
        {"url": SERVICO + "browse/tempo-janela", "recursos": "", "clique": 1}))
    programa.clicar()
    programa.esperar_js("window.__tentativas >= 10", rotulo="janela-1")
    parar_tentativas(programa, "janela-1")

    # The person's own click still reaches the mail client, after every try above.
    ir(programa, SERVICO + "browse/clique")
    programa.clicar()
    esperar_ate(lambda: programa.abertos(), o_que="o correio do clique")
    assert programa.abertos() == ["mailto:clique@example.org"]


# On a click, many outside addresses at once: the page script's outside links, clicked by script
# (the bridge), or the mail client again and again, at once and on timers that carry the click.
VARIOS_LINKS = "".join("<a href='https://example.org/link-%d'>%d</a> " % (i, i) for i in range(20))
CLICAR_LINKS = ("<style>html,body{height:100%;margin:0}</style><script>addEventListener('click', function (ev) {"
                " if (!ev.isTrusted) return;"
                " document.querySelectorAll('a').forEach(function (a) { a.click(); }); window.__feito = 1; });"
                "</script>")
VARIOS_CORREIOS = ("<style>html,body{height:100%;margin:0}</style><script>addEventListener('click', function () {"
                   " location.href = 'mailto:vez-0@example.org';"
                   " for (var i = 1; i < 10; i++) setTimeout(function (i) {"
                   "  location.href = 'mailto:vez-' + i + '@example.org'; if (i === 9) window.__feito = 1;"
                   " }, i * 100, i); });</script>")


def test_um_clique_abre_uma_so_aplicacao(programa, servico):
    servir(servico, "/browse/links", VARIOS_LINKS, cabeca=CLICAR_LINKS)
    servir(servico, "/correios", cabeca=VARIOS_CORREIOS)
    programa.iniciar()
    for pagina, primeiro in ((SERVICO + "browse/links", "https://example.org/link-0"),
                             (OUTRO_SITE + "correios", "mailto:vez-0@example.org")):
        antes = programa.abertos()
        ir(programa, pagina)
        programa.clicar()
        programa.esperar_js("window.__feito === 1")
        esperar_ate(lambda: len(programa.abertos()) > len(antes), o_que="o endereço de " + pagina)
        assert programa.abertos()[len(antes):] == [primeiro]
    assert len(programa.abertos()) == 2


def test_correio_chega_so_com_campos_de_correio(programa, servico):
    """What reaches the mail program from links clicked by the person: no separator, line or query
    hidden in a field survives as one, and a query hidden in the address launches nothing."""
    casos = (
        ("mailto:a@b.c?subject=x;attach=/etc/passwd;body=y",
         "mailto:a@b.c?subject=x%3Battach%3D%2Fetc%2Fpasswd%3Bbody%3Dy"),
        ("mailto:a@b.c?subject=x%0D%0AAttach:%20/etc/passwd&body=y",
         "mailto:a@b.c?subject=xAttach%3A%20%2Fetc%2Fpasswd&body=y"),
        ("mailto:a@b.c?to=c@d.e%0D%0ABcc:%20other@x&cc=e@f.g%0ABcc:%20q@x",
         "mailto:a@b.c?to=c@d.eBcc%3A%20other@x&cc=e@f.gBcc%3A%20q@x"),
        ("mailto:a@b.c%3Fattach%3D%2Fetc%2Fpasswd", None),
        ("mailto:ana@example.org?subject=Ol%C3%A1&body=Linha%201%0D%0ALinha%202",
         "mailto:ana@example.org?subject=Ol%C3%A1&body=Linha%201%0D%0ALinha%202"),
    )
    links = "".join("<p><a id='l%d' href='%s'>link %d</a></p>" % (i, href, i) for i, (href, _) in enumerate(casos))
    servir(servico, "/browse/correios", links)
    programa.iniciar()
    ir(programa, SERVICO + "browse/correios")
    inicio = time.monotonic()
    for i, (_, esperado) in enumerate(casos):
        if i == 3:
            # At most three launches in ten seconds: the rest after the window.
            time.sleep(max(0.0, inicio + 10.5 - time.monotonic()))
        programa.clicar(seletor="#l%d" % i)
        if esperado is not None:
            esperar_ate(lambda: esperado in programa.abertos(), o_que=esperado)
    # The refused one was clicked before the plain one that arrived.
    assert programa.abertos() == [e for _, e in casos if e is not None]


# Every keydown sends the top frame to the mail client, named after the key; repeats are counted.
CORREIO_NA_TECLA = ("<style>html,body{height:100%;margin:0}</style><script>window.__repeticoes = 0;"
                    "addEventListener('keydown', function (ev) { if (ev.repeat) window.__repeticoes++;"
                    " location.href = 'mailto:' + encodeURIComponent(ev.key) + '@example.org'; });</script>")


def test_tecla_presa_e_uma_so_e_modificador_sozinho_nenhuma(programa, servico):
    servir(servico, "/browse/teclas", cabeca=CORREIO_NA_TECLA)
    programa.iniciar()
    ir(programa, SERVICO + "browse/teclas")
    # The click puts the keyboard on the page, and is a press of its own that opens nothing here.
    programa.clicar()
    env = programa.ambiente()

    def xdotool(*args):
        subprocess.run(["xdotool", *args], env=env, check=True, timeout=10)

    xdotool("keydown", "a")
    time.sleep(2)
    xdotool("keyup", "a")
    programa.esperar_js("window.__repeticoes >= 5")
    for tecla in ("shift", "ctrl", "Shift_R", "Caps_Lock", "Caps_Lock"):
        xdotool("key", tecla)
    # A fresh key still opens, so the ones before it had their chance.
    xdotool("key", "b")
    esperar_ate(lambda: "mailto:b@example.org" in programa.abertos(), o_que="o correio da tecla b")
    assert programa.abertos() == ["mailto:a@example.org", "mailto:b@example.org"]
