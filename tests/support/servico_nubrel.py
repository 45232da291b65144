"""HTTPS service of the register tests, on 127.0.0.1 and a port the system picks
(printed on the first line of stdout once it listens). Its certificate is made here by
`openssl`, once. Every POST is answered with the files of its folder (resposta.bin,
status.txt, atraso.txt, read at each request); the request it got is kept there
(requisicao.bin, cabecalhos.txt, pedidos.txt). Files are replaced whole, so the test
never reads half of one. The service ends when its stdin closes (its test program
ended)."""
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time

pasta = sys.argv[1]


def le(nome, padrao):
    try:
        with open(os.path.join(pasta, nome), 'rb') as f:
            return f.read()
    except OSError:
        return padrao


def grava(nome, dados):
    tmp = os.path.join(pasta, nome + '.tmp')
    with open(tmp, 'wb') as f:
        f.write(dados)
    os.replace(tmp, os.path.join(pasta, nome))


class Servico(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def do_POST(self):
        tamanho = int(self.headers.get('Content-Length', '0'))
        corpo = self.rfile.read(tamanho)
        linhas = ''.join('%s: %s\n' % (k, v) for k, v in self.headers.items())
        grava('requisicao.bin', corpo)
        grava('cabecalhos.txt', linhas.encode('utf-8'))
        grava('pedidos.txt', str(int(le('pedidos.txt', b'0')) + 1).encode())
        time.sleep(float(le('atraso.txt', b'0')))
        resposta = le('resposta.bin', b'')
        try:
            self.send_response(int(le('status.txt', b'200')))
            self.send_header('Content-Type', 'text/xml; charset=utf-8')
            self.send_header('Content-Length', str(len(resposta)))
            self.end_headers()
            self.wfile.write(resposta)
        except OSError:
            pass


class Servidor(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def server_bind(self):
        # HTTPServer's own would look up the host's name (socket.getfqdn).
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def termina_com_a_entrada():
    sys.stdin.buffer.read()
    os._exit(0)


threading.Thread(target=termina_com_a_entrada, daemon=True).start()

cert = os.path.join(pasta, 'cert.pem')
chave = os.path.join(pasta, 'key.pem')
openssl = subprocess.run(
    ['openssl', 'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
     '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', chave, '-out', cert],
    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
if openssl.returncode != 0:
    sys.stderr.write('openssl failed (%d): %s' % (openssl.returncode, openssl.stdout.decode(errors='replace')))
    sys.exit(1)

servidor = Servidor(('127.0.0.1', 0), Servico)
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(cert, chave)
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
print(servidor.server_address[1], flush=True)
sys.stdout.close()
servidor.serve_forever()
