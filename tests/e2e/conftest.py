import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ambiente import Bandeja, Notificacoes, Programa, Servico, Tela  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--binario", required=True, help="the loopback test build of the client")


@pytest.fixture(scope="session")
def tela():
    t = Tela()
    yield t
    t.fechar()


@pytest.fixture(scope="session")
def binario(request):
    return request.config.getoption("--binario")


@pytest.fixture
def servico():
    s = Servico()
    yield s
    s.fechar()


@pytest.fixture
def programa(tela, binario):
    p = Programa(tela, binario)
    yield p
    p.terminar()


@pytest.fixture
def bandeja(tela):
    """A fake tray host: the tray icon registers with it."""
    b = Bandeja(tela)
    yield b
    b.fechar()


@pytest.fixture
def notificacoes(tela):
    """A fake notification server recording every Notify call."""
    n = Notificacoes(tela)
    yield n
    n.fechar()
