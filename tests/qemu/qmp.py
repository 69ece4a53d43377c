#!/usr/bin/env python3
"""qmp.py SOCKET COMMAND [ARGUMENTS-JSON]: one QMP command to a running QEMU; prints its return
value as JSON, exits 1 with QEMU's error where it refuses."""
import json
import socket
import sys


def main():
    path, command = sys.argv[1], sys.argv[2]
    arguments = json.loads(sys.argv[3]) if len(sys.argv) > 3 else None
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(60)
    sock.connect(path)
    stream = sock.makefile("rw")

    def answer():
        # Events may come between a command and its answer.
        while True:
            line = stream.readline()
            if not line:
                raise SystemExit("qmp: QEMU closed the socket")
            message = json.loads(line)
            if "return" in message or "error" in message:
                return message

    stream.readline()  # the greeting
    for request in ({"execute": "qmp_capabilities"},
                    {"execute": command, **({"arguments": arguments} if arguments else {})}):
        stream.write(json.dumps(request) + "\n")
        stream.flush()
        reply = answer()
        if "error" in reply:
            raise SystemExit("qmp: %s: %s" % (request["execute"], reply["error"].get("desc")))
    print(json.dumps(reply["return"]))


if __name__ == "__main__":
    main()
