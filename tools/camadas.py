#!/usr/bin/env python3
"""Checks the one-way layering of the tree from its `#include "..."` lines.

    camadas.py RAIZ unidades   no include cycle between the folders of src/ (app/ counted
                               as one more folder), and nothing in src/ includes app/
    camadas.py RAIZ base       base/ includes nothing of the project but base/
    camadas.py RAIZ plataforma platform/ includes nothing from src/ or app/

Quoted includes resolve as the compiler finds them: beside the including file, then
from the root, then from src/. Exits 1 and names every offending include or cycle.
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)
EXTENSOES = {".c", ".cc", ".cpp", ".h", ".hh", ".hpp", ".inc"}


def fontes(raiz: Path, pasta: str):
    base = raiz / pasta
    if not base.is_dir():
        return []
    return sorted(p for p in base.rglob("*") if p.is_file() and p.suffix in EXTENSOES)


def resolver(raiz: Path, arquivo: Path, alvo: str):
    for candidato in (arquivo.parent / alvo, raiz / alvo, raiz / "src" / alvo):
        if candidato.is_file():
            return candidato.resolve()
    return None


def includes(raiz: Path, arquivo: Path):
    """(line number, written name, resolved path or None) of each quoted include."""
    texto = arquivo.read_text(encoding="utf-8", errors="replace")
    for m in INCLUDE.finditer(texto):
        linha = texto.count("\n", 0, m.start()) + 1
        yield linha, m.group(1), resolver(raiz, arquivo, m.group(1))


def pasta_de(raiz: Path, caminho: Path):
    """The layering folder of a project file: src/<unit>, app, base, platform, or None."""
    try:
        partes = caminho.relative_to(raiz).parts
    except ValueError:
        return None
    if len(partes) >= 3 and partes[0] == "src":
        return "src/" + partes[1]
    if len(partes) >= 2 and partes[0] in ("app", "base", "platform", "src"):
        return partes[0]
    return None


def ciclos(grafo):
    """The strongly connected components with more than one folder (Tarjan)."""
    indice, baixo, pilha, na_pilha, saida = {}, {}, [], set(), []
    contador = [0]

    def visitar(v):
        indice[v] = baixo[v] = contador[0]
        contador[0] += 1
        pilha.append(v)
        na_pilha.add(v)
        for w in sorted(grafo.get(v, ())):
            if w not in indice:
                visitar(w)
                baixo[v] = min(baixo[v], baixo[w])
            elif w in na_pilha:
                baixo[v] = min(baixo[v], indice[w])
        if baixo[v] == indice[v]:
            componente = []
            while True:
                w = pilha.pop()
                na_pilha.discard(w)
                componente.append(w)
                if w == v:
                    break
            if len(componente) > 1:
                saida.append(sorted(componente))

    for v in sorted(grafo):
        if v not in indice:
            visitar(v)
    return saida


def checar_unidades(raiz: Path):
    erros = []
    grafo = {}
    exemplos = {}
    for arquivo in fontes(raiz, "src") + fontes(raiz, "app"):
        de = pasta_de(raiz, arquivo)
        grafo.setdefault(de, set())
        for linha, nome, alvo in includes(raiz, arquivo):
            para = pasta_de(raiz, alvo) if alvo else None
            if para is None or para == de or not (para.startswith("src/") or para == "app"):
                continue
            if para == "app" and de != "app":
                erros.append(f"{arquivo.relative_to(raiz)}:{linha}: includes the start-up folder: {nome}")
            grafo[de].add(para)
            exemplos.setdefault((de, para), f"{arquivo.relative_to(raiz)}:{linha} ({nome})")
    for componente in ciclos(grafo):
        arestas = [
            f"    {de} -> {para}: {exemplos[(de, para)]}"
            for de in componente
            for para in sorted(grafo[de])
            if para in componente
        ]
        erros.append("include cycle between " + ", ".join(componente) + ":\n" + "\n".join(arestas))
    return erros


def checar_proibidos(raiz: Path, pasta: str, permitido):
    erros = []
    for arquivo in fontes(raiz, pasta):
        for linha, nome, alvo in includes(raiz, arquivo):
            if alvo is None:
                # Unresolved quoted includes are system or generated headers only when
                # they do not name a project folder.
                primeiro = nome.split("/", 1)[0]
                if primeiro in ("src", "app", "base", "platform") or (raiz / "src" / primeiro).is_dir():
                    erros.append(f"{arquivo.relative_to(raiz)}:{linha}: unresolved project include {nome}")
                continue
            if not alvo.is_relative_to(raiz):
                continue
            para = pasta_de(raiz, alvo) or alvo.relative_to(raiz).parts[0]
            if not permitido(para):
                erros.append(f"{arquivo.relative_to(raiz)}:{linha}: {pasta}/ includes {para}: {nome}")
    return erros


REGRAS = {
    "unidades": checar_unidades,
    "base": lambda raiz: checar_proibidos(raiz, "base", lambda para: para == "base"),
    "plataforma": lambda raiz: checar_proibidos(
        raiz, "platform", lambda para: para in ("platform", "base")),
}


def main(argv):
    if len(argv) != 3 or argv[2] not in REGRAS:
        print(__doc__, file=sys.stderr)
        return 2
    raiz = Path(argv[1]).resolve()
    if not (raiz / "src").is_dir():
        print(f"no src/ under {raiz}", file=sys.stderr)
        return 2
    erros = REGRAS[argv[2]](raiz)
    for e in erros:
        print(e)
    if erros:
        return 1
    print(f"{argv[2]}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
