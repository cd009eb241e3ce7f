import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from ambiente import Programa, Servico, Tela  # noqa: E402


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
