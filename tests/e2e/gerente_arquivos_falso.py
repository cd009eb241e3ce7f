#!/usr/bin/env python3
"""A fake file manager on the session bus: owns org.freedesktop.FileManager1, prints one
JSON line per ShowItems call and keeps the call unanswered until a line "responder"
arrives on stdin. It prints "PRONTO" once the name is owned."""
import json

from servico_dbus import servir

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


def ler(linha):
    if linha.strip() == "responder":
        while pendentes:
            pendentes.pop(0).return_value(None)


def main():
    servir("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", XML, chamar, ler_entrada=ler)


if __name__ == "__main__":
    main()
