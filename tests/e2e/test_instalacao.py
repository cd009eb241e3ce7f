"""`cmake --install` lays the client out as a desktop expects it, under any prefix."""
import os
import struct
import subprocess
import tempfile


def entrada(caminho):
    with open(caminho, encoding="utf-8") as f:
        linhas = f.read().splitlines()
    assert linhas[0] == "[Desktop Entry]"
    return dict(l.split("=", 1) for l in linhas[1:] if "=" in l)


def test_instala_programa_entrada_e_icones(binario):
    construcao = os.path.dirname(os.path.abspath(binario))
    with tempfile.TemporaryDirectory(prefix="velkora-prefixo-") as pasta:
        prefixo = os.path.join(pasta, "um prefixo", ".local")
        subprocess.run(["cmake", "--install", construcao, "--prefix", prefixo], check=True, capture_output=True,
                       timeout=120)
        aplicacoes = os.listdir(os.path.join(prefixo, "share", "applications"))
        assert len(aplicacoes) == 1
        identificador = aplicacoes[0][:-len(".desktop")]
        assert identificador.endswith(".tandrel")

        link = os.path.join(prefixo, "bin", "velkora-tandrel")
        assert os.path.islink(link)
        assert os.readlink(link) == os.path.join("..", "lib", identificador, "velkora-tandrel")
        assert os.access(os.path.realpath(link), os.X_OK)

        e = entrada(os.path.join(prefixo, "share", "applications", aplicacoes[0]))
        assert e["Name"] == "Velkora Tandrel"
        assert e["Exec"] == '"%s"' % link
        assert e["Icon"] == identificador
        for tamanho in ("32x32", "128x128", "256x256"):
            assert os.path.isfile(os.path.join(prefixo, "share", "icons", "hicolor", tamanho, "apps",
                                               identificador + ".png"))

        # A second install over the first replaces the link instead of failing.
        subprocess.run(["cmake", "--install", construcao, "--prefix", prefixo], check=True, capture_output=True,
                       timeout=120)
        assert os.path.islink(link)

        # `xargs -d '\n' rm < build/install_manifest.txt` takes every file and link the install made.
        with open(os.path.join(construcao, "install_manifest.txt")) as f:
            subprocess.run(["xargs", "-d", "\n", "rm"], stdin=f, check=True, timeout=30)
        deixados = [os.path.join(raiz, n) for raiz, pastas, arquivos in os.walk(prefixo)
                    for n in arquivos + [p for p in pastas if os.path.islink(os.path.join(raiz, p))]]
        assert deixados == []


def test_entrada_instalada_passa_no_validador(binario):
    """The desktop's own validator has nothing to say about the installed entry; the icon is in
    every size the icon theme looks for (48 is its required one)."""
    construcao = os.path.dirname(os.path.abspath(binario))
    with tempfile.TemporaryDirectory(prefix="velkora-prefixo-") as pasta:
        subprocess.run(["cmake", "--install", construcao, "--prefix", pasta], check=True, capture_output=True,
                       timeout=120)
        [arquivo] = os.listdir(os.path.join(pasta, "share", "applications"))
        r = subprocess.run(["desktop-file-validate", os.path.join(pasta, "share", "applications", arquivo)],
                           capture_output=True, text=True, timeout=30)
        assert (r.returncode, r.stdout + r.stderr) == (0, "")
        identificador = arquivo[:-len(".desktop")]
        for lado in (16, 24, 32, 48, 64, 128, 256):
            icone = os.path.join(pasta, "share", "icons", "hicolor", "%dx%d" % (lado, lado), "apps",
                                 identificador + ".png")
            with open(icone, "rb") as f:
                cabeca = f.read(24)
            assert cabeca[:8] == b"\x89PNG\r\n\x1a\n"
            assert struct.unpack(">II", cabeca[16:24]) == (lado, lado)
