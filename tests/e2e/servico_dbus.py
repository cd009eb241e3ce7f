"""What the fake desktop services share: own a well-known name on the session bus with one
object, say "PRONTO" once the name is owned, and end when stdin closes (or when the name is
lost). A service that reads stdin itself passes its own reader."""
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def servir(nome, caminho, xml, chamar, ler_propriedade=None, ler_entrada=None):
    laco = GLib.MainLoop()
    info = Gio.DBusNodeInfo.new_for_xml(xml)
    conexao = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    conexao.register_object(caminho, info.interfaces[0], chamar, ler_propriedade, None)
    Gio.bus_own_name_on_connection(conexao, nome, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("PRONTO", flush=True), lambda *_: laco.quit())

    def entrada(canal, condicao):
        if condicao & GLib.IO_HUP:
            laco.quit()
            return False
        if ler_entrada:
            ler_entrada(canal.readline())
        return True

    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP if ler_entrada else GLib.IO_HUP, entrada)
    laco.run()
