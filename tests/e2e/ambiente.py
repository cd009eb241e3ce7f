"""What the end-to-end tests run in: Xvfb, a private session bus, the fake service
and the real program, each started here and stopped by its pid."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IDENTIFICADOR = "br.com.velkora.teste.tandrel"
CAMINHO_AUTOMACAO = "/br/com/velkora/Automacao"
INTERFACE_AUTOMACAO = "br.com.velkora.Automacao"
# Where GApplication exports the application's actions and menus.
CAMINHO_APP = "/" + IDENTIFICADOR.replace(".", "/")

CONFIG_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def esperar_ate(predicado, limite=15.0, passo=0.05, o_que="a condição"):
    fim = time.monotonic() + limite
    ultimo = None
    while time.monotonic() < fim:
        ultimo = predicado()
        if ultimo:
            return ultimo
        time.sleep(passo)
    raise AssertionError(f"esperou {limite}s por {o_que}; último valor: {ultimo!r}")


def parar(proc, sinal=signal.SIGTERM, limite=5.0):
    if proc is None or proc.poll() is not None:
        return
    try:
        proc.send_signal(sinal)
        proc.wait(limite)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Tela:
    """Xvfb and a private session bus with no service directories."""

    def __init__(self):
        self.pasta = tempfile.mkdtemp(prefix="velkora-e2e-")
        leitor, escritor = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escritor), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(escritor,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(escritor)
        with os.fdopen(leitor) as f:
            self.display = ":" + f.readline().strip()
        conf = os.path.join(self.pasta, "bus.conf")
        with open(conf, "w") as f:
            f.write(CONFIG_BUS)
        self.bus = subprocess.Popen(["dbus-daemon", "--config-file=" + conf, "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, text=True)
        self.endereco = self.bus.stdout.readline().strip()
        self.env = dict(os.environ)
        self.env.update(DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.endereco, NO_AT_BRIDGE="1",
                        GTK_A11Y="none", WEBKIT_DISABLE_COMPOSITING_MODE="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.conexao = Gio.DBusConnection.new_for_address_sync(
            self.endereco,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def fechar(self):
        self.conexao.close_sync(None)
        parar(self.bus)
        parar(self.xvfb)


class ProcessoFalso:
    """A fake desktop service (one of the *_falso(s).py scripts beside this file) on the private
    bus: started here, ready once it says so, each JSON line it prints kept in order."""

    def __init__(self, tela, script, *args):
        self.tela = tela
        self.proc = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), script), *args],
            env=tela.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        assert self.proc.stdout.readline().strip() == "PRONTO"
        self.linhas = []
        self._trava = threading.Lock()
        self._leitor = threading.Thread(target=self._ler, daemon=True)
        self._leitor.start()

    def _ler(self):
        for linha in self.proc.stdout:
            with self._trava:
                self.linhas.append(json.loads(linha))

    def todas(self):
        with self._trava:
            return list(self.linhas)

    def enviar(self, linha):
        self.proc.stdin.write(linha + "\n")
        self.proc.stdin.flush()

    def fechar(self):
        parar(self.proc)


class Notificacoes(ProcessoFalso):
    """A fake notification server; todas() is what the client posted, pedidos_capacidades() how
    often it asked what the server can do."""

    def __init__(self, tela, capacidades=()):
        super().__init__(tela, "notificacoes_falsas.py", *capacidades)

    def todas(self):
        return [n for n in super().todas() if "capacidades_pedidas" not in n]

    def pedidos_capacidades(self):
        return len([n for n in super().todas() if "capacidades_pedidas" in n])


class Emblema:
    """Listens on the bus for the launcher-entry Update signals that carry the badge."""

    def __init__(self, tela):
        self.recebidos = []
        self._trava = threading.Lock()
        self._contexto = GLib.MainContext.new()
        self._laco = GLib.MainLoop.new(self._contexto, False)
        self._conexao = tela.conexao
        pronto = threading.Event()

        def rodar():
            self._contexto.push_thread_default()
            assinatura = self._conexao.signal_subscribe(
                None, "com.canonical.Unity.LauncherEntry", "Update", None, None, Gio.DBusSignalFlags.NONE,
                self._sinal)
            pronto.set()
            self._laco.run()
            self._conexao.signal_unsubscribe(assinatura)
            self._contexto.pop_thread_default()

        self._linha = threading.Thread(target=rodar, daemon=True)
        self._linha.start()
        pronto.wait(5)
        # A round trip after the subscription: the bus has its match rule before anything starts.
        self._conexao.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                                None, None, Gio.DBusCallFlags.NONE, 5000, None)

    def _sinal(self, _conexao, remetente, _caminho, _interface, _sinal, parametros):
        uri, props = parametros.unpack()
        with self._trava:
            self.recebidos.append({"remetente": remetente, "app": uri, **props})

    def todos(self, app=None):
        """Every Update so far, optionally only those of one desktop entry ("<identifier>.desktop")."""
        with self._trava:
            return [r for r in self.recebidos if app is None or r["app"] == "application://" + app]

    def fechar(self):
        fonte = GLib.idle_source_new()
        fonte.set_callback(lambda *_: self._laco.quit() or False)
        fonte.attach(self._contexto)
        self._linha.join(5)


def _chamar_bus(conexao, servico, caminho, interface, metodo, params=None, limite=10000):
    r = conexao.call_sync(servico, caminho, interface, metodo, params, None, Gio.DBusCallFlags.NO_AUTO_START,
                          limite, None)
    return r.unpack() if r is not None else None


class Bandeja(ProcessoFalso):
    """A fake tray host (tests/e2e/bandeja_falsa.py) owning org.kde.StatusNotifierWatcher.
    It records the items that register and their NewToolTip signals; the reads and clicks
    below go from the test process straight to the registered item over the bus."""

    def __init__(self, tela):
        super().__init__(tela, "bandeja_falsa.py")

    def _de(self, tipo):
        return [e for e in self.todas() if e["evento"] == tipo]

    def registros(self):
        return self._de("registro")

    def esperar_registro(self, limite=15.0):
        """The last item that registered: (bus name, object path)."""
        r = esperar_ate(self.registros, limite, o_que="o registro do ícone")[-1]
        return r["servico"], r["caminho"]

    def _item(self):
        return self.esperar_registro()

    def propriedade(self, nome):
        servico, caminho = self._item()
        return _chamar_bus(self.tela.conexao, servico, caminho, "org.freedesktop.DBus.Properties", "Get",
                           GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", nome)))[0]

    def dica(self):
        """The tooltip's title as the item serves it now."""
        return self.propriedade("ToolTip")[2]

    tooltip = dica

    def dicas_recebidas(self):
        """The tooltip titles read after each NewToolTip signal, in order."""
        return [e["dica"] for e in self._de("dica")]

    def esperar_dica(self, texto, limite=15.0):
        """Waits for a NewToolTip after which the tooltip's title is the text."""
        return esperar_ate(lambda: texto in self.dicas_recebidas(), limite, o_que=f"a dica {texto!r}")

    def _chamar_item(self, metodo, params):
        servico, caminho = self._item()
        return _chamar_bus(self.tela.conexao, servico, caminho, "org.kde.StatusNotifierItem", metodo, params)

    def ativar(self):
        """A left click on the icon."""
        self._chamar_item("Activate", GLib.Variant("(ii)", (0, 0)))

    def menu_contexto(self):
        """A right click on the icon."""
        self._chamar_item("ContextMenu", GLib.Variant("(ii)", (0, 0)))

    def _chamar_menu(self, metodo, params):
        servico, _ = self._item()
        return _chamar_bus(self.tela.conexao, servico, self.propriedade("Menu"), "com.canonical.dbusmenu", metodo,
                           params)

    def layout(self):
        """The menu's entries in order: dicts with id, the item's properties and filhos."""
        def converter(no):
            ident, props, filhos = no
            return dict(props, id=ident, filhos=[converter(f) for f in filhos])
        _, raiz = self._chamar_menu("GetLayout", GLib.Variant("(iias)", (0, -1, [])))
        return converter(raiz)["filhos"]

    def entrada(self, rotulo):
        return next(e for e in self.layout() if e.get("label") == rotulo)

    def abrir_menu(self, como="AboutToShow"):
        """Says the menu is opening, as a tray host does: by AboutToShow or by an "opened" event."""
        if como == "AboutToShow":
            self._chamar_menu("AboutToShow", GLib.Variant("(i)", (0,)))
        else:
            self._chamar_menu("Event", GLib.Variant("(isvu)", (0, "opened", GLib.Variant("i", 0), 0)))

    def clicar(self, rotulo):
        """Clicks the menu entry with this label, as a tray host does."""
        ident = self.entrada(rotulo)["id"]
        self._chamar_menu("Event", GLib.Variant("(isvu)", (ident, "clicked", GLib.Variant("i", 0), 0)))


def ler_menubar(conexao, servico, caminho_app):
    """The GtkApplication menu bar exported at <app path>/menus/menubar (org.gtk.Menus):
    a list of submenus {"rotulo", "itens"}, each item {"rotulo", "acao", "alvo"} or "---"
    where a section ends."""
    caminho = caminho_app + "/menus/menubar"
    menus = {}
    pedidos = set()

    def pedir(grupo):
        if grupo in pedidos:
            return
        pedidos.add(grupo)
        for g, m, itens in _chamar_bus(conexao, servico, caminho, "org.gtk.Menus", "Start",
                                       GLib.Variant("(au)", ([grupo],)))[0]:
            menus[(g, m)] = itens

    def itens_de(chave):
        pedir(chave[0])
        saida = []
        for item in menus.get(chave, []):
            if ":section" in item:
                if saida and saida[-1] != "---":
                    saida.append("---")
                saida.extend(itens_de(tuple(item[":section"])))
            elif ":submenu" in item:
                saida.append({"rotulo": item.get("label"), "itens": itens_de(tuple(item[":submenu"]))})
            else:
                saida.append({"rotulo": item.get("label"), "acao": item.get("action"), "alvo": item.get("target")})
        while saida and saida[-1] == "---":
            saida.pop()
        return saida

    try:
        return itens_de((0, 0))
    finally:
        _chamar_bus(conexao, servico, caminho, "org.gtk.Menus", "End", GLib.Variant("(au)", (sorted(pedidos),)))


def ler_acoes(conexao, servico, caminho_app):
    """The application's actions (org.gtk.Actions): name -> (enabled, parameter type)."""
    todas = _chamar_bus(conexao, servico, caminho_app, "org.gtk.Actions", "DescribeAll")[0]
    return {nome: (d[0], d[1]) for nome, d in todas.items()}


class Servico:
    """The fake service on the test build's loopback port, scripted through its stdin."""

    def __init__(self, porta=18931, contas=None):
        args = [sys.executable, os.path.join(RAIZ, "tests", "servico", "servico_falso.py"), "--porta", str(porta)]
        for c in contas or []:
            args += ["--conta", c]
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        linha = self.proc.stdout.readline()
        assert linha.startswith("PRONTO"), linha

    def comando(self, **cmd):
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def pedidos(self):
        r = self.comando(cmd="pedidos")
        return r.get("pedidos", r) if isinstance(r, dict) else r

    def fechar(self):
        parar(self.proc)


class Programa:
    """The real client built for the loopback origin, with its own home folders."""

    def __init__(self, tela, binario, casa=None, identificador=IDENTIFICADOR):
        self.tela = tela
        self.binario = binario
        self.identificador = identificador
        self.casa = casa or tempfile.mkdtemp(prefix="velkora-casa-", dir=tela.pasta)
        self.config = os.path.join(self.casa, ".config")
        self.dados = os.path.join(self.casa, ".local", "share")
        self.proc = None
        self.saida = ""
        self._instalar_navegador_falso()

    def _instalar_navegador_falso(self):
        """The default application for http, https and mailto writes the address to a file."""
        self.arquivo_abertos = os.path.join(self.casa, "abertos.txt")
        apps = os.path.join(self.dados, "applications")
        os.makedirs(apps, exist_ok=True)
        os.makedirs(self.config, exist_ok=True)
        script = os.path.join(self.casa, "abrir.sh")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%s\\n" "$1" >> "' + self.arquivo_abertos + '"\n')
        os.chmod(script, 0o755)
        with open(os.path.join(apps, "navegador-falso.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Navegador falso\nExec=" + script + " %u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                f"x-scheme-handler/{e}=navegador-falso.desktop\n" for e in ("http", "https", "mailto")))

    def abertos(self):
        """Addresses handed to the system's default application so far."""
        try:
            with open(self.arquivo_abertos) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    @property
    def pasta_config(self):
        return os.path.join(self.config, self.identificador)

    @property
    def pasta_dados(self):
        return os.path.join(self.dados, self.identificador)

    def ambiente(self, **extra):
        """The program's environment; an extra variable given as None is left out."""
        env = dict(self.tela.env)
        env.update(HOME=self.casa, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.dados,
                   XDG_CACHE_HOME=os.path.join(self.casa, ".cache"))
        env.update(extra)
        return {k: v for k, v in env.items() if v is not None}

    def iniciar(self, *args, esperar=True, prefixo=(), **extra):
        """Starts the program (after the command `prefixo`, which must exec it in its own process)."""
        self.proc = subprocess.Popen([*prefixo, self.binario, *args], env=self.ambiente(**extra),
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if esperar:
            esperar_ate(lambda: self._janelas_ou_none() or self.proc.poll() is not None, 20,
                        o_que="a janela main")
            assert self.proc.poll() is None, self.terminar()
        return self

    def rodar(self, *args, limite=20, **extra):
        """Runs another launch to its end and returns (code, output, seconds)."""
        inicio = time.monotonic()
        r = subprocess.run([self.binario, *args], env=self.ambiente(**extra), capture_output=True, text=True,
                           timeout=limite)
        return r.returncode, r.stdout + r.stderr, time.monotonic() - inicio

    def _chamar(self, metodo, params=None, limite=10000):
        r = self.tela.conexao.call_sync(self.identificador, CAMINHO_AUTOMACAO, INTERFACE_AUTOMACAO, metodo, params,
                                        None, Gio.DBusCallFlags.NO_AUTO_START, limite, None)
        return r.unpack() if r is not None else None

    def _janelas_ou_none(self):
        try:
            return json.loads(self._chamar("Janelas", None, 2000)[0])
        except GLib.Error:
            return None

    def janelas(self):
        return json.loads(self._chamar("Janelas")[0])

    def janela(self, rotulo="main"):
        return next((j for j in self.janelas() if j["rotulo"] == rotulo), None)

    def avaliar(self, corpo, rotulo="main", limite_ms=20000):
        """Runs the body of an async function in the page and returns its JSON result."""
        return json.loads(self._chamar("Avaliar", GLib.Variant("(ss)", (rotulo, corpo)), limite_ms)[0])

    def esperar_js(self, expressao, limite=15.0, rotulo="main"):
        # Each try is short: a script sent while a cross-site load swaps the page's process
        # may never be answered, and the next try reaches the new page.
        def tentar():
            try:
                return self.avaliar("return " + expressao, rotulo, limite_ms=2000)
            except GLib.Error:
                return None
        return esperar_ate(tentar, limite, o_que=expressao)

    def clicar(self, rotulo="main", seletor=None):
        """A left click in the middle of the window's page (or of the element the CSS selector
        finds, brought into view), as a person makes it: a real X input event (XTest), so the page
        gets the user activation, and the shell the press, that a script never has."""
        janela = self.janela(rotulo)
        xid = str(janela["xid"])
        env = self.ambiente()
        # No window manager stacks the windows: the one clicked comes to the top first.
        subprocess.run(["xdotool", "windowraise", xid], env=env, check=True, timeout=10)
        geo = dict(linha.split("=", 1) for linha in subprocess.run(
            ["xdotool", "getwindowgeometry", "--shell", xid], env=env, capture_output=True, text=True,
            check=True, timeout=10).stdout.split())
        largura, altura = int(geo["WIDTH"]), int(geo["HEIGHT"])
        # The page fills the bottom of the window, inside the borders the client draws.
        dentro = self.avaliar("return [innerWidth, innerHeight]", rotulo)
        borda = (largura - dentro[0]) // 2
        x, y = largura // 2, altura - borda - dentro[1] // 2
        if seletor is not None:
            ponto = self.avaliar("const e = document.querySelector(%s); e.scrollIntoView({ block: 'center' });"
                                 " const r = e.getBoundingClientRect();"
                                 " return [r.left + r.width / 2, r.top + r.height / 2]" % json.dumps(seletor), rotulo)
            x, y = borda + int(ponto[0]), altura - borda - dentro[1] + int(ponto[1])
        subprocess.run(["xdotool", "mousemove", "--window", xid, str(x), str(y), "click", "1"], env=env, check=True,
                       timeout=10)

    def emitir(self, nome, carga):
        self._chamar("Emitir", GLib.Variant("(ss)", (nome, json.dumps(carga))))

    def fechar_janela(self, rotulo="main"):
        self._chamar("Fechar", GLib.Variant("(s)", (rotulo,)))

    def focar(self, foco=True, rotulo="main"):
        self._chamar("Focar", GLib.Variant("(sb)", (rotulo, foco)))

    def inicio_automatico(self, ligado):
        """Switches the login entry through the shell's own facility; answers whether it is on."""
        return self._chamar("InicioAutomatico", GLib.Variant("(b)", (ligado,)))[0]

    def dica_bandeja(self, texto):
        """Sets the tray tooltip through the shell, as the unread count does; False without a tray."""
        return self._chamar("DicaBandeja", GLib.Variant("(s)", (texto,)))[0]

    def script_inicial(self, fonte, rotulo="main"):
        """Adds a script that runs before the page's own ones, from the next load on."""
        self._chamar("ScriptInicial", GLib.Variant("(ss)", (rotulo, fonte)))

    def desenho(self, rotulo="main"):
        """The hardware-acceleration policy the window's web view holds: "nunca", "sempre" or "sob-demanda"."""
        return self._chamar("Desenho", GLib.Variant("(s)", (rotulo,)))[0]

    def captura_falsa(self, rotulo="main"):
        """Gives the window's pages WebKit's fake camera and microphone."""
        self._chamar("CapturaFalsa", GLib.Variant("(s)", (rotulo,)))

    def sobre(self):
        """The About panel on screen (name, logo icon name, logo width), or None."""
        return json.loads(self._chamar("Sobre")[0])

    def foto(self, caminho, rotulo="main"):
        self._chamar("Foto", GLib.Variant("(ss)", (rotulo, caminho)), 20000)

    def esperar_fim(self, limite=10):
        self.proc.wait(limite)
        self.saida = self.proc.stdout.read()
        return self.proc.returncode

    def terminar(self):
        if self.proc is not None and self.proc.poll() is None:
            parar(self.proc)
        if self.proc is not None and self.proc.stdout:
            try:
                self.saida = self.proc.stdout.read()
            except ValueError:
                pass
        return self.saida

    def menubar(self):
        """The application menu as exported on the bus (see ler_menubar)."""
        return ler_menubar(self.tela.conexao, IDENTIFICADOR, CAMINHO_APP)

    def acao(self, nome, alvo=None):
        """Activates an application action over org.gtk.Actions, as a global menu does."""
        parametro = [GLib.Variant("s", alvo)] if alvo is not None else []
        _chamar_bus(self.tela.conexao, IDENTIFICADOR, CAMINHO_APP, "org.gtk.Actions", "Activate",
                    GLib.Variant("(sava{sv})", (nome, parametro, {})))

    def perfil(self):
        """perfil.json as stored now, or None when there is none."""
        try:
            with open(os.path.join(self.pasta_config, "perfil.json"), encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return None

    def escrever_perfil(self, texto):
        os.makedirs(self.pasta_config, exist_ok=True)
        with open(os.path.join(self.pasta_config, "perfil.json"), "w", encoding="utf-8") as f:
            f.write(texto)

    def escrever_sessao(self, token):
        os.makedirs(self.pasta_dados, exist_ok=True)
        caminho = os.path.join(self.pasta_dados, "sessao")
        with open(caminho, "w") as f:
            f.write(token)
        os.chmod(caminho, 0o600)
