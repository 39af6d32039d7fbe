// The page's texts. The English ones here are the source texts: the build
// (tools/catalogues.py) takes them into po/tesk.pot, and compiles the
// translators' catalogues, po/<language>.po, into js/catalogues.js, which
// hands them to addCatalogues. A language shows its catalogue's text, then
// its base language's ("zh_TW", then "zh"), then the English.
var I18n = (function () {
  'use strict';
  var english = {
    appName: 'tesk', working: 'Working…', minimize: 'Minimise', maximize: 'Maximise', restore: 'Restore', close: 'Close',
    navDevice: 'Device', navPerformance: 'Performance', navButtons: 'Buttons', navMacros: 'Macros', navModes: 'Modes',
    navSystem: 'System mouse', navSettings: 'Settings',
    noMouse: 'No mouse connected', noMouseHint: 'Plug in your mouse; it shows here as soon as it is connected.',
    noDaemon: 'Your mice are configured through ratbagd, which is not installed. Install it with: sudo apt install ratbagd',
    daemonNotRunning: 'ratbagd is installed but not running, or tesk cannot reach it. Start it with: sudo systemctl start ratbagd',
    noSupportedMouse: 'ratbagd is running but found no mouse it supports.',
    supportedMice: 'See which mice ratbagd supports', useDemo: 'Try the demo mouse',
    daemonVersion: 'tesk cannot work with the version of ratbagd on this system: update tesk or ratbagd.',
    notOnThisMouse: 'Not available on this mouse',
    refused1: 'This mouse does not offer that value.', refused2: 'Not available on this mouse.',
    refused3: 'The macro is too long for this mouse.', refused4: 'This mouse cannot send one of those keys.',
    refused5: 'The mouse did not keep the value; the screen shows the one it holds.', refused6: 'ratbagd, the mouse service, stopped answering.',
    deviceLibrary: 'Mice', libRatbag: 'My mice (through ratbagd)', libDemo: 'The demo mouse',
    activeStageIs: 'Stage %1 is active', dpiOfStage: 'DPI of stage %1', colourOfStage: 'Colour of stage %1', buttonAction: 'Button %1 action',
    buttonSetting: 'Button %1 setting', buttonDetail: 'Setting', buttonKey: 'Button %1 key', buttonRepeat: 'Button %1: times played',
    needsDevice: 'Connect a mouse to change its settings.',
    liveData: 'Live data', liveButtons: 'Buttons', liveMotion: 'Motion', liveWheel: 'Wheel', liveStage: 'DPI stage', liveRaw: 'Last report',
    firmware: 'Firmware', serial: 'Serial number', hardwareId: 'Hardware ID', devicePath: 'Device path', product: 'Product',
    dpiStages: 'DPI stages', stageCount: 'Stages', setActive: 'Use', activeStage: 'Active',
    tracking: 'Tracking', reportRate: 'Report rate', liftOff: 'Lift-off distance',
    button: 'Button', function: 'Function', restoreDefaults: 'Restore defaults',
    kindDisabled: 'Disabled', kindMouse: 'Mouse function', kindKey: 'Key', kindDpi: 'DPI', kindMode: 'Mode switch', kindMacro: 'Macro',
    mouseLeft: 'Left click', mouseRight: 'Right click', mouseMiddle: 'Middle click', mouseBack: 'Back', mouseForward: 'Forward',
    dpiUp: 'DPI up', dpiDown: 'DPI down', dpiCycle: 'DPI cycle', nextMode: 'Next mode', timesPlayed: 'Times played', pressKeys: 'Press keys…',
    btn0: 'Left', btn1: 'Right', btn2: 'Wheel', btn3: 'Back', btn4: 'Forward', btn5: 'DPI +', btn6: 'DPI −', btn7: 'Mode',
    storedMacros: 'Stored on the mouse', newMacro: 'New macro', macroName: 'Name', macroSlot: 'Slot',
    record: '● Record', stop: '■ Stop', clearItems: 'Clear', saveToMouse: 'Save to mouse', saveOnComputer: 'Save on this computer', deleteMacro: 'Delete from mouse', removeStep: 'Remove this step',
    recording: 'Recording… type your keys', escapeStops: 'Escape ends the recording.', pictureButton: 'Button %1', noMacros: 'No macros yet', emptySlot: 'empty', keyDown: 'down', keyUp: 'up',
    delay: 'Delay', ms: 'ms', macroSaved: 'Macro saved to the mouse', macroDeleted: 'Macro deleted', macroEmpty: 'Record some keys first',
    macroTooLong: 'The macro is too long for one slot', untitled: 'Macro',
    modesHint: 'Each mode keeps its own settings. Bind a mode to a program and the mouse switches to it while the program runs.',
    mode: 'Mode', activate: 'Activate', active: 'active', boundTo: 'Bound to', notBound: 'Not bound to a program',
    chooseProgram: 'Choose program…', unbind: 'Unbind', exportProfile: 'Export…', importProfile: 'Import…', resetProfile: 'Reset',
    exported: 'Mode exported', imported: 'Mode imported', resetDone: 'Mode reset to its defaults',
    switchedTo: 'Switched to %1', programStarted: 'program started', programStopped: 'program ended',
    pointerSpeed: 'Pointer speed', wheelLines: 'Wheel scrolls (lines)', doubleClick: 'Double-click speed',
    doubleClickTest: 'Try it', doubleClickHere: 'Double-click here',
    autoStart: 'Start with the system', language: 'Language', langDesktop: 'As the desktop', closeButton: 'Close button',
    closeHide: 'Keep running in the tray', closeQuit: 'Quit tesk',
    hotkeyShow: 'Hot key to show or hide tesk', hotkeyBound: 'active', hotkeyRefused: 'in use by another program',
    hotkeyNone: 'no key', closeNoTray: 'This desktop shows no tray: closing the window quits tesk.',
    version: 'Installed version', checkUpdate: 'Check for updates', checking: 'Checking for updates…',
    installedUpdates: "The system's package manager updates this copy of tesk; updates of its screens can still be checked for here.",
    systemStoreDesktop: 'These are the settings of your desktop ({desktop}): they are kept there and stay after you log out.',
    wheelLinesNone: 'This desktop has no wheel-lines setting: programs choose their own.',
    hotkeysXOnly: 'In this Wayland session the hot keys work only while an X application has the focus.',
    hotkeysDesktop: 'The hot keys are bound through the desktop, which may ask you to confirm them and lets you change them in its own shortcut settings.',
    recordingXOnly: 'In this Wayland session recording hears only the keys typed into X applications.',
    undo: 'Undo', details: 'Details', cancel: 'Cancel', somethingFailed: 'Something went wrong, and tesk could not finish that.',
    chooseFunction: 'Choose…', changeAnyway: 'Change it',
    confirmNoLeftClick: 'After this change no button of the mouse clicks left, so you may not be able to click with it. Change it anyway?',
    buttonsRestored: 'The buttons are back to their defaults.', buttonsAlreadyDefault: 'The buttons already do what they do by default.',
    deviceConnected: 'Mouse connected', deviceRemoved: 'Mouse disconnected',
    refused7: 'The mouse service refused the change.', refused8: 'That mode is not the one the mouse holds now.',
    refused9: 'The settings tesk keeps for this mouse on this computer could not be saved.',
    navLighting: 'Lighting', lightingHint: 'Each mode keeps its own lighting.', led: 'Light %1',
    ledTypeLogo: 'Logo', ledTypeSide: 'Side', ledTypeBattery: 'Battery', ledTypeDpi: 'DPI indicator',
    ledTypeWheel: 'Wheel', ledTypeSwitches: 'Buttons', ledTypeOther: 'Light',
    ledMode: 'Effect', ledOff: 'Off', ledOn: 'Steady', ledCycle: 'Colour cycle', ledBreathing: 'Breathing',
    ledColor: 'Colour', ledBrightness: 'Brightness', ledDuration: 'Effect duration', ledOfMode: '%1 of light %2',
    kindSpecial: 'Special function', kindOther: 'As it is now',
    otherUnknown: 'A function tesk cannot show', otherMacro: 'A macro made in another program',
    otherKey: 'A key tesk cannot show', keptAsItIs: 'Kept until you choose something else.',
    specialDoubleclick: 'Double-click', specialWheelLeft: 'Wheel left', specialWheelRight: 'Wheel right',
    specialWheelUp: 'Wheel up', specialWheelDown: 'Wheel down', specialRatchetModeSwitch: 'Wheel: free spin or notched',
    specialSecondMode: 'Second function while held', specialBatteryLevel: 'Show the battery level',
    dpiCycleDown: 'DPI cycle down', dpiAlternate: 'Alternate DPI while held', dpiDefault: 'Back to the default DPI',
    previousMode: 'Previous mode', modeUp: 'Next mode, stopping at the last', modeDown: 'Previous mode, stopping at the first', mouseButton: 'Mouse button %1',
    dpiX: 'X', dpiY: 'Y', xyApart: 'Set X and Y apart', dpiYOfStage: 'Vertical DPI of stage %1',
    profileOff: 'Switched off', enableProfile: 'Switch on', disableProfile: 'Switch off', modeNameOf: 'Name of %1',
    storedOnComputer: 'Saved on this computer',
    macrosOnComputer: 'This mouse keeps no macros itself: a button plays a macro saved on this computer.',
    // The system screen where the desktop keeps no mouse settings tesk can change.
    systemStoreNone: 'Your desktop keeps no mouse settings that tesk can change, so nothing you set here stays after you log out.',
    reachUntilLogOut: 'Every program follows this until you log out.',
    reachThisProgram: "Only tesk's own windows follow this, until you quit tesk.",
    // Online updates: where they come from in this copy, and what a check came to.
    updatesNotSetUp: 'Updates are not set up in this copy of tesk.',
    updatesByPackageManager: "This copy was installed by the system's package manager, which keeps it up to date.",
    checkLatest: 'You have the latest version.',
    checkFound: 'A new version is available: the update window shows it.',
    checkFoundVersion: 'Version %1 is available: the update window shows what is new.',
    checkWindowOpen: 'The update window is already open.',
    checkPackageManager: "A new version of tesk is available: your system's package manager will offer it.",
    checkPackageManagerVersion: "Version %1 of tesk is available: your system's package manager will offer it.",
    checkUnreachable: 'The update service could not be reached. Check your internet connection, then try again later.',
    checkServiceError: 'The update service answered with an error. Try again later.',
    checkUnreadable: 'The update service sent an answer tesk cannot read. Try again later.',
    checkNoAnswer: 'The update service did not answer. Check your internet connection, then try again later.',
    checkNotStarted: 'The update check could not be started.',
    // The program chooser of the modes screen (js/program_chooser.js).
    programChooserTitle: 'Choose a program', programChooserFor: 'The mouse switches to %1 while the program you choose runs.',
    programFilter: 'Find a program', programRunning: 'running',
    programLooking: 'Looking for programs…', programNone: 'No program matches.',
    programListFailed: 'The programs could not be listed: choose the program file instead.',
    programBrowse: 'Choose a file…',
    // The mice while the mouse service is first asked, and a mouse whose
    // settings this computer cannot keep.
    lookingForMice: 'Looking for your mice…',
    hostStoreOff: 'tesk has no home folder to keep this mouse\'s macros and settings in: they last until tesk quits.',
    // Online updates: an answer of the update service that tesk does not trust.
    checkUnsigned: "The update service sent an answer without the signature of tesk's makers, so tesk did not trust it. Try again later; if this keeps happening, something on your connection may be changing it.",
    checkBadSignature: "The update service sent an answer whose signature is not the one of tesk's makers, so tesk did not trust it. Try again later; if this keeps happening, something on your connection may be changing it.",
    checkExpired: "The update service sent an answer that is out of date. Check that your computer's date and time are right, then try again.",
    checkStale: 'The update service sent an older answer than one tesk has already had, so tesk did not trust it. Try again later.'
  };
  var catalogues = {};
  var language = 'en';
  var table = english;
  var numbers = new Intl.NumberFormat();

  // "zh-TW" -> ["zh_TW", "zh"]: the catalogue names to look in, most
  // particular first. Hong Kong writes traditional characters, as Taiwan
  // does: "zh-HK" reads Taiwan's catalogue before the simplified one.
  function catalogueNames(code) {
    var parts = code.replace(/-/g, '_').split('_');
    var names = [parts.join('_')];
    if (names[0] === 'zh_HK') names.push('zh_TW');
    if (parts.length > 1) names.push(parts[0]);
    return names;
  }

  return {
    addCatalogues: function (more) {
      for (var name in more) catalogues[name] = more[name];
    },
    // A language code as the client setting "language" holds it ("zh",
    // "zh-TW", "de-DE"); an empty one is the desktop's language.
    setLanguage: function (code) {
      language = code || navigator.language || 'en';
      table = Object.assign({}, english);
      catalogueNames(language).reverse().forEach(function (name) { Object.assign(table, catalogues[name] || {}); });
      document.documentElement.lang = language.replace(/_/g, '-');
      this.apply(document);
    },
    language: function () { return language; },
    t: function (key) { var s = table[key]; return s === undefined ? key : s; },
    // A number as the desktop's locale writes it ("12,000", "12.000").
    number: function (n) { return numbers.format(n); },
    apply: function (root) {
      var self = this;
      root.querySelectorAll('[data-i18n]').forEach(function (el) { el.textContent = self.t(el.dataset.i18n); });
      root.querySelectorAll('[data-i18n-title]').forEach(function (el) { el.title = self.t(el.dataset.i18nTitle); });
      root.querySelectorAll('[data-i18n-placeholder]').forEach(function (el) { el.placeholder = self.t(el.dataset.i18nPlaceholder); });
    }
  };
})();
