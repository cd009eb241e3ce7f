"""Windows that pages ask for: in-app pop-ups linked to the page that asked, outside
addresses handed to the default browser, and pop-ups that the guard or their page close.
Only a person's click opens anything: a script acting on its own is refused silently."""
import json
import os
import time
import urllib.parse

from gi.repository import GLib

from ambiente import esperar_ate

BASE = "http://127.0.0.1:18931/"


def ir(p, url, rotulo="main"):
    try:
        p.avaliar("location.href = %s; return 1" % json.dumps(url), rotulo)
    except GLib.Error:
        pass  # the page went away while answering
    p.esperar_js("location.href === %s && document.readyState === 'complete'" % json.dumps(url), rotulo=rotulo)


def pagina_janela(url="", recursos="", clique=True, link=False, base=BASE):
    """The fake service's page that asks for a window: window.open(url, "", recursos), or a
    link to url with target "_blank"; on a click, or by script as it loads."""
    q = {"url": url, "recursos": recursos}
    if clique:
        q["clique"] = 1
    if link:
        q["link"] = 1
    return base + "janela/?" + urllib.parse.urlencode(q)


def abrir_com_clique(p, url="", recursos="", rotulo="main", link=False, base=BASE):
    """Shows that page in the window and clicks it as a person does."""
    ir(p, pagina_janela(url, recursos, link=link, base=base), rotulo)
    antes = p.avaliar("return window.pedidos || 0", rotulo)
    p.clicar(rotulo)
    if not link:
        p.esperar_js("window.pedidos === %d" % (antes + 1), rotulo=rotulo)


def rotulos(p):
    return [j["rotulo"] for j in p.janelas()]


def test_pagina_do_servico_abre_janela_ligada(programa, servico):
    programa.iniciar()
    abrir_com_clique(programa, recursos="left=120,top=80,width=520,height=380")
    janela = esperar_ate(lambda: (programa.janela("janela-1") or {}).get("visivel") and programa.janela("janela-1"),
                         o_que="a janela janela-1")
    assert janela["titulo"] == "Velkora Tandrel"
    assert (janela["x"], janela["y"]) == (120, 80)
    assert programa.avaliar("return [innerWidth, innerHeight]", "janela-1") == [520, 380]
    assert programa.avaliar("return navigator.userAgent", "janela-1").endswith(" VelkoraApp/1.0.3 (tandrel)")

    # The two pages reach each other both ways.
    principal = programa.janela()["url"]
    assert programa.avaliar("window.opener.__daFilha = 7; return window.opener.location.href", "janela-1") == principal
    assert programa.avaliar("return window.__daFilha") == 7
    programa.avaliar("window.filha.document.body.innerHTML = '<p id=oi>oi</p>';"
                     "window.filha.document.title = '  Relatório  '; return 1")
    assert programa.avaliar("return document.getElementById('oi').textContent", "janela-1") == "oi"
    esperar_ate(lambda: programa.janela("janela-1")["titulo"] == "Relatório", o_que="o título da página")

    # No page script and no command in a pop-up.
    r = programa.avaliar("""
        var api = window.__VELKORA__;
        async function tentar(cmd) {
          try { await api.invoke(cmd); return 'aceito'; } catch (x) { return 'recusado'; }
        }
        return { desk: typeof window.VelkoraDesk, estado: await tentar('estado'),
                 ouvir: await api.listen('baixado', function () {}).then(function () { return 'aceito'; },
                                                                      function () { return 'recusado'; }) };""",
                         "janela-1")
    assert r == {"desk": "undefined", "estado": "recusado", "ouvir": "recusado"}

    # window.close() from its own page closes it; the main window stays as it was.
    try:
        programa.avaliar("window.close(); return 1", "janela-1")
    except GLib.Error:
        pass
    esperar_ate(lambda: rotulos(programa) == ["main"], o_que="a janela fechada")
    assert programa.janela()["visivel"] is True

    # Labels are not reused: the next one is janela-2.
    programa.clicar()
    esperar_ate(lambda: "janela-2" in rotulos(programa), o_que="a janela janela-2")
    assert programa.janela("janela-2")["titulo"] == "Velkora Tandrel"


def test_enderecos_de_fora_vao_ao_navegador(programa, servico):
    programa.iniciar()
    abrir_com_clique(programa, url="http://localhost:18931/outro-site")
    esperar_ate(lambda: programa.abertos() == ["http://localhost:18931/outro-site"], o_que="o navegador")
    for url in ("mailto:contato@velkora.com.br", "tel:+5511999999999", "data:text/plain,x",
                "https://notfacebook.com/"):
        abrir_com_clique(programa, url=url)
    esperar_ate(lambda: len(programa.abertos()) == 3, o_que="os endereços abertos fora")
    assert programa.abertos() == ["http://localhost:18931/outro-site", "mailto:contato@velkora.com.br",
                                  "https://notfacebook.com/"]
    assert rotulos(programa) == ["main"]


def test_janela_que_chega_ao_login_fecha(programa, servico):
    programa.iniciar()
    assert servico.comando(cmd="roteiro", acao="/p/ata", respostas=[{
        "status": 200, "corpo": "<!doctype html><title>Ata</title><p>Ata</p>",
        "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]
    abrir_com_clique(programa, url=BASE + "p/ata")
    esperar_ate(lambda: "janela-1" in rotulos(programa), o_que="a janela janela-1")
    programa.esperar_js("location.pathname === '/p/ata' && document.readyState === 'complete'", rotulo="janela-1")
    esperar_ate(lambda: programa.janela("janela-1")["titulo"] == "Ata", o_que="o título da página")
    principal = programa.janela()
    try:
        programa.avaliar("location.href = %s; return 1" % json.dumps(BASE + "login?volta=1"), "janela-1")
    except GLib.Error:
        pass
    esperar_ate(lambda: rotulos(programa) == ["main"], o_que="a janela fechada")
    # The main window neither moved nor started a session check.
    assert programa.janela()["url"] == principal["url"]
    assert not [r for r in servico.pedidos() if r["caminho"].startswith("/login")]
    assert not [r for r in servico.pedidos() if r["acao"] == "eu"]


FORA = "http://localhost:18931/"  # another site: the same fake service under another host


def test_sem_clique_nada_abre(programa, servico):
    programa.iniciar()
    # From the service's page, as it loads: a pop-up and the browser.
    for url in (BASE + "tandro/", FORA + "da-pagina"):
        ir(programa, pagina_janela(url, clique=False))
        assert programa.avaliar("return [window.pedidos, window.filha]") == [1, None]
    # A link with target "_blank" followed by script, on a page of another site.
    for url in (BASE + "tandro/", FORA + "do-link"):
        ir(programa, pagina_janela(url, clique=False, link=True, base=FORA))
    # From cross-origin frames inside a service page.
    pedidos = ((BASE + "tandro/", False), (FORA + "do-quadro", False), (FORA + "do-quadro-link", True))
    quadros = "".join('<iframe onload="window.carregados = (window.carregados || 0) + 1" src="%s"></iframe>'
                      % pagina_janela(u, clique=False, link=link, base=FORA) for u, link in pedidos)
    assert servico.comando(cmd="roteiro", acao="/p/quadros", respostas=[{
        "status": 200, "corpo": "<!doctype html><title>Quadros</title>" + quadros,
        "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]
    ir(programa, BASE + "p/quadros")
    programa.esperar_js("window.carregados === 3")
    # From a pop-up that a click opened: its page asks again as it loads.
    abrir_com_clique(programa, url=pagina_janela(FORA + "da-janela", clique=False))
    programa.esperar_js("window.pedidos === 1 && window.filha === null", rotulo="janela-1")

    # A click still opens the browser; it comes after every request above.
    abrir_com_clique(programa, url=FORA + "marca", link=True, base=FORA)
    esperar_ate(lambda: programa.abertos(), o_que="o navegador")
    assert programa.abertos() == [FORA + "marca"]
    assert rotulos(programa) == ["main", "janela-1"]


def test_clique_num_quadro_de_fora_abre_o_navegador(programa, servico):
    programa.iniciar()
    quadro = pagina_janela(FORA + "do-quadro", base=FORA)
    assert servico.comando(cmd="roteiro", acao="/p/quadro", respostas=[{
        "status": 200, "corpo": "<!doctype html><title>Quadro</title><iframe onload=\"window.carregado = 1\" "
                                "style=\"position:fixed;inset:0;width:100%%;height:100%%;border:0\" src=\"%s\">"
                                "</iframe>" % quadro,
        "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]
    ir(programa, BASE + "p/quadro")
    programa.esperar_js("window.carregado === 1")
    programa.clicar()
    esperar_ate(lambda: programa.abertos() == [FORA + "do-quadro"], o_que="o navegador")
    assert rotulos(programa) == ["main"]


def servir(servico, caminho, corpo):
    """Serves one page once at caminho, the whole window its click area."""
    assert servico.comando(cmd="roteiro", acao=caminho, respostas=[{
        "status": 200, "corpo": "<!doctype html><title>Teste</title><style>html,body{height:100%;margin:0}</style>"
                                + corpo, "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]


# On each click, window.open for `quantas` outside addresses, counted in window.pedidos.
VARIAS = """<script>
  window.pedidos = 0;
  addEventListener('click', function () {
    for (var i = 0; i < %d; i++) window.open('%s%s-' + window.pedidos + '-' + i);
    window.pedidos++;
  });
</script>"""


def test_um_clique_abre_um_so_endereco_de_fora(programa, servico):
    """However many windows one click asks for, it opens one outside address, in the main window
    as in a pop-up (which sends every window it asks for to the browser)."""
    programa.iniciar()
    servir(servico, "/browse/varias", VARIAS % (20, FORA, "principal"))
    ir(programa, BASE + "browse/varias")
    programa.clicar()
    programa.esperar_js("window.pedidos === 1")
    esperar_ate(lambda: programa.abertos(), o_que="o navegador")

    servir(servico, "/browse/varias-janela", VARIAS % (20, FORA, "janela"))
    abrir_com_clique(programa, url=BASE + "browse/varias-janela")
    programa.esperar_js("document.readyState === 'complete' && window.pedidos === 0", rotulo="janela-1")
    programa.clicar("janela-1")
    programa.esperar_js("window.pedidos === 1", rotulo="janela-1")
    esperar_ate(lambda: len(programa.abertos()) == 2, o_que="o navegador de novo")
    assert programa.abertos() == [FORA + "principal-0-0", FORA + "janela-0-0"]
    assert rotulos(programa) == ["main", "janela-1"]


def test_tres_enderecos_de_fora_a_cada_dez_segundos(programa, servico):
    programa.iniciar()
    servir(servico, "/browse/vezes", VARIAS % (1, FORA, "vez"))
    ir(programa, BASE + "browse/vezes")
    for n in range(1, 5):
        programa.clicar()
        programa.esperar_js("window.pedidos === %d" % n)
        if n == 1:
            esperar_ate(lambda: programa.abertos(), o_que="o primeiro endereço")
            primeiro = time.monotonic()
    # The fourth click within ten seconds is refused silently; ten seconds after the first the
    # next one opens again.
    time.sleep(max(0.0, primeiro + 10.5 - time.monotonic()))
    programa.clicar()
    programa.esperar_js("window.pedidos === 5")
    esperar_ate(lambda: len(programa.abertos()) == 4, o_que="o quinto endereço")
    assert programa.abertos() == [FORA + "vez-%d-0" % n for n in (0, 1, 2, 4)]


def test_poucas_janelas_de_cada_vez_e_as_fechadas_nao_ficam_salvas(programa, servico):
    programa.iniciar()
    ir(programa, pagina_janela())
    for n in range(1, 9):
        programa.clicar()
        programa.esperar_js("window.pedidos === %d" % n)
    esperar_ate(lambda: len(rotulos(programa)) == 9, o_que="oito janelas")
    # The ninth is refused silently and takes no number.
    programa.clicar()
    programa.esperar_js("window.pedidos === 9 && window.filha === null")
    assert len(rotulos(programa)) == 9
    assert programa.abertos() == []
    # A closed one makes room.
    programa.fechar_janela("janela-3")
    esperar_ate(lambda: "janela-3" not in rotulos(programa), o_que="a janela fechada")
    programa.clicar()
    esperar_ate(lambda: "janela-9" in rotulos(programa), o_que="a janela janela-9")

    principal = programa.janela()
    for rotulo in rotulos(programa)[1:]:
        programa.fechar_janela(rotulo)
    esperar_ate(lambda: rotulos(programa) == ["main"], o_que="as janelas fechadas")
    with open(os.path.join(programa.pasta_config, ".window-state.json")) as f:
        salvo = json.load(f)
    assert list(salvo) == ["main"]
    assert (salvo["main"]["largura"], salvo["main"]["altura"]) == (principal["largura"], principal["altura"])


def test_ocultar_o_app_e_voltar_traz_as_janelas_avulsas(programa, servico, bandeja):
    """"Ocultar" hides the pop-up with the main window; every way back brings both."""
    programa.iniciar()
    bandeja.esperar_registro()
    abrir_com_clique(programa, recursos="width=420,height=300")
    esperar_ate(lambda: (programa.janela("janela-1") or {}).get("visivel"), o_que="a janela janela-1")
    programa.avaliar("document.body.insertAdjacentHTML('beforeend', '<input id=meio value=metade>'); return 1",
                     "janela-1")

    voltas = [
        ("clique na bandeja", bandeja.ativar),
        ("segunda abertura", lambda: programa.rodar()),
        ("Mostrar a janela", lambda: bandeja.clicar("Mostrar a janela")),
        ("Início", lambda: programa.acao("evento", "inicio")),
    ]
    for nome, voltar in voltas:
        programa.acao("ocultar")
        esperar_ate(lambda: not any(j["visivel"] for j in programa.janelas()), o_que="tudo oculto antes de " + nome)
        voltar()
        esperar_ate(lambda: all(j["visivel"] for j in programa.janelas()), o_que="as duas janelas por " + nome)
        assert sorted(rotulos(programa)) == ["janela-1", "main"]
    # The half-written form is still there.
    assert programa.avaliar("return document.getElementById('meio').value", "janela-1") == "metade"


def test_janela_principal_fechada_volta_sozinha(programa, servico):
    """Closing the main window hides only it: a pop-up stays, and nothing the app hid comes back with it."""
    programa.iniciar()
    abrir_com_clique(programa, recursos="width=420,height=300")
    esperar_ate(lambda: (programa.janela("janela-1") or {}).get("visivel"), o_que="a janela janela-1")
    programa.fechar_janela()
    esperar_ate(lambda: programa.janela()["visivel"] is False, o_que="a principal escondida")
    assert programa.janela("janela-1")["visivel"] is True
    programa.rodar()
    esperar_ate(lambda: programa.janela()["visivel"], o_que="a principal de volta")
