"""A private system bus with ratbagd on it for the end-to-end tests of the
client on ratbagd's mice: the real daemon's developer edition with test mice
(tests/ratbag/test_mice/, built by the tests from libratbag's source:
TESK_RATBAGD_DEVEL), the stand-in ratbagd for the faults the real one cannot
show (with its test hooks as plain calls), or Debian's own ratbagd."""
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
DEVEL = os.environ.get('TESK_RATBAGD_DEVEL', '')


def devel_missing():
    """None when the real daemon's developer edition is there; else why not."""
    if DEVEL and os.access(DEVEL, os.X_OK):
        return None
    return ("the real ratbagd's developer edition is not built here (it is built from "
            "../shared/ratbagd/, which this checkout lacks)")


class PrivateSystemBus:
    def __init__(self, activates=None):
        """`activates`: a program the bus starts for ratbagd's name when asked
        for it, as an installed ratbagd's activation file has it."""
        self.folder = tempfile.mkdtemp(prefix='tesk-system-bus-')
        socket = os.path.join(self.folder, 'system_bus_socket')
        with open(os.path.join(RATBAG_TESTS, 'system_bus.conf'), encoding='utf-8') as f:
            config = f.read().replace('@SOCKET@', socket)
        if activates:
            services = os.path.join(self.folder, 'system-services')
            os.mkdir(services)
            with open(os.path.join(services, 'org.freedesktop.ratbag1.service'), 'w', encoding='utf-8') as f:
                f.write('[D-BUS Service]\nName=org.freedesktop.ratbag1\nExec=%s\nUser=root\n' % activates)
            config = config.replace('</busconfig>', '  <servicedir>%s</servicedir>\n</busconfig>' % services)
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

    def start_devel(self):
        """The real ratbagd (its developer edition), serving test mice."""
        daemon = self._start([DEVEL, '--quiet'], None)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.name_owned() and self.device_paths():
                return daemon
            if daemon.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError('the developer ratbagd did not start')

    def load_mouse(self, name):
        """Loads the test mouse tests/ratbag/test_mice/NAME.json (it replaces
        the one before); the new device's object path."""
        with open(os.path.join(RATBAG_TESTS, 'test_mice', name + '.json'), encoding='utf-8') as f:
            description = f.read()
        before = set(self.device_paths())

        async def load(bus):
            introspection = await bus.introspect(NAME, '/org/freedesktop/ratbag1')
            manager = bus.get_proxy_object(NAME, '/org/freedesktop/ratbag1', introspection).get_interface(
                NAME + '.Manager')
            return await manager.call_load_test_device(description)
        if self._run(load) != 0:
            raise RuntimeError('the test mouse %s was refused' % name)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            added = [p for p in self.device_paths() if p not in before]
            if added:
                return added[0]
            time.sleep(0.05)
        raise RuntimeError('the test mouse %s did not show' % name)

    def device_paths(self):
        async def ask(bus):
            try:
                introspection = await bus.introspect(NAME, '/org/freedesktop/ratbag1')
            except Exception:
                return []
            manager = bus.get_proxy_object(NAME, '/org/freedesktop/ratbag1', introspection).get_interface(
                NAME + '.Manager')
            return await manager.get_devices()
        return self._run(ask)

    def get_property(self, path, interface, name):
        async def get(bus):
            introspection = await bus.introspect(NAME, path)
            props = bus.get_proxy_object(NAME, path, introspection).get_interface(
                'org.freedesktop.DBus.Properties')
            value = await props.call_get(interface, name)
            return value.value
        return self._run(get)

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


class BusCallMonitor:
    """Counts the method calls sent to ratbagd (dbus-monitor, as a monitor
    of the private bus): by member, and a Properties.Set by its property."""

    def __init__(self, bus):
        self.process = subprocess.Popen(
            ['dbus-monitor', '--address', bus.address, '--monitor',
             "type='method_call',destination='%s'" % NAME],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        os.set_blocking(self.process.stdout.fileno(), False)
        self.bus = bus
        self.lines = []
        self.pending = ''
        self.reset()

    def _read(self):
        try:
            chunk = self.process.stdout.read()
        except (BlockingIOError, TypeError):
            chunk = None
        if chunk:
            self.pending += chunk
            parts = self.pending.split('\n')
            self.pending = parts.pop()
            self.lines += parts

    def _mark(self):
        """A call of the test's own: what was sent before has reached the
        monitor once it has."""
        self.bus.name_owned()
        self.bus.device_paths()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            self._read()
            if any('member=Introspect' in line for line in self.lines[self.seen:]):
                return
            time.sleep(0.05)

    def reset(self):
        self.seen = 0
        self.lines = []
        self._mark()
        self.seen = len(self.lines)

    def calls(self):
        self._mark()
        counts = {}
        setting = 0
        for line in self.lines[self.seen:]:
            if line.startswith('method call'):
                member = line.split('member=')[1].split()[0] if 'member=' in line else ''
                setting = 1 if member == 'Set' else 0
                if member not in ('Set', 'Introspect', 'Get', 'GetAll'):
                    counts[member] = counts.get(member, 0) + 1
            elif setting and line.strip().startswith('string "'):
                setting += 1
                if setting == 3:
                    name = 'Set:' + line.strip()[8:-1]
                    counts[name] = counts.get(name, 0) + 1
                    setting = 0
        return counts

    def stop(self):
        self.process.kill()
        self.process.wait(5)
        self.process.stdout.close()
