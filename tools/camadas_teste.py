#!/usr/bin/env python3
"""The layering check on small trees: it must fail on each kind of wrong include."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("camadas.py")

# A tree that keeps every rule: src/b above src/a, app/ above both.
LIMPA = {
    "base/r.hpp": "#pragma once\n",
    "base/r.cpp": '#include "base/r.hpp"\n',
    "platform/p.hpp": '#include "base/r.hpp"\n#include <vector>\n',
    "src/a/a.hpp": '#include "platform/p.hpp"\n',
    "src/a/a.cpp": '#include "a/a.hpp"\n#include "gerado.hpp"\n',
    "src/b/b.cpp": '#include "a/a.hpp"\n#include "b.hpp"\n',
    "src/b/b.hpp": "",
    "app/run.cpp": '#include "b/b.hpp"\n#include "app/run.hpp"\n',
    "app/run.hpp": "",
}


def rodar(arquivos, regra):
    with tempfile.TemporaryDirectory() as pasta:
        raiz = Path(pasta)
        for nome, texto in arquivos.items():
            (raiz / nome).parent.mkdir(parents=True, exist_ok=True)
            (raiz / nome).write_text(texto)
        r = subprocess.run([sys.executable, str(CHECK), str(raiz), regra], capture_output=True, text=True)
        return r.returncode, r.stdout


class Camadas(unittest.TestCase):
    def test_arvore_limpa_passa_em_todas_as_regras(self):
        for regra in ("unidades", "base", "plataforma"):
            with self.subTest(regra=regra):
                self.assertEqual(rodar(LIMPA, regra), (0, f"{regra}: ok\n"))

    def test_cada_include_errado_falha_e_e_nomeado(self):
        casos = [
            # (regra, file changed, its new text, text the report must hold)
            ("unidades", "src/a/a.cpp", '#include "b/b.hpp"\n', "include cycle between src/a, src/b"),
            ("unidades", "src/a/a.cpp", '  #  include "../b/b.hpp"\n', "include cycle between src/a, src/b"),
            ("unidades", "src/a/a.cpp", '#include "app/run.hpp"\n', "src/a/a.cpp:1: includes the start-up folder"),
            ("plataforma", "platform/p.hpp", '\n#include "a/a.hpp"\n', "platform/p.hpp:2: platform/ includes src/a"),
            ("plataforma", "platform/p.hpp", '#include "app/run.hpp"\n', "platform/ includes app"),
            ("plataforma", "platform/p.hpp", '#include "c/sumido.hpp"\n', ""),
            ("plataforma", "platform/p.hpp", '#include "a/sumido.hpp"\n', "unresolved project include a/sumido.hpp"),
            ("base", "base/r.cpp", '#include "platform/p.hpp"\n', "base/r.cpp:1: base/ includes platform"),
            ("base", "base/r.cpp", '#include "a/a.hpp"\n', "base/ includes src/a"),
        ]
        for regra, nome, texto, esperado in casos:
            with self.subTest(regra=regra, texto=texto):
                codigo, saida = rodar({**LIMPA, nome: texto}, regra)
                if esperado:
                    self.assertEqual(codigo, 1, saida)
                    self.assertIn(esperado, saida)
                else:
                    # An include that names no project folder is a system or generated header.
                    self.assertEqual(codigo, 0, saida)

    def test_ciclo_longo_lista_cada_aresta(self):
        arvore = {
            **LIMPA,
            "src/c/c.cpp": '#include "b/b.hpp"\n',
            "src/a/a.cpp": '#include "c/c.hpp"\n',
            "src/c/c.hpp": "",
        }
        codigo, saida = rodar(arvore, "unidades")
        self.assertEqual(codigo, 1)
        self.assertIn("include cycle between src/a, src/b, src/c", saida)
        for aresta in ("src/a -> src/c", "src/b -> src/a", "src/c -> src/b"):
            self.assertIn(aresta, saida)


if __name__ == "__main__":
    unittest.main()
