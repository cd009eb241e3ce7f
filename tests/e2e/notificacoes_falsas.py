#!/usr/bin/env python3
"""A fake notification server on the session bus: owns org.freedesktop.Notifications
and prints one JSON line per Notify call
(application name, title, body, every hint, actions and time-out). It prints "PRONTO" once the name is owned.

    notificacoes_falsas.py [--atraso=S] [CAPABILITY ...]   what GetCapabilities answers (default: body
    sound), S seconds late
"""
import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import GLib  # noqa: E402

from servico_dbus import servir  # noqa: E402

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>"""

contador = [0]
ATRASO = float(sys.argv[1].split("=", 1)[1]) if sys.argv[1:2] and sys.argv[1].startswith("--atraso=") else 0
CAPACIDADES = [a for a in sys.argv[1:] if not a.startswith("--atraso=")] or ["body", "sound"]


def chamar(conexao, remetente, caminho, interface, metodo, params, invocacao):
    if metodo == "GetCapabilities":
        print(json.dumps({"capacidades_pedidas": True}), flush=True)
        resposta = GLib.Variant("(as)", (CAPACIDADES,))
        if ATRASO:
            GLib.timeout_add(int(ATRASO * 1000), lambda: invocacao.return_value(resposta) and False)
        else:
            invocacao.return_value(resposta)
    elif metodo == "GetServerInformation":
        invocacao.return_value(GLib.Variant("(ssss)", ("falso", "velkora", "1", "1.2")))
    elif metodo == "Notify":
        app, substitui, icone, titulo, corpo, acoes, dicas, tempo = params.unpack()
        contador[0] += 1
        # Every hint as sent; raw bytes (image data) as lists of numbers.
        print(json.dumps({"app": app, "substitui": substitui, "icone": icone, "titulo": titulo, "corpo": corpo,
                          "acoes": acoes, "dicas": dicas, "tempo": tempo, "remetente": remetente},
                         default=lambda v: list(v) if isinstance(v, (bytes, bytearray)) else repr(v)),
              flush=True)
        invocacao.return_value(GLib.Variant("(u)", (contador[0],)))
    else:
        invocacao.return_value(None)


def main():
    servir("org.freedesktop.Notifications", "/org/freedesktop/Notifications", XML, chamar)


if __name__ == "__main__":
    main()
