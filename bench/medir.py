#!/usr/bin/env python3
"""Benchmarks of the client beside WebKitGTK's MiniBrowser, in the same Xvfb and private bus
the end-to-end tests use, against the fake service. Prints one table; each figure is the
median of alternating runs. Not a test: nothing here passes or fails.

Every figure is taken twice: in the default environment, as a user starts each program, and with
WebKit's compositing off for both (WEBKIT_DISABLE_COMPOSITING_MODE=1).

Usage: medir.py --binario PROGRAM [--vezes N] [--oculto-segundos S] [--cpu-segundos S]
                [--caminhos ambos|padrao|sem-compositing] [--rapido]
"""
import argparse
import json
import os
import platform
import statistics
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from gi.repository import GLib

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(RAIZ, "tests", "e2e"))

from ambiente import Programa, Servico, Tela, esperar_ate, parar  # noqa: E402
from pagina_apoio import BASE, CONTA, TOKEN  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
INICIO = BASE + "tandro/"
PERFIL = json.dumps({"usuario": {"id": 42, "nome": "Ana Souza", "email": CONTA, "foto": ""}})
TICKS = os.sysconf("SC_CLK_TCK")

# A page that reports its first contentful paint, as the entry page's own is read.
PINTURA = """<!doctype html><meta charset="utf-8"><title>pintura</title><p>Página.</p><script>
new PerformanceObserver((l) => { for (const e of l.getEntries()) if (e.name === 'first-contentful-paint')
  fetch('/marca', {method: 'POST', body: String(performance.timeOrigin + e.startTime)}); })
  .observe({type: 'paint', buffered: true});
</script>"""

# The reference for an idle page with motion: two boxes animating transform and opacity.
DUAS_CAIXAS = """<!doctype html><meta charset="utf-8"><title>duas caixas</title><style>
.c { position: absolute; top: 40px; width: 120px; height: 120px; background: #2ee59d; }
#a { left: 40px; animation: mover 2s ease-in-out infinite alternate; }
#b { left: 240px; animation: sumir 1.5s ease-in-out infinite alternate; }
@keyframes mover { to { transform: translateX(300px) rotate(90deg); } }
@keyframes sumir { to { opacity: 0.1; } }
</style><div class="c" id="a"></div><div class="c" id="b"></div>"""


class Paginas:
    """Serves the reference pages to MiniBrowser and records the paint times they report."""

    def __init__(self):
        marcas = self.marcas = []

        class Manipulador(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                corpo = {"/pintura.html": PINTURA, "/duas-caixas.html": DUAS_CAIXAS}.get(self.path)
                self.send_response(200 if corpo else 404)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.end_headers()
                self.wfile.write((corpo or "").encode())

            def do_POST(self):
                marcas.append(float(self.rfile.read(int(self.headers["Content-Length"]))) / 1000)
                self.send_response(204)
                self.end_headers()

        self.servidor = ThreadingHTTPServer(("127.0.0.1", 0), Manipulador)
        self.base = "http://127.0.0.1:%d/" % self.servidor.server_address[1]
        threading.Thread(target=self.servidor.serve_forever, daemon=True).start()


# ---- the process tree ---------------------------------------------------------------------------

def arvore(raiz):
    filhos = {}
    for nome in os.listdir("/proc"):
        if not nome.isdigit():
            continue
        try:
            with open(f"/proc/{nome}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        filhos.setdefault(int(campos[1]), []).append(int(nome))
    todos, fila = [], [raiz]
    while fila:
        pid = fila.pop()
        todos.append(pid)
        fila.extend(filhos.get(pid, []))
    return todos


def segundos_de_cpu(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
            total += int(campos[11]) + int(campos[12])
        except OSError:
            pass
    return total / TICKS


def memoria_mb(pid, campos):
    total = 0
    for p in arvore(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                total += sum(int(l.split()[1]) for l in f if l.startswith(campos))
        except OSError:
            pass
    return total / 1024


def pss_mb(pid):
    """PSS and the private part of it: PSS moves with whatever else maps the same libraries."""
    return memoria_mb(pid, ("Pss:",)), memoria_mb(pid, ("Private_Clean:", "Private_Dirty:"))


# 1,000 page calls of `estado`, one after another; the median and the 99th percentile in ms.
RODADAS_ESTADO = """
    const t = [];
    for (let i = 0; i < 1000; i++) {
        const a = performance.now();
        await window.__VELKORA__.invoke('estado', {});
        t.push(performance.now() - a);
    }
    t.sort((x, y) => x - y);
    return [t[499], t[989]];"""


def rodadas_estado(p):
    r = p._chamar("Avaliar", GLib.Variant("(ss)", ("main", RODADAS_ESTADO)), 600000)
    return json.loads(r[0])


def uso_de_cpu(pid, segundos):
    """Share of one core the whole tree used over the span."""
    antes = {p: segundos_de_cpu([p]) for p in arvore(pid)}
    inicio = time.monotonic()
    time.sleep(segundos)
    gasto = sum(segundos_de_cpu([p]) - antes.get(p, 0) for p in arvore(pid))
    return 100 * gasto / (time.monotonic() - inicio)


# ---- one run of each program --------------------------------------------------------------------

class Rodada:
    def __init__(self, tela, servico, binario, paginas):
        self.tela, self.servico, self.binario, self.paginas = tela, servico, binario, paginas

    def pedido(self, caminho, depois):
        def achar():
            return next((r for r in self.servico.pedidos() if r["caminho"] == caminho and r["quando"] >= depois), None)
        return esperar_ate(achar, 60, 0.01, o_que="o pedido de " + caminho)

    def cliente(self, sessao=True):
        self.servico.comando(cmd="limpar")
        p = Programa(self.tela, self.binario)
        if sessao:
            assert self.servico.comando(cmd="sessao", token=TOKEN, email=CONTA)["ok"]
            p.escrever_sessao(TOKEN)
            p.escrever_perfil(PERFIL)
        return p

    def minibrowser(self, url):
        """MiniBrowser is one instance per session bus, so each gets a bus of its own: a start never
        hands its address to a previous one that is still going away."""
        p = Programa(self.tela, self.binario)
        p.registro = os.path.join(p.casa, "minibrowser.log")
        p.bus = subprocess.Popen(["dbus-daemon", "--config-file=" + os.path.join(self.tela.pasta, "bus.conf"),
                                  "--nofork", "--print-address=1"], stdout=subprocess.PIPE, text=True)
        endereco = p.bus.stdout.readline().strip()
        with open(p.registro, "w") as registro:
            p.proc = subprocess.Popen([MINIBROWSER, url], env=p.ambiente(DBUS_SESSION_BUS_ADDRESS=endereco),
                                      stdout=registro, stderr=subprocess.STDOUT)
        return p

    @staticmethod
    def parar_minibrowser(p):
        parar(p.proc)
        parar(p.bus)

    def minibrowser_no_inicio(self):
        """MiniBrowser once it has asked for the start page, and when it asked. A start that never
        asks (seldom, on a loaded machine) is stopped and tried once more, its output kept."""
        for tentativa in (1, 2):
            self.servico.comando(cmd="limpar")
            t0 = time.time()
            p = self.minibrowser(INICIO)
            try:
                return p, self.pedido("/tandro/", t0)["quando"] - t0
            except AssertionError:
                self.parar_minibrowser(p)
                with open(p.registro) as f:
                    print(f"MiniBrowser never asked for the start page (try {tentativa}; Xvfb "
                          f"{'running' if self.tela.xvfb.poll() is None else 'ended'}):\n" + f.read()[-2000:],
                          file=sys.stderr)
                if tentativa == 2:
                    raise

    def inicio_cliente(self):
        """Spawn to the start page requested with a held session; the tree's PSS 3 s later;
        then `estado` round trips from the service's page."""
        p = self.cliente()
        t0 = time.time()
        p.iniciar(esperar=False)
        try:
            t = self.pedido("/tandro/", t0)["quando"] - t0
            time.sleep(3)
            pss = pss_mb(p.proc.pid)
            esperar_ate(lambda: (p.janela() or {}).get("url") == INICIO, 30, o_que="a página inicial")
            p.esperar_js("document.readyState === 'complete'", 30)
            return t, pss, rodadas_estado(p)
        finally:
            p.terminar()

    def inicio_minibrowser(self):
        p, t = self.minibrowser_no_inicio()
        try:
            time.sleep(3)
            return t, pss_mb(p.proc.pid)
        finally:
            self.parar_minibrowser(p)

    def pintura_cliente(self):
        """Spawn to the entry page's first contentful paint, without a session."""
        p = self.cliente(sessao=False)
        t0 = time.time()
        p.iniciar()
        try:
            quando = p.esperar_js("(performance.getEntriesByName('first-contentful-paint')[0] || {}).startTime"
                                  " !== undefined && performance.timeOrigin"
                                  " + performance.getEntriesByName('first-contentful-paint')[0].startTime", 30)
            return quando / 1000 - t0
        finally:
            p.terminar()

    def pintura_minibrowser(self):
        self.paginas.marcas.clear()
        t0 = time.time()
        p = self.minibrowser(self.paginas.base + "pintura.html")
        try:
            return esperar_ate(lambda: list(self.paginas.marcas), 30, 0.01, o_que="a pintura")[0] - t0
        finally:
            self.parar_minibrowser(p)

    def oculto_cliente(self, segundos):
        """CPU of the tree while hidden and signed in, once the start has settled."""
        p = self.cliente()
        p.iniciar("--oculto")
        try:
            time.sleep(5)
            return uso_de_cpu(p.proc.pid, segundos)
        finally:
            p.terminar()

    def ocioso_minibrowser(self, segundos):
        p, _ = self.minibrowser_no_inicio()
        try:
            time.sleep(3)
            return uso_de_cpu(p.proc.pid, segundos)
        finally:
            self.parar_minibrowser(p)

    def entrada_cliente(self, segundos):
        """The entry page visible and idle: CPU of the tree, then 1,000 `estado` round trips."""
        p = self.cliente(sessao=False)
        p.iniciar()
        try:
            p.esperar_js("document.body.className === 'e-login'", 30)
            time.sleep(2)
            cpu = uso_de_cpu(p.proc.pid, segundos)
            return cpu, rodadas_estado(p)
        finally:
            p.terminar()

    def caixas_minibrowser(self, segundos):
        p = self.minibrowser(self.paginas.base + "duas-caixas.html")
        try:
            time.sleep(4)
            return uso_de_cpu(p.proc.pid, segundos)
        finally:
            self.parar_minibrowser(p)


# ---- the table ----------------------------------------------------------------------------------

def mediana(valores):
    return statistics.median(valores) if valores else float("nan")


def maquina():
    modelo = ""
    try:
        with open("/proc/cpuinfo") as f:
            modelo = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    with open("/proc/meminfo") as f:
        memoria = int(f.readline().split()[1]) // 1024 // 1024
    with open("/proc/loadavg") as f:
        carga = f.read().split()[0]
    return f"{modelo}, {os.cpu_count()} CPUs, {memoria} GB, {platform.system()} {platform.release()}, load {carga}"


# The two environments every figure is taken in: as a user starts each program, and with
# WebKit's compositing off for both (what the end-to-end harness sets).
CAMINHOS = {
    "padrao": ("default environment (what a user gets)",
               {"ini": "≤ 1.0×", "pss": "≤ 1.0×", "oc": "< 0.2 %", "ent": "≤ 1.0×"}),
    "sem-compositing": ("WEBKIT_DISABLE_COMPOSITING_MODE=1 for both",
                        {"ini": "≤ 1.0×", "pss": "≤ 1.0×", "oc": "< 0.2 %", "ent": "≤ 2×"}),
}
CHAVES = ("ini_c", "ini_m", "pss_c", "pss_m", "pin_c", "pin_m", "oc_c", "oc_m", "ent_c", "cx_m", "uss_c", "uss_m",
          "p50e", "p99e", "p50s", "p99s")


def nova_tela(caminho):
    tela = Tela()
    if caminho == "padrao":
        tela.env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
    return tela


def uma_rodada(i, tela, servico, binario, paginas, opcoes, v):
    r = Rodada(tela, servico, binario, paginas)
    # Alternate which program goes first, so neither always meets a warmer machine.
    pares = [(r.inicio_cliente, r.inicio_minibrowser), (r.pintura_cliente, r.pintura_minibrowser)]
    for cliente, mini in pares:
        for f in ((cliente, mini) if i % 2 == 0 else (mini, cliente)):
            resultado = f()
            if f == r.inicio_cliente:
                v["ini_c"].append(resultado[0])
                v["pss_c"].append(resultado[1][0])
                v["uss_c"].append(resultado[1][1])
                v["p50s"].append(resultado[2][0])
                v["p99s"].append(resultado[2][1])
            elif f == r.inicio_minibrowser:
                v["ini_m"].append(resultado[0])
                v["pss_m"].append(resultado[1][0])
                v["uss_m"].append(resultado[1][1])
            elif f == r.pintura_cliente:
                v["pin_c"].append(resultado)
            else:
                v["pin_m"].append(resultado)
    cpu, (p50, p99) = r.entrada_cliente(opcoes.cpu_segundos)
    v["ent_c"].append(cpu)
    v["p50e"].append(p50)
    v["p99e"].append(p99)
    v["cx_m"].append(r.caixas_minibrowser(opcoes.cpu_segundos))
    if opcoes.oculto_segundos > 0:
        v["oc_c"].append(r.oculto_cliente(opcoes.oculto_segundos))
        v["oc_m"].append(r.ocioso_minibrowser(opcoes.oculto_segundos))


def tabela(titulo, alvos, v, opcoes):
    m = {k: mediana(x) for k, x in v.items()}

    def linha(nome, c, mb, unidade, alvo, razao=True):
        proporcao = f"{c / mb:.2f}×" if razao and mb else ""
        print(f"| {nome} | {c:.{2 if unidade == 's' else 1}f} {unidade} | "
              + (f"{mb:.{2 if unidade == 's' else 1}f} {unidade}" if mb == mb else "—")
              + f" | {proporcao} | {alvo} |")

    print(f"\n{titulo}:\n")
    print("| figure | client | MiniBrowser | ratio | target |")
    print("|---|---|---|---|---|")
    linha("start, spawn → start page requested (held session)", m["ini_c"], m["ini_m"], "s", alvos["ini"])
    linha("start, spawn → entry page painted (no session; MiniBrowser: a plain page)", m["pin_c"], m["pin_m"],
          "s", "")
    linha("PSS of the process tree, 3 s after the start page", m["pss_c"], m["pss_m"], "MB", alvos["pss"])
    linha("private memory of the process tree, same moment", m["uss_c"], m["uss_m"], "MB", "")
    if opcoes.oculto_segundos > 0:
        linha(f"CPU over {opcoes.oculto_segundos:g} s, hidden and signed in (MiniBrowser: start page shown)",
              m["oc_c"], m["oc_m"], "%", alvos["oc"], razao=False)
    linha(f"CPU over {opcoes.cpu_segundos:g} s, entry page visible and idle (MiniBrowser: two animated boxes)",
          m["ent_c"], m["cx_m"], "%", alvos["ent"])
    for onde, k in (("the service's page", "s"), ("the entry page", "e")):
        print(f"| `estado` round trip from {onde}, p50 / p99 of 1,000 | {m['p50' + k]:.2f} / {m['p99' + k]:.2f} ms"
              " | — | | p99 ≤ 2 ms |")


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--binario", required=True)
    args.add_argument("--vezes", type=int, default=5)
    args.add_argument("--oculto-segundos", type=float, default=120)
    args.add_argument("--cpu-segundos", type=float, default=20)
    args.add_argument("--caminhos", choices=("ambos", *CAMINHOS), default="ambos",
                      help="the environments to measure in (default: both)")
    args.add_argument("--rapido", action="store_true",
                      help="a quick look, not figures to keep: 1 run, 10 s hidden, 5 s of CPU")
    opcoes = args.parse_args()
    if opcoes.rapido:
        opcoes.vezes, opcoes.oculto_segundos, opcoes.cpu_segundos = 1, 10, 5
    if not os.access(MINIBROWSER, os.X_OK):
        sys.exit(f"MiniBrowser not found at {MINIBROWSER} (package libwebkit2gtk-4.1-0)")
    caminhos = list(CAMINHOS) if opcoes.caminhos == "ambos" else [opcoes.caminhos]

    servico, paginas = Servico(), Paginas()
    tela = None
    v = {c: {k: [] for k in CHAVES} for c in caminhos}
    try:
        for i in range(opcoes.vezes):
            # The environments take turns within each run, the first one alternating too.
            for caminho in (caminhos if i % 2 == 0 else caminhos[::-1]):
                print(f"run {i + 1}/{opcoes.vezes}, {caminho}", file=sys.stderr, flush=True)
                # A display and a bus of its own for every run: nothing one run leaves behind meets the next.
                tela = nova_tela(caminho)
                uma_rodada(i, tela, servico, os.path.abspath(opcoes.binario), paginas, opcoes, v[caminho])
                tela.fechar()
                tela = None
    finally:
        servico.fechar()
        if tela is not None:
            tela.fechar()
        paginas.servidor.shutdown()

    print(f"\nMedians of {opcoes.vezes} alternating runs; {maquina()}.")
    for caminho in caminhos:
        titulo, alvos = CAMINHOS[caminho]
        tabela(titulo, alvos, v[caminho], opcoes)


if __name__ == "__main__":
    main()
