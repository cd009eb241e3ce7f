#!/usr/bin/env python3
"""A fake file manager on the session bus: owns org.freedesktop.FileManager1, prints one
JSON line per ShowItems call and keeps the call unanswered until a line "responder"
arrives on stdin. It prints "PRONTO" once the name is owned."""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>"""

pendentes = []


def chamar(conexao, remetente, caminho, interface, metodo, params, invocacao):
    itens, _ = params.unpack()
    print(json.dumps({"itens": itens}), flush=True)
    pendentes.append(invocacao)


def ler(canal, condicao):
    if condicao & GLib.IO_HUP:
        laco.quit()
        return False
    if canal.readline().strip() == "responder":
        while pendentes:
            pendentes.pop(0).return_value(None)
    return True


laco = GLib.MainLoop()


def main():
    info = Gio.DBusNodeInfo.new_for_xml(XML)
    conexao = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    conexao.register_object("/org/freedesktop/FileManager1", info.interfaces[0], chamar, None, None)
    Gio.bus_own_name_on_connection(conexao, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("PRONTO", flush=True), lambda *_: laco.quit())
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP, ler)
    laco.run()


if __name__ == "__main__":
    main()
