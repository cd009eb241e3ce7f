#!/usr/bin/env python3
"""Stops the test run with one message when another process holds the test build's port.

Usage: porta_livre.py ORIGIN   (the test build's service origin, e.g. http://127.0.0.1:18931/)
Exits 0 when the port can be taken, 1 with one line on stderr when it cannot.
"""
import errno
import socket
import sys
from urllib.parse import urlsplit


def main():
    origem = urlsplit(sys.argv[1])
    host, porta = origem.hostname or "127.0.0.1", origem.port or 80
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # As the fake service binds: a closed connection still waiting out its time is no holder.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind((host, porta))
    except OSError as e:
        if e.errno != errno.EADDRINUSE:
            raise
        print(f"port {porta} on {host}, which the tests' fake service listens on, is held by another process "
              f"(see: ss -ltnp 'sport = :{porta}'); stop it, or run the tests in a network namespace of their own",
              file=sys.stderr)
        return 1
    finally:
        s.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
