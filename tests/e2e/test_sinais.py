"""Ending the program from outside, as a session logout or `kill` does."""
import errno
import json
import os
import signal

import pytest

from ambiente import esperar_ate


def ler_geometria(programa):
    with open(os.path.join(programa.pasta_config, ".window-state.json")) as f:
        return json.load(f)["main"]


@pytest.mark.parametrize("sinal", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP], ids=lambda s: s.name)
def test_sinal_encerra_como_o_menu(programa, sinal):
    programa.iniciar()
    main = programa.janela()
    programa.proc.send_signal(sinal)
    assert programa.esperar_fim() == 0, programa.saida
    salva = ler_geometria(programa)
    assert (salva["largura"], salva["altura"]) == (main["largura"], main["altura"])


def test_segundo_sinal_encerra_na_hora(programa):
    programa.iniciar()
    # The geometry file becomes a pipe with no writer, so the quit path waits in its read.
    arquivo = os.path.join(programa.pasta_config, ".window-state.json")
    os.makedirs(programa.pasta_config, exist_ok=True)
    if os.path.exists(arquivo):
        os.unlink(arquivo)
    os.mkfifo(arquivo)
    programa.proc.send_signal(signal.SIGTERM)

    def leitor_esperando():
        try:
            return os.open(arquivo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError as e:
            if e.errno == errno.ENXIO:
                return None
            raise
    escritor = esperar_ate(leitor_esperando, o_que="o caminho de saída parado no arquivo")
    try:
        assert programa.proc.poll() is None
        programa.proc.send_signal(signal.SIGTERM)
        assert programa.esperar_fim(limite=5) == -signal.SIGTERM
    finally:
        os.close(escritor)
