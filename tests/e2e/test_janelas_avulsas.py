"""Windows that pages ask for: in-app pop-ups linked to the page that asked, outside
addresses handed to the default browser, and pop-ups that the guard or their page close."""
import json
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


def abrir_por_script(p, url="", recursos=""):
    """Shows the fake service's page that calls window.open(url, "", recursos) as it loads."""
    ir(p, BASE + "janela/?" + urllib.parse.urlencode({"url": url, "recursos": recursos}))


def rotulos(p):
    return [j["rotulo"] for j in p.janelas()]


def test_pagina_do_servico_abre_janela_ligada(programa, servico):
    programa.iniciar()
    abrir_por_script(programa, recursos="left=120,top=80,width=520,height=380")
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
    programa.avaliar("window.open(''); return 1")
    esperar_ate(lambda: "janela-2" in rotulos(programa), o_que="a janela janela-2")
    assert programa.janela("janela-2")["titulo"] == "Velkora Tandrel"


def test_enderecos_de_fora_vao_ao_navegador(programa, servico):
    programa.iniciar()
    abrir_por_script(programa, url="http://localhost:18931/outro-site")
    esperar_ate(lambda: programa.abertos() == ["http://localhost:18931/outro-site"], o_que="o navegador")
    for url in ("mailto:contato@velkora.com.br", "tel:+5511999999999", "data:text/plain,x",
                "https://notfacebook.com/"):
        programa.avaliar("window.open(%s); return 1" % json.dumps(url))
    esperar_ate(lambda: len(programa.abertos()) == 3, o_que="os endereços abertos fora")
    assert programa.abertos() == ["http://localhost:18931/outro-site", "mailto:contato@velkora.com.br",
                                  "https://notfacebook.com/"]
    assert rotulos(programa) == ["main"]

    # A pop-up asking for a further window sends it to the browser as well.
    programa.avaliar("window.open(''); return 1")
    esperar_ate(lambda: "janela-1" in rotulos(programa), o_que="a janela janela-1")
    programa.avaliar("window.open(%s); return 1" % json.dumps(BASE + "tandro/"), "janela-1")
    esperar_ate(lambda: programa.abertos()[-1:] == [BASE + "tandro/"], o_que="o navegador")
    assert rotulos(programa) == ["main", "janela-1"]


def test_janela_que_chega_ao_login_fecha(programa, servico):
    programa.iniciar()
    assert servico.comando(cmd="roteiro", acao="/p/ata", respostas=[{
        "status": 200, "corpo": "<!doctype html><title>Ata</title><p>Ata</p>",
        "cabecalhos": {"Content-Type": "text/html; charset=utf-8"}}])["ok"]
    abrir_por_script(programa, url=BASE + "p/ata")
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


def test_ocultar_o_app_e_voltar_traz_as_janelas_avulsas(programa, servico, bandeja):
    """"Ocultar" hides the pop-up with the main window; every way back brings both."""
    programa.iniciar()
    bandeja.esperar_registro()
    abrir_por_script(programa, recursos="width=420,height=300")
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
    abrir_por_script(programa, recursos="width=420,height=300")
    esperar_ate(lambda: (programa.janela("janela-1") or {}).get("visivel"), o_que="a janela janela-1")
    programa.fechar_janela()
    esperar_ate(lambda: programa.janela()["visivel"] is False, o_que="a principal escondida")
    assert programa.janela("janela-1")["visivel"] is True
    programa.rodar()
    esperar_ate(lambda: programa.janela()["visivel"], o_que="a principal de volta")
