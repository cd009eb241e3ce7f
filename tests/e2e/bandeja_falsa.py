#!/usr/bin/env python3
"""A fake tray host on the session bus: owns org.kde.StatusNotifierWatcher, records the
items that register and prints one JSON line per event:
  {"evento": "registro", "servico": ..., "caminho": ...}  an item registered;
  {"evento": "dica", "servico": ..., "dica": ...}         an item sent NewToolTip (its new title).
It prints "PRONTO" once the name is owned, and ends when its stdin closes."""
import json

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from servico_dbus import servir  # noqa: E402

XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>"""

itens = []


def escrever(**evento):
    print(json.dumps(evento), flush=True)


def ler_dica(conexao, servico, caminho):
    try:
        r = conexao.call_sync(servico, caminho, "org.freedesktop.DBus.Properties", "Get",
                              GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "ToolTip")), None,
                              Gio.DBusCallFlags.NO_AUTO_START, 5000, None)
        return r.unpack()[0][2]
    except GLib.Error as e:
        return "erro: " + e.message


def registrar(conexao, remetente, arg):
    # The argument is a bus name (the item sits at /StatusNotifierItem) or an object path
    # on the caller's own connection.
    if arg.startswith("/"):
        servico, caminho = remetente, arg
    else:
        servico, caminho = arg, "/StatusNotifierItem"
    itens.append(servico + caminho)

    def nova_dica(con, remet, cam, interface, sinal, params):
        escrever(evento="dica", servico=servico, dica=ler_dica(conexao, servico, caminho))

    conexao.signal_subscribe(servico, "org.kde.StatusNotifierItem", "NewToolTip", caminho, None,
                             Gio.DBusSignalFlags.NONE, nova_dica)
    conexao.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                        "StatusNotifierItemRegistered", GLib.Variant("(s)", (servico + caminho,)))
    escrever(evento="registro", servico=servico, caminho=caminho)


def chamar(conexao, remetente, caminho, interface, metodo, params, invocacao):
    if metodo == "RegisterStatusNotifierItem":
        invocacao.return_value(None)
        registrar(conexao, remetente, params.unpack()[0])
    else:
        invocacao.return_value(None)


def ler_propriedade(conexao, remetente, caminho, interface, nome):
    if nome == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", itens)
    if nome == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    if nome == "ProtocolVersion":
        return GLib.Variant("i", 0)
    return None


def main():
    servir("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", XML, chamar, ler_propriedade)


if __name__ == "__main__":
    main()
