"""A private system bus with the stand-in ratbagd on it (or Debian's real
ratbagd), for the end-to-end tests of the client on ratbagd's mice, and the
stand-in's test hooks as plain calls."""
import asyncio
import json
import os
import shutil
import subprocess
import tempfile
import time

from dbus_next import Variant
from dbus_next.aio import MessageBus

HERE = os.path.dirname(os.path.abspath(__file__))
RATBAG_TESTS = os.path.join(HERE, '..', 'ratbag')
NAME = 'org.freedesktop.ratbag1'


class PrivateSystemBus:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='tesk-system-bus-')
        socket = os.path.join(self.folder, 'system_bus_socket')
        with open(os.path.join(RATBAG_TESTS, 'system_bus.conf'), encoding='utf-8') as f:
            config = f.read().replace('@SOCKET@', socket)
        path = os.path.join(self.folder, 'system.conf')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(config)
        self.process = subprocess.Popen(['dbus-daemon', '--config-file=' + path, '--nofork',
                                         '--print-address=1'], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        self.daemon = None

    def environment(self):
        return {'DBUS_SYSTEM_BUS_ADDRESS': self.address}

    def start_standin(self, api=1, devices=(), commit_delay_ms=20):
        args = ['/usr/bin/python3', os.path.join(RATBAG_TESTS, 'standin_ratbagd.py'),
                '--api', str(api), '--commit-delay', str(commit_delay_ms)]
        for d in devices:
            args += ['--device', d]
        return self._start(args, 'ready')

    def start_real_ratbagd(self):
        """Debian's ratbagd (no mice here: no hidraw devices); None when it
        cannot take its name on this machine."""
        daemon = self._start(['ratbagd', '--verbose'], None)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.name_owned():
                return daemon
            if daemon.poll() is not None:
                return None
            time.sleep(0.1)
        return None

    def _start(self, args, ready_line):
        env = dict(os.environ, **self.environment())
        self.daemon = subprocess.Popen(args, env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True)
        if ready_line:
            line = self.daemon.stdout.readline()
            if ready_line not in line:
                raise RuntimeError('the stand-in ratbagd did not start: %r' % line)
        return self.daemon

    def stop_daemon(self):
        if self.daemon:
            if self.daemon.poll() is None:
                self.daemon.kill()
                self.daemon.wait(5)
            self.daemon.stdout.close()
            self.daemon = None

    def stop(self):
        self.stop_daemon()
        self.process.terminate()
        self.process.wait(5)
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    # ---- calls --------------------------------------------------------------

    def _run(self, coroutine):
        async def with_bus():
            bus = await MessageBus(bus_address=self.address).connect()
            try:
                return await coroutine(bus)
            finally:
                bus.disconnect()
                await bus.wait_for_disconnect()
        return asyncio.run(with_bus())

    def name_owned(self):
        async def ask(bus):
            introspection = await bus.introspect('org.freedesktop.DBus', '/org/freedesktop/DBus')
            proxy = bus.get_proxy_object('org.freedesktop.DBus', '/org/freedesktop/DBus', introspection)
            return await proxy.get_interface('org.freedesktop.DBus').call_name_has_owner(NAME)
        return self._run(ask)

    def hook(self, method, *args):
        async def call(bus):
            path = '/org/tesk/RatbagStandIn'
            introspection = await bus.introspect(NAME, path)
            hooks = bus.get_proxy_object(NAME, path, introspection).get_interface('org.tesk.RatbagStandIn1')
            return await getattr(hooks, 'call_' + method)(*args)
        return self._run(call)

    def calls(self):
        return self.hook('calls')

    def held(self, sysname):
        return json.loads(self.hook('held', sysname))

    def introspect(self, path):
        """The interfaces of an object: {interface: {member: signature}}."""
        async def look(bus):
            node = await bus.introspect(NAME, path)
            found = {}
            for interface in node.interfaces:
                members = {p.name: p.signature for p in interface.properties}
                members.update({m.name: m.in_signature + '->' + m.out_signature for m in interface.methods})
                members.update({s.name: 'signal' for s in interface.signals})
                found[interface.name] = members
            return found
        return self._run(look)

    def set_property(self, path, interface, name, signature, value):
        async def set_(bus):
            introspection = await bus.introspect(NAME, path)
            props = bus.get_proxy_object(NAME, path, introspection).get_interface(
                'org.freedesktop.DBus.Properties')
            await props.call_set(interface, name, Variant(signature, value))
        return self._run(set_)
