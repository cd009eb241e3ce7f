"""The bridge and the page policy as pages meet them: frozen prototypes, the local
page's security policy, argument and name checks, event permissions."""
import json

SERVICO = "http://127.0.0.1:18931/"
PAGINA = "<!doctype html><html><head><title>Painel</title></head><body><h1>painel</h1></body></html>"


def invocar(programa, cmd, args=None):
    return programa.avaliar(
        "try { return {ok: true, valor: await window.__VELKORA__.invoke(%s, %s)}; }"
        " catch (e) { return {ok: false, valor: String(e)}; }" % (json.dumps(cmd), json.dumps(args or {})))


def test_pagina_local(programa):
    programa.iniciar()
    programa.esperar_js("location.protocol === 'velkora:' && document.readyState === 'complete'")
    assert programa.avaliar("return Object.isFrozen(Object.prototype)") is True

    # The policy forbids inline scripts and evaluated strings on the entry page.
    bloqueio = programa.avaliar("""
        const s = document.createElement('script');
        s.textContent = 'window.__inline = 1';
        document.body.appendChild(s);
        let avaliou = false;
        try { avaliou = eval('true'); } catch (e) {}
        return {inline: window.__inline === 1, avaliou};""")
    assert bloqueio == {"inline": False, "avaliou": False}

    assert invocar(programa, "comando_qualquer")["ok"] is False
    assert invocar(programa, "Estado")["ok"] is False
    assert invocar(programa, "estado")["ok"] is True

    # Arguments are read by name and checked before the command runs.
    for args in ({"r": 10, "g": 20}, {"r": 256, "g": 0, "b": 0}, {"r": -1, "g": 0, "b": 0}, {"r": "1", "g": 2, "b": 3}):
        assert invocar(programa, "cor_topo", args)["ok"] is False, args
    assert programa.janela()["cor"] != [1, 2, 3]
    assert invocar(programa, "cor_topo", {"r": 1, "g": 2, "b": 3, "extra": True}) == {"ok": True, "valor": None}
    assert programa.janela()["cor"] == [1, 2, 3]
    assert invocar(programa, "abrir_externo", {})["ok"] is False

    # Local pages may listen and send; the event reaches the listener.
    programa.avaliar("""
        window.__recebidos = [];
        await window.__VELKORA__.listen('baixado', (e) => window.__recebidos.push(e.payload));
        return 1;""")
    programa.emitir("baixado", {"nome": "a.pdf"})
    assert programa.esperar_js("window.__recebidos.length && window.__recebidos") == [{"nome": "a.pdf"}]
    assert invocar(programa, "core:event|emit", {"event": "x", "payload": 1})["ok"] is True


def test_pagina_do_servico(programa, servico):
    servico.comando(cmd="roteiro", acao="/browse/painel",
                    respostas=[{"status": 200, "corpo": PAGINA, "cabecalhos": {"Content-Type": "text/html"}}])
    programa.iniciar()
    programa.avaliar("location.href = %s; return 1" % json.dumps(SERVICO + "browse/painel"))
    programa.esperar_js("location.pathname === '/browse/painel' && document.readyState === 'complete'")

    assert programa.avaliar("return Object.isFrozen(Object.prototype)") is True
    assert invocar(programa, "estado")["ok"] is True
    assert invocar(programa, "entrar", {"email": "a@b.com.br", "senha": "x"})["ok"] is False
    assert invocar(programa, "abrir")["ok"] is False
    # Listening is allowed, sending is not.
    assert programa.avaliar("await window.__VELKORA__.listen('atualizacao-pronta', () => {}); return 1") == 1
    assert invocar(programa, "core:event|emit", {"event": "x"})["ok"] is False
    assert not any(p["acao"] == "entrar" for p in servico.pedidos())
