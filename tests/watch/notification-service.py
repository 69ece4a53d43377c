#!/usr/bin/python3
"""A desktop notification service of the tests' own, on the bus whose address is given: it takes
every Notify call of the freedesktop notification interface and writes it to FILE, one JSON
object a line (app, summary, body, hints, expire).

    notification-service.py ADDRESS FILE

Prints "ready" once it owns the name org.freedesktop.Notifications.
"""
import json
import sys

import dbus
import dbus.bus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.next_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, expire):
        self.next_id += 1
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({
                "app": str(app), "icon": str(icon), "summary": str(summary), "body": str(body),
                "actions": [str(a) for a in actions],
                "hints": {str(k): int(v) if isinstance(v, (int, dbus.Byte)) else str(v)
                          for k, v in hints.items()},
                "expire": int(expire)}) + "\n")
        return dbus.UInt32(self.next_id)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("tests", "talvix", "1", "1.2")


def main():
    address, record = sys.argv[1], sys.argv[2]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    keep = Notifications(bus, record)
    bus.request_name(NAME)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del keep


if __name__ == "__main__":
    main()
