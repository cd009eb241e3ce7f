"""Ending the program from outside, as a session logout or `kill` does."""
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
    """While the quit path is held in its exit event (as by a long install of a pending
    update), a second signal ends the process at once."""
    programa.iniciar(VELKORA_TESTE_SAIDA_PAUSA_MS="60000")
    arquivo = os.path.join(programa.pasta_config, ".window-state.json")
    if os.path.exists(arquivo):
        os.unlink(arquivo)
    programa.proc.send_signal(signal.SIGTERM)
    # The geometry is saved as the quit path starts, before the exit event.
    esperar_ate(lambda: os.path.exists(arquivo), o_que="o caminho de saída começado")
    assert programa.proc.poll() is None
    programa.proc.send_signal(signal.SIGTERM)
    assert programa.esperar_fim(limite=5) == -signal.SIGTERM
