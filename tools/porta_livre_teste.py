#!/usr/bin/env python3
"""The port check: silent on a free port, one line naming the port on a held one."""

import socket
import subprocess
import sys
import unittest
from pathlib import Path

CHECK = Path(__file__).with_name("porta_livre.py")


def rodar(porta):
    r = subprocess.run([sys.executable, str(CHECK), f"http://127.0.0.1:{porta}/"], capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr


class PortaLivre(unittest.TestCase):
    def test_porta_ocupada_e_livre(self):
        with socket.socket() as ouvinte:
            ouvinte.bind(("127.0.0.1", 0))
            ouvinte.listen()
            porta = ouvinte.getsockname()[1]
            codigo, saida, erro = rodar(porta)
            self.assertEqual((codigo, saida), (1, ""))
            self.assertEqual(len(erro.splitlines()), 1)
            self.assertIn(f"port {porta} ", erro)
        # The listener is gone: the same port is free again, even with the closed socket lingering.
        self.assertEqual(rodar(porta), (0, "", ""))


if __name__ == "__main__":
    unittest.main()
