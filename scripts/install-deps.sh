#!/usr/bin/env bash
# Installs every Debian package the build, the client and the tests need,
# then proves that every program they run can start on this machine.
# Idempotent: packages already present are skipped, and the package lists are
# refreshed only when something is missing.
#
# Packages go in without their recommends, so a program whose library is
# only recommended by its own package (xfconf-query needs libxfconf-0-3)
# must have that library listed here. The check at the end finds such a gap
# on any machine: a machine that had the library from earlier hides it from
# the install, not from the check.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qtbase5-dev-tools qtwebengine5-dev libqt5webchannel5-dev libqt5x11extras5-dev
  qtwebengine5-dev-tools
  libpugixml-dev liblzma-dev libsodium-dev nlohmann-json3-dev
  libx11-dev libxtst-dev libxi-dev libxcb1-dev
  xvfb xauth x11-utils x11-xkb-utils xkb-data
  lldb clang-format-14 clang libfuzzer-14-dev
  python3 python3-websocket xdotool
  # ESLint and what its output and its configuration reader want (Debian
  # only recommends them, and the install takes no recommendations)
  eslint node-chalk node-strip-ansi node-text-table node-js-yaml
  fonts-wqy-microhei
  dpkg-dev fakeroot librsvg2-bin lintian desktop-file-utils appstream
  libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas dbus-daemon dbus-bin
  libkf5config-bin xfconf libxfconf-0-3
  # The mouse daemon of the mice people own, and the tests' stand-in for it
  ratbagd python3-dbus-next
  # The real daemon's developer edition, built for the tests from libratbag's
  # source (scripts/build_ratbagd_devel.sh), serves test mice
  meson libudev-dev libevdev-dev libjson-glib-dev libsystemd-dev libunistring-dev check swig
  python3-dev
  # The desktop portal as Debian 12's KDE session runs it: the hot-key test
  # binds through it.
  xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin
  # The translation catalogues are checked by gettext's own msgfmt; Qt's
  # own texts (its dialogs' buttons) come from Debian's catalogues for Qt
  gettext qttranslations5-l10n
  # A tray host and a window manager on the tests' X server
  trayer openbox
)
# axe-core, the accessibility checker the page tests run, comes from the npm
# registry (tests/e2e/tools). A Node.js from elsewhere (NodeSource's) brings
# its own npm and would conflict with Debian's.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Every program the build, the client and the tests start, with the package
# that brings it and how to see that it starts: "version" runs it with
# --version, "libs" resolves its libraries (daemons and programs that want a
# display or a bus to answer anything), or a Python module to import.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
checks=(
  # the build and the package
  "cmake|cmake|version"
  "ninja|ninja-build|version"
  "c++|build-essential|version"
  "pkg-config|pkg-config|version"
  "/usr/lib/qt5/bin/moc|qtbase5-dev-tools|version"
  "/usr/lib/qt5/bin/rcc|qtbase5-dev-tools|version"
  "clang++|clang|version"
  "clang-format-14|clang-format-14|version"
  "dpkg-shlibdeps|dpkg-dev|version"
  "dpkg-deb|dpkg|version"
  "fakeroot|fakeroot|version"
  "rsvg-convert|librsvg2-bin|version"
  "python3|python3|version"
  # the client
  "/usr/lib/$multiarch/qt5/libexec/QtWebEngineProcess|libqt5webengine5|libs"
  # the tests
  "xvfb-run|xvfb|libs"
  "Xvfb|xvfb|libs"
  "xauth|xauth|libs"
  "xdpyinfo|x11-utils|libs"
  "setxkbmap|x11-xkb-utils|libs"
  "xdotool|xdotool|version"
  "lldb|lldb|version"
  "dbus-daemon|dbus-daemon|version"
  "dbus-send|dbus-bin|libs"
  "gsettings|libglib2.0-bin|version"
  "kwriteconfig5|libkf5config-bin|libs"
  "kreadconfig5|libkf5config-bin|libs"
  "xfconf-query|xfconf|version"
  "/usr/lib/$multiarch/xfce4/xfconf/xfconfd|xfconf|version"
  "/usr/libexec/xdg-desktop-portal|xdg-desktop-portal|libs"
  "/usr/lib/$multiarch/libexec/xdg-desktop-portal-kde|xdg-desktop-portal-kde|libs"
  "kglobalaccel5|libkf5globalaccel-bin|libs"
  "desktop-file-validate|desktop-file-utils|libs"
  "appstreamcli|appstream|version"
  "lintian|lintian|version"
  "eslint|eslint|version"
  "npm|npm|version"
  "msgfmt|gettext|version"
  "websocket|python3-websocket|python"
  "dbus_next|python3-dbus-next|python"
  "ratbagd|ratbagd|version"
  "ratbagctl|ratbagd|version"
  "meson|meson|version"
  "swig|swig|libs"
  "dbus-monitor|dbus-bin|libs"
  "trayer|trayer|libs"
  "openbox|openbox|version"
  "setpriv|util-linux|version"
  "unshare|util-linux|version"
)

# Debian's ESLint needs its modules from Debian's folders, where a Node.js
# not built by Debian (NodeSource's) does not look by itself.
NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH
failed=0
for entry in "${checks[@]}"; do
  IFS='|' read -r program package how <<<"$entry"
  if [ "$how" = python ]; then
    if ! /usr/bin/python3 -c "import $program" >/dev/null 2>&1; then
      echo "install-deps: the Python module '$program' cannot be imported: add the package $package" >&2
      failed=1
    fi
    continue
  fi
  path=$program
  [[ "$program" == /* ]] || path=$(command -v "$program" || true)
  if [ -z "$path" ] || [ ! -x "$path" ]; then
    echo "install-deps: $program is not installed: add the package $package" >&2
    failed=1
    continue
  fi
  # A script starts its interpreter; a binary needs every library.
  if head -c 4 "$path" | grep -q $'\x7fELF'; then
    unresolved=$(ldd "$path" 2>&1 | grep 'not found' || true)
    if [ -n "$unresolved" ]; then
      echo "install-deps: $program cannot start, its libraries are missing (the package $package only recommends them?):" >&2
      echo "$unresolved" >&2
      failed=1
      continue
    fi
  fi
  if [ "$how" = version ] && ! "$path" --version >/dev/null 2>&1 </dev/null; then
    echo "install-deps: $program does not start ('$program --version' fails): check the package $package" >&2
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "install-deps: some programs cannot start; add the packages named above to scripts/install-deps.sh" >&2
  exit 1
fi
