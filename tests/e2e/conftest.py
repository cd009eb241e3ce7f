import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ambiente import Bandeja, Emblema, Notificacoes, Programa, Servico, Tela  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--binario", required=True, help="the loopback test build of the client")
    parser.addoption("--binario-painel", default=None,
                     help="the same build as another flavour (default: velkora-painel-teste beside --binario)")


@pytest.fixture(scope="session")
def tela():
    t = Tela()
    yield t
    t.fechar()


@pytest.fixture(scope="session")
def binario(request):
    return request.config.getoption("--binario")


@pytest.fixture(scope="session")
def binario_painel(request, binario):
    caminho = request.config.getoption("--binario-painel") or os.path.join(os.path.dirname(binario),
                                                                          "velkora-painel-teste")
    if not os.path.exists(caminho):
        pytest.fail("falta o programa de teste do outro sabor: " + caminho)
    return caminho


def _servico_falso():
    s = Servico()
    yield s
    s.fechar()


@pytest.fixture
def servico():
    yield from _servico_falso()


@pytest.fixture(scope="module")
def servico_mod():
    """One fake service for the tests of a module that share one program."""
    yield from _servico_falso()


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


@pytest.fixture
def emblema(tela):
    """Listens for the launcher-entry Update signals that carry the badge."""
    e = Emblema(tela)
    yield e
    e.fechar()
