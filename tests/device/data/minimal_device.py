#!/usr/bin/env python3
# A minimal device on the virtual HID bus: one interface that keeps the last
# feature report it was sent, returns it on request, and sends one input report
# to every connection that listens. Usage: minimal_device.py BUS_FOLDER
import json, os, signal, socket, struct, sys, threading

NAME = "HID#VID_1234&PID_5678&MI_00&COL_01#py.sock"
ATTRIBUTES = {"vid": 0x1234, "pid": 0x5678, "product": "Python Board", "usage_page": 0xFF00, "usage": 1,
              "input_report_length": 64, "feature_report_length": 41}
feature = b""

def receive(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data

def send(conn, kind, payload=b""):
    conn.sendall(kind + struct.pack("<H", len(payload)) + payload)

def serve(conn):
    global feature
    with conn:
        try:
            while True:
                kind, size = struct.unpack("<cH", receive(conn, 3))
                payload = receive(conn, size)
                if kind == b"I":
                    send(conn, b"I", json.dumps(ATTRIBUTES).encode())
                elif kind == b"S":
                    feature = payload
                    send(conn, b"S", b"\x01")
                elif kind == b"G":
                    send(conn, b"G", feature if feature[:1] == payload[:1] else b"")
                elif kind == b"L":
                    send(conn, b"L")
                    send(conn, b"N", bytes([5, 1, 2, 3]) + bytes(60))
                else:
                    return  # unknown frame: close this connection
        except EOFError:
            pass

path = os.path.join(sys.argv[1], NAME)
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)  # plug in
server.listen()
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
print("ready", flush=True)
try:
    while True:
        threading.Thread(target=serve, args=(server.accept()[0],), daemon=True).start()
finally:
    os.unlink(path)  # unplug
