#!/usr/bin/python3
"""A stand-in for ratbagd, the mouse daemon of libratbag, for tests.

It owns org.freedesktop.ratbag1 on the bus in DBUS_SYSTEM_BUS_ADDRESS (a
private bus of the test's) and serves the daemon's D-Bus API, version 1
(libratbag 0.17, Debian 12) or 2 (0.18 and later), with mice built from
Debian's own device files in /usr/share/libratbag. There is no hardware
here, so the stand-in keeps what a mouse would hold, and it keeps the real
daemon's traps, which a client must live with:

- a resolution that is not in the resolution's list is accepted and
  silently not taken;
- any report rate is accepted; the mouse refuses one outside the list when
  the change is committed;
- Commit() only schedules the write; a failure comes back later as the
  device's Resync signal, with every value as the mouse holds it;
- on API 1, setting a button's mapping to type 0 (none) brings the daemon
  down; Button.Disable() is the way there (API 2 has no Disable: type 0 is),
  and it reads a disabled button back as unknown (1000), as it reads a key;
  a key mapping set there is answered as done and not kept, and ActionTypes
  lists button, special and macro only.

What the real daemon's developer edition can do (tests/support/ratbagd_devel.h),
the tests do against it; this stand-in is for what it cannot be made to do
here: a value taken and not kept, a failed commit, API versions other than
1, a restart, plugging Debian's device files.

Test hooks (interface org.tesk.RatbagStandIn1 at /org/tesk/RatbagStandIn):
Plug(file, sysname), Unplug(sysname), FailNextCommit(), DropNextSet() (the
next resolution set is taken and not kept), LeaveBus(ms) (gives
up the name; back after ms unless 0), Calls() (what clients called, by
name), ResetCalls(), Held(sysname) (what the mouse holds, as JSON).

    standin_ratbagd.py --api 1|2 [--device FILE:SYSNAME]... [--commit-delay MS]
"""

import argparse
import asyncio
import collections
import functools
import configparser
import json
import os
import socket
import sys

from dbus_next import BusType, DBusError, Message, MessageType, Variant
from dbus_next.aio import MessageBus
from dbus_next.constants import NameFlag, PropertyAccess, RequestNameReply
from dbus_next.service import ServiceInterface, dbus_property, method, signal

NAME = 'org.freedesktop.ratbag1'
ROOT = '/org/freedesktop/ratbag1'
HOOKS_PATH = '/org/tesk/RatbagStandIn'
DEVICE_FOLDER = '/usr/share/libratbag'

# Button action types and the specials the daemon knows.
ACTION_NONE, ACTION_BUTTON, ACTION_SPECIAL, ACTION_KEY, ACTION_MACRO = 0, 1, 2, 3, 4
ACTION_UNKNOWN = 1000
SPECIAL_BASE = 1 << 30

READ = PropertyAccess.READ

calls = collections.Counter()


def note(name):
    calls[name] += 1


def object_name(text):
    """A text as it may stand in an object path (the daemon escapes names)."""
    return ''.join(c if c.isalnum() else '_%02x' % ord(c) for c in text)


class MouseModel:
    """What one mouse is and holds, read from a device file."""

    def __init__(self, path, sysname):
        parser = configparser.ConfigParser(interpolation=None)
        with open(path, encoding='utf-8') as f:
            parser.read_file(f)
        device = parser['Device']
        self.sysname = sysname
        self.name = device.get('Name', 'Unknown mouse')
        match = device.get('DeviceMatch', 'usb:0000:0000').split(';')[0]
        bus, vendor, product = (match.split(':') + ['0', '0'])[:3]
        self.model = '%s:%s:%s:0' % (bus, vendor.lower(), product.lower())
        driver = parser['Driver/' + device.get('Driver', '')] \
            if parser.has_section('Driver/' + device.get('Driver', '')) else {}
        self.profile_count = int(driver.get('Profiles', 3))
        self.button_count = int(driver.get('Buttons', 8))
        resolution_count = int(driver.get('Dpis', 5))
        if 'DpiList' in driver:
            self.dpi_list = sorted(int(v) for v in driver['DpiList'].split(';') if v)
        else:
            low_high, _, step = driver.get('DpiRange', '100:16000@50').partition('@')
            low, high = (int(v) for v in low_high.split(':'))
            self.dpi_list = list(range(low, high + 1, int(step or 50)))
        self.report_rates = [125, 250, 500, 1000]
        self.firmware = driver.get('FwVersion', '1.2')
        self.profiles = []
        for p in range(self.profile_count):
            stages = []
            for r in range(resolution_count):
                wanted = 400 * (r + 1)
                dpi = min(self.dpi_list, key=lambda v: abs(v - wanted))
                stages.append({'dpi': dpi, 'disabled': False})
            buttons = []
            for b in range(self.button_count):
                buttons.append([ACTION_BUTTON, b + 1] if b < 5 else
                               [ACTION_SPECIAL, SPECIAL_BASE + 7])
            self.profiles.append({'active': p == 0, 'rate': 1000, 'stages': stages,
                                  'active_stage': 0, 'default_stage': 0,
                                  'buttons': buttons, 'name': 'Profile %d' % (p + 1),
                                  'disabled': False})
        # What the mouse holds after its last successful write.
        self.committed = json.loads(json.dumps(self.profiles))

    def held(self):
        return json.dumps({'model': self.model, 'name': self.name, 'profiles': self.committed})


def macro_events(value):
    return [[int(t), int(v)] for t, v in value]


class Manager(ServiceInterface):
    def __init__(self, daemon):
        super().__init__(NAME + '.Manager')
        self.daemon = daemon

    @dbus_property(access=READ)
    def APIVersion(self) -> 'i':
        return self.daemon.api

    @dbus_property(access=READ)
    def Devices(self) -> 'ao':
        return [d.path for d in self.daemon.devices.values()]


@functools.lru_cache(maxsize=None)
def device_interface(api):
    class Device(ServiceInterface):
        def __init__(self, daemon, mouse):
            super().__init__(NAME + '.Device')
            self.daemon, self.mouse = daemon, mouse
            self.path = ROOT + '/device/' + object_name(mouse.sysname)
            self.profiles = [profile_interface(api)(self, i) for i in range(mouse.profile_count)]

        @dbus_property(access=READ)
        def Model(self) -> 's':
            return self.mouse.model

        @dbus_property(access=READ)
        def Name(self) -> 's':
            return self.mouse.name

        @dbus_property(access=READ)
        def Profiles(self) -> 'ao':
            return [p.path for p in self.profiles]

        @method()
        def Commit(self) -> 'u':
            note('Commit')
            asyncio.get_event_loop().call_later(self.daemon.commit_delay, self.write_to_mouse)
            return 0

        @signal()
        def Resync(self):
            pass

        def write_to_mouse(self):
            refused = self.daemon.fail_next_commit or any(
                p['rate'] not in self.mouse.report_rates for p in self.mouse.profiles)
            self.daemon.fail_next_commit = False
            if refused:
                self.mouse.profiles = json.loads(json.dumps(self.mouse.committed))
                for p in self.profiles:
                    p.announce_all()
                self.Resync()
            else:
                self.mouse.committed = json.loads(json.dumps(self.mouse.profiles))

    if api >= 2:
        class DeviceV2(Device):
            @dbus_property(access=READ)
            def FirmwareVersion(self) -> 's':
                return self.mouse.firmware
        return DeviceV2
    return Device


@functools.lru_cache(maxsize=None)
def profile_interface(api):
    class Profile(ServiceInterface):
        def __init__(self, device, index):
            super().__init__(NAME + '.Profile')
            self.device, self.index = device, index
            sysname = object_name(device.mouse.sysname)
            self.path = '%s/profile/%s/p%d' % (ROOT, sysname, index)
            self.resolutions = [resolution_interface(api)(self, r)
                                for r in range(len(self.state['stages']))]
            self.buttons = [button_interface(api)(self, b)
                            for b in range(device.mouse.button_count)]

        @property
        def state(self):
            return self.device.mouse.profiles[self.index]

        def announce_all(self):
            self.emit_properties_changed({'IsActive': self.state['active'],
                                          'ReportRate': self.state['rate']})
            for r in self.resolutions:
                r.announce()
            for b in self.buttons:
                b.announce()

        @dbus_property(access=READ)
        def Index(self) -> 'u':
            return self.index

        @dbus_property()
        def Name(self) -> 's':
            return self.state['name']

        @Name.setter
        def Name(self, value: 's'):
            note('Set:Name')
            self.state['name'] = value

        @dbus_property(access=READ)
        def Capabilities(self) -> 'au':
            return []

        @dbus_property(access=READ)
        def IsActive(self) -> 'b':
            return self.state['active']

        @dbus_property(access=READ)
        def Resolutions(self) -> 'ao':
            return [r.path for r in self.resolutions]

        @dbus_property(access=READ)
        def Buttons(self) -> 'ao':
            return [b.path for b in self.buttons]

        @dbus_property(access=READ)
        def Leds(self) -> 'ao':
            return []

        @dbus_property()
        def ReportRate(self) -> 'u':
            return self.state['rate']

        @ReportRate.setter
        def ReportRate(self, value: 'u'):
            note('Set:ReportRate')
            self.state['rate'] = value  # any rate is taken here; the mouse judges it
            self.emit_properties_changed({'ReportRate': value})

        @dbus_property(access=READ)
        def ReportRates(self) -> 'au':
            return self.device.mouse.report_rates

        @method()
        def SetActive(self) -> 'u':
            note('SetActive')
            for i, p in enumerate(self.device.mouse.profiles):
                p['active'] = i == self.index
            # The active profile is switched on the mouse at once.
            for i, p in enumerate(self.device.mouse.committed):
                p['active'] = i == self.index
            for p in self.device.profiles:
                p.emit_properties_changed({'IsActive': p.state['active']})
            return 0

    if api >= 2:
        class ProfileV2(Profile):
            @dbus_property()
            def Disabled(self) -> 'b':
                return self.state['disabled']

            @Disabled.setter
            def Disabled(self, value: 'b'):
                note('Set:Disabled')
                self.state['disabled'] = value

            @dbus_property(access=READ)
            def IsDirty(self) -> 'b':
                return self.state != self.device.mouse.committed[self.index]
        return ProfileV2

    class ProfileV1(Profile):
        @dbus_property()
        def Enabled(self) -> 'b':
            return not self.state['disabled']

        @Enabled.setter
        def Enabled(self, value: 'b'):
            note('Set:Enabled')
            self.state['disabled'] = not value
    return ProfileV1


@functools.lru_cache(maxsize=None)
def resolution_interface(api):
    class Resolution(ServiceInterface):
        def __init__(self, profile, index):
            super().__init__(NAME + '.Resolution')
            self.profile, self.index = profile, index
            self.path = '%s/resolution/%s/p%d/r%d' % (
                ROOT, object_name(profile.device.mouse.sysname), profile.index, index)

        @property
        def stage(self):
            return self.profile.state['stages'][self.index]

        def announce(self):
            self.emit_properties_changed({
                'Resolution': Variant('u', self.stage['dpi']),
                'IsActive': self.profile.state['active_stage'] == self.index,
                'IsDefault': self.profile.state['default_stage'] == self.index})

        @dbus_property(access=READ)
        def Index(self) -> 'u':
            return self.index

        @dbus_property(access=READ)
        def IsActive(self) -> 'b':
            return self.profile.state['active_stage'] == self.index

        @dbus_property(access=READ)
        def IsDefault(self) -> 'b':
            return self.profile.state['default_stage'] == self.index

        @dbus_property()
        def Resolution(self) -> 'v':
            return Variant('u', self.stage['dpi'])

        @Resolution.setter
        def Resolution(self, value: 'v'):
            note('Set:Resolution')
            dpi = value.value if value.signature == 'u' else value.value[0]
            # Taken without complaint; kept only when the mouse has it (and,
            # on a test's word, not even then).
            daemon = self.profile.device.daemon
            if daemon.drop_next_set:
                daemon.drop_next_set = False
                return
            if dpi in self.profile.device.mouse.dpi_list:
                self.stage['dpi'] = dpi
                self.emit_properties_changed({'Resolution': Variant('u', dpi)})

        @dbus_property(access=READ)
        def Resolutions(self) -> 'au':
            return self.profile.device.mouse.dpi_list

        @method()
        def SetActive(self) -> 'u':
            note('Resolution.SetActive')
            old = self.profile.state['active_stage']
            self.profile.state['active_stage'] = self.index
            self.profile.resolutions[old].announce()
            self.announce()
            return 0

        @method()
        def SetDefault(self) -> 'u':
            note('Resolution.SetDefault')
            old = self.profile.state['default_stage']
            self.profile.state['default_stage'] = self.index
            self.profile.resolutions[old].announce()
            self.announce()
            return 0

    if api >= 2:
        class ResolutionV2(Resolution):
            @dbus_property(access=READ)
            def Capabilities(self) -> 'au':
                return []

            @dbus_property()
            def IsDisabled(self) -> 'b':
                return self.stage['disabled']

            @IsDisabled.setter
            def IsDisabled(self, value: 'b'):
                note('Set:IsDisabled')
                # The active or the default resolution cannot be switched
                # off: libratbag refuses, and the setter's error is the reply.
                state = self.profile.state
                if value and self.index in (state['active_stage'], state['default_stage']):
                    raise DBusError('org.freedesktop.DBus.Error.InvalidArgs',
                                    'Invalid argument')
                self.stage['disabled'] = value
                self.emit_properties_changed({'IsDisabled': value})
        return ResolutionV2
    return Resolution


@functools.lru_cache(maxsize=None)
def button_interface(api):
    class Button(ServiceInterface):
        def __init__(self, profile, index):
            super().__init__(NAME + '.Button')
            self.profile, self.index = profile, index
            self.path = '%s/button/%s/p%d/b%d' % (
                ROOT, object_name(profile.device.mouse.sysname), profile.index, index)

        @property
        def mapping(self):
            return self.profile.state['buttons'][self.index]

        def variant(self):
            kind, value = self.mapping
            if kind == ACTION_MACRO:
                return [kind, Variant('a(uu)', value)]
            # Version 1 has no word for none or a key: both read as unknown.
            if api < 2 and kind in (ACTION_NONE, ACTION_KEY):
                return [ACTION_UNKNOWN, Variant('u', 0)]
            return [kind, Variant('u', value)]

        def announce(self):
            self.emit_properties_changed({'Mapping': self.variant()})

        @dbus_property(access=READ)
        def Index(self) -> 'u':
            return self.index

        @dbus_property()
        def Mapping(self) -> '(uv)':
            return self.variant()

        @Mapping.setter
        def Mapping(self, value: '(uv)'):
            note('Set:Mapping')
            kind, payload = value[0], value[1]
            if kind == ACTION_NONE and api < 2:
                # The real daemon of this version falls over here.
                os._exit(134)
            if kind == ACTION_KEY and api < 2:
                return  # answered as done, not kept
            if kind == ACTION_MACRO:
                self.profile.state['buttons'][self.index] = [kind, macro_events(payload.value)]
            elif kind in (ACTION_NONE, ACTION_BUTTON, ACTION_SPECIAL, ACTION_KEY):
                self.profile.state['buttons'][self.index] = [kind, int(payload.value)]
            else:
                return
            self.announce()

        @dbus_property(access=READ)
        def ActionTypes(self) -> 'au':
            if api < 2:
                return [ACTION_BUTTON, ACTION_SPECIAL, ACTION_MACRO]
            return [ACTION_NONE, ACTION_BUTTON, ACTION_SPECIAL, ACTION_KEY, ACTION_MACRO]

    if api >= 2:
        return Button

    class ButtonV1(Button):
        @method()
        def Disable(self) -> 'u':
            note('Disable')
            # Switched off without a signal, as the real daemon does.
            self.profile.state['buttons'][self.index] = [ACTION_NONE, 0]
            return 0
    return ButtonV1


class Hooks(ServiceInterface):
    def __init__(self, daemon):
        super().__init__('org.tesk.RatbagStandIn1')
        self.daemon = daemon

    @method()
    def Plug(self, file: 's', sysname: 's') -> 'o':
        return self.daemon.plug(file, sysname)

    @method()
    def Unplug(self, sysname: 's'):
        self.daemon.unplug(sysname)

    @method()
    def FailNextCommit(self):
        self.daemon.fail_next_commit = True

    @method()
    def DropNextSet(self):
        self.daemon.drop_next_set = True

    @method()
    async def LeaveBus(self, ms: 'u'):
        await self.daemon.leave_bus(ms)

    @method()
    def Calls(self) -> 'a{su}':
        return dict(calls)

    @method()
    def ResetCalls(self):
        calls.clear()

    # A daemon at its worst, for the client's sake: slow to answer every
    # call, gone in the middle of one, sending values of the wrong types,
    # holding values far larger than any mouse has.
    @method()
    def SlowDown(self, ms: 'u'):
        self.daemon.delay_ms = ms

    @method()
    def VanishOnNextCall(self):
        self.daemon.vanish = True

    @method()
    def SendWrongTypes(self):
        self.daemon.send_wrong_types()

    @method()
    def Bloat(self, sysname: 's', macro_events: 'u', list_length: 'u', name_bytes: 'u'):
        if sysname not in self.daemon.devices:
            raise DBusError('org.tesk.RatbagStandIn1.NoSuchDevice', sysname)
        self.daemon.bloat(self.daemon.devices[sysname], macro_events, list_length, name_bytes)

    @method()
    def Held(self, sysname: 's') -> 's':
        if sysname not in self.daemon.devices:
            raise DBusError('org.tesk.RatbagStandIn1.NoSuchDevice', sysname)
        return self.daemon.devices[sysname].mouse.held()


class Daemon:
    def __init__(self, api, commit_delay):
        self.api = api
        self.commit_delay = commit_delay
        self.devices = {}
        self.fail_next_commit = False
        self.drop_next_set = False
        self.delay_ms = 0
        self.delayed = set()
        self.vanish = False
        self.bus = None
        self.manager = Manager(self)

    def export_device(self, device):
        self.bus.export(device.path, device)
        for p in device.profiles:
            self.bus.export(p.path, p)
            for r in p.resolutions:
                self.bus.export(r.path, r)
            for b in p.buttons:
                self.bus.export(b.path, b)

    def plug(self, file, sysname):
        if sysname in self.devices:
            raise DBusError('org.tesk.RatbagStandIn1.AlreadyPlugged', sysname)
        path = file if file.startswith('/') else os.path.join(DEVICE_FOLDER, file)
        device = device_interface(self.api)(self, MouseModel(path, sysname))
        self.devices[sysname] = device
        self.export_device(device)
        self.manager.emit_properties_changed({'Devices': [d.path for d in self.devices.values()]})
        return device.path

    def unplug(self, sysname):
        device = self.devices.pop(sysname, None)
        if not device:
            raise DBusError('org.tesk.RatbagStandIn1.NoSuchDevice', sysname)
        for p in device.profiles:
            for r in p.resolutions:
                self.bus.unexport(r.path)
            for b in p.buttons:
                self.bus.unexport(b.path)
            self.bus.unexport(p.path)
        self.bus.unexport(device.path)
        self.manager.emit_properties_changed({'Devices': [d.path for d in self.devices.values()]})

    def misbehave(self, message):
        """Runs before the daemon answers any call but the hooks'."""
        if message.message_type != MessageType.METHOD_CALL or message.path == HOOKS_PATH:
            return None
        if self.vanish:
            os._exit(0)  # mid-call: the caller never gets its answer
        key = (message.sender, message.serial)
        if self.delay_ms and key not in self.delayed:
            # Answered that much later, each call on its own (calls sent
            # together are answered together), as a daemon busy with a
            # slow mouse does.
            self.delayed.add(key)
            asyncio.get_event_loop().call_later(self.delay_ms / 1000, self.bus._process_message, message)
            return True
        self.delayed.discard(key)
        return None

    def send_wrong_types(self):
        def changed(path, interface, values):
            self.bus.send(Message.new_signal(path, 'org.freedesktop.DBus.Properties', 'PropertiesChanged',
                                             'sa{sv}as', [interface, values, []]))
        for device in self.devices.values():
            changed(device.path, NAME + '.Device', {'Profiles': Variant('u', 3), 'Model': Variant('u', 1)})
            for p in device.profiles:
                changed(p.path, NAME + '.Profile', {
                    'Name': Variant('u', 7), 'IsActive': Variant('s', 'yes'), 'Enabled': Variant('u', 1),
                    'ReportRate': Variant('s', 'fast'), 'Resolutions': Variant('as', ['x'])})
                for r in p.resolutions:
                    changed(r.path, NAME + '.Resolution', {
                        'Resolution': Variant('s', '800'), 'IsActive': Variant('u', 1),
                        'IsDefault': Variant('as', []), 'IsDisabled': Variant('s', 'no')})
                for b in p.buttons:
                    changed(b.path, NAME + '.Button', {'Mapping': Variant('(uv)', [3, Variant('s', 'x')])})
                    changed(b.path, NAME + '.Button', {'Mapping': Variant('s', 'macro')})
                # A signal whose body is not a property change at all.
                self.bus.send(Message.new_signal(p.path, 'org.freedesktop.DBus.Properties',
                                                 'PropertiesChanged', 's', ['nothing']))
            self.bus.send(Message.new_signal(device.path, NAME + '.Device', 'Resync', 'u', [5]))
        changed(ROOT, NAME + '.Manager', {'Devices': Variant('as', ['/not/a/path'])})

    def bloat(self, device, macro_events, list_length, name_bytes):
        """Values larger than any mouse has, then the daemon's Resync: the
        client reads them all again."""
        profile = device.profiles[0]
        if name_bytes:
            profile.state['name'] = 'x' * name_bytes
        if macro_events:
            profile.state['buttons'][0] = [ACTION_MACRO, [[1, 30], [0, 30]] * (macro_events // 2)]
        if list_length:
            device.mouse.dpi_list = list(range(100, 100 + list_length))
        device.Resync()

    async def leave_bus(self, ms):
        await self.bus.release_name(NAME)
        if ms:
            await asyncio.sleep(ms / 1000)
            await self.bus.request_name(NAME, NameFlag.DO_NOT_QUEUE)

    async def run(self, plugged):
        self.bus = await MessageBus(bus_type=BusType.SYSTEM).connect()
        # dbus-next 0.2 ends the whole connection when a send finds the
        # socket full (EAGAIN): a room of megabytes keeps the large values
        # of the hostile tests, sent at once to a client that reads them
        # slowly, from ever filling it.
        for option in (getattr(socket, 'SO_SNDBUFFORCE', None), socket.SO_SNDBUF):
            try:
                self.bus._sock.setsockopt(socket.SOL_SOCKET, option, 16 << 20)
                break
            except (OSError, TypeError):
                continue
        self.bus.add_message_handler(self.misbehave)
        self.bus.export(ROOT, self.manager)
        self.bus.export(HOOKS_PATH, Hooks(self))
        for file, sysname in plugged:
            self.plug(file, sysname)
        reply = await self.bus.request_name(NAME, NameFlag.DO_NOT_QUEUE)
        if reply != RequestNameReply.PRIMARY_OWNER:
            print('standin_ratbagd: %s is taken' % NAME, file=sys.stderr)
            return 1
        print('ready', flush=True)
        await self.bus.wait_for_disconnect()
        return 0


def main():
    parser = argparse.ArgumentParser()
    # Any other version serves version 2's shapes under that number.
    parser.add_argument('--api', type=int, default=1)
    parser.add_argument('--device', action='append', default=[], help='FILE:SYSNAME')
    parser.add_argument('--commit-delay', type=int, default=20, help='ms before a commit lands')
    args = parser.parse_args()
    plugged = [tuple(d.rsplit(':', 1)) for d in args.device]
    daemon = Daemon(args.api, args.commit_delay / 1000)
    return asyncio.run(daemon.run(plugged))


if __name__ == '__main__':
    sys.exit(main())
