"""FTP server of the update tests: serves a folder on 127.0.0.1 (a free port, printed
on the first line of stdout) to one user. A JSON file beside it, read again on every
command, can fix a folder's name listing (order and names, real or not, after some
bytes of long names of no file), cut the
transfer of a file after some bytes, hold it after some bytes (the connection kept
open, nothing more sent; the server then writes "segurando <file>" on stderr) and name
commands the server never answers. The server ends when its stdin closes (its test
program ended)."""
import json
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

raiz, usuario, senha, arquivo_config = sys.argv[1:5]


def config():
    try:
        with open(arquivo_config, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def relativo(caminho):
    return os.path.relpath(caminho, raiz).replace(os.sep, "/")


class Cortado:
    """A file whose reading fails after `limite` bytes."""

    def __init__(self, f, limite):
        self.f, self.limite, self.lidos = f, limite, 0
        self.name = f.name
        self.closed = False

    def read(self, n=-1):
        if self.lidos >= self.limite:
            raise OSError("transfer cut by the test")
        n = self.limite - self.lidos if n < 0 else min(n, self.limite - self.lidos)
        dados = self.f.read(n)
        self.lidos += len(dados)
        return dados

    def close(self):
        self.closed = True
        self.f.close()


class Sistema(AbstractedFS):
    def open(self, filename, mode):
        f = super().open(filename, mode)
        limite = config().get("cortes", {}).get(relativo(filename))
        return f if limite is None else Cortado(f, int(limite))


class Dados(DTPHandler):
    """A data connection that stops sending a file of "seguras" once it has sent that
    many bytes of it: it leaves the server's loop, so the connection stays open with
    nothing more written, until the client's session ends."""

    limite = None  # of this transfer: bytes, or -1 when it is not held

    def send(self, data):
        if self.limite is None:
            nome = getattr(self.file_obj, "name", None)
            limite = config().get("seguras", {}).get(relativo(nome)) if nome else None
            self.limite = -1 if limite is None else int(limite)
        if self.limite < 0:
            return super().send(data)
        enviados = super().send(data[: max(self.limite - self.tot_bytes_sent, 0)])
        if self.tot_bytes_sent >= self.limite:
            self.limite = -1
            self.del_channel()
            print("segurando", relativo(self.file_obj.name), file=sys.stderr, flush=True)
        return enviados


class Atendente(FTPHandler):
    use_sendfile = False
    abstracted_fs = Sistema
    dtp_handler = Dados

    def process_command(self, cmd, *args, **kwargs):
        if cmd in config().get("mudos", []):
            return None  # no reply: the client waits
        return super().process_command(cmd, *args, **kwargs)

    def ftp_NLST(self, path):
        nomes = config().get("listagens", {}).get(relativo(path))
        if nomes is None:
            return super().ftp_NLST(path)
        enchimento = int(config().get("enchimentos", {}).get(relativo(path), 0))
        linha = "z" * 254 + "\r\n"
        nomes = [linha[:-2]] * (-(-enchimento // len(linha))) + nomes
        dados = "".join(n + "\r\n" for n in nomes).encode("utf8", "surrogateescape")
        self.push_dtp_data(dados, cmd="NLST")
        return path


def termina_com_a_entrada():
    sys.stdin.buffer.read()
    os._exit(0)


threading.Thread(target=termina_com_a_entrada, daemon=True).start()
autorizador = DummyAuthorizer()
autorizador.add_user(usuario, senha, raiz, perm="elr")
Atendente.authorizer = autorizador
Atendente.passive_ports = None
servidor = FTPServer(("127.0.0.1", 0), Atendente)
print(servidor.socket.getsockname()[1], flush=True)
sys.stdout.close()
servidor.serve_forever(handle_exit=True)
