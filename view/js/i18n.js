// The page's texts in English and Chinese; the language follows the client
// setting "language" (the tray menu uses the same codes).
var I18n = (function () {
  'use strict';
  var texts = {
    en: {
      appName: 'tesk', working: 'Working…', minimize: 'Minimise', maximize: 'Maximise', restore: 'Restore', close: 'Close',
      navDevice: 'Device', navPerformance: 'Performance', navButtons: 'Buttons', navMacros: 'Macros', navModes: 'Modes',
      navSystem: 'System mouse', navSettings: 'Settings',
      noMouse: 'No mouse connected', noMouseHint: 'Plug in your mouse; it shows here as soon as it is connected.',
      noDaemon: 'Your mice are configured through ratbagd, which is not running here. Install it with: sudo apt install ratbagd',
      daemonVersion: 'The ratbagd on this system speaks a version this tesk does not; update tesk or ratbagd.',
      notOnThisMouse: 'Not available on this mouse',
      refused1: 'This mouse does not offer that value.', refused2: 'Not available on this mouse.',
      refused3: 'The macro is too long for this mouse.', refused4: 'This mouse cannot send one of those keys.',
      refused5: 'The mouse did not keep the value; it shows what it holds.', refused6: 'The mouse service went away.',
      deviceLibrary: 'Mice', libDefault: 'Default for this copy', libRatbag: 'My mice (ratbagd)', libDemo: 'The demo mouse',
      activeStageIs: 'Stage %1 is active', dpiOfStage: 'DPI of stage %1', colourOfStage: 'Colour of stage %1', buttonAction: 'Button %1 action',
      buttonSetting: 'Button %1 setting', buttonDetail: 'Setting', buttonKey: 'Button %1 key', buttonRepeat: 'Button %1: times to play',
      needsDevice: 'Connect a mouse to change its settings.',
      liveData: 'Live data', liveButtons: 'Buttons', liveMotion: 'Motion', liveWheel: 'Wheel', liveStage: 'DPI stage', liveRaw: 'Last report',
      firmware: 'Firmware', serial: 'Serial number', hardwareId: 'Hardware ID', devicePath: 'Device path', product: 'Product',
      dpiStages: 'DPI stages', stageCount: 'Stages', stage: 'Stage', setActive: 'Use', activeStage: 'Active',
      tracking: 'Tracking', reportRate: 'Report rate', liftOff: 'Lift-off distance',
      button: 'Button', function: 'Function', restoreDefaults: 'Restore defaults',
      kindDisabled: 'Disabled', kindMouse: 'Mouse function', kindKey: 'Key', kindDpi: 'DPI', kindMode: 'Mode switch', kindMacro: 'Macro',
      mouseLeft: 'Left click', mouseRight: 'Right click', mouseMiddle: 'Middle click', mouseBack: 'Back', mouseForward: 'Forward',
      dpiUp: 'DPI up', dpiDown: 'DPI down', dpiCycle: 'DPI cycle', nextMode: 'Next mode', repeat: 'times', pressKeys: 'Press keys…',
      btn0: 'Left', btn1: 'Right', btn2: 'Wheel', btn3: 'Back', btn4: 'Forward', btn5: 'DPI +', btn6: 'DPI −', btn7: 'Mode',
      storedMacros: 'Stored on the mouse', newMacro: 'New macro', macroName: 'Name', macroSlot: 'Slot',
      record: '● Record', stop: '■ Stop', clearItems: 'Clear', saveToMouse: 'Save to mouse', deleteMacro: 'Delete from mouse',
      recording: 'Recording… type your keys', escapeStops: 'Escape ends the recording.', pictureButton: 'Button %1', noMacros: 'No macros yet', emptySlot: 'empty', keyDown: 'down', keyUp: 'up',
      delay: 'Delay', ms: 'ms', macroSaved: 'Macro saved to the mouse', macroDeleted: 'Macro deleted', macroEmpty: 'Record some keys first',
      macroTooLong: 'The macro is too long for one slot', untitled: 'Macro',
      modesHint: 'Each mode keeps its own settings. Bind a mode to a program and the mouse switches to it while the program runs.',
      mode: 'Mode', activate: 'Activate', active: 'active', boundTo: 'Bound to', notBound: 'Not bound to a program',
      chooseProgram: 'Choose program…', unbind: 'Unbind', exportProfile: 'Export…', importProfile: 'Import…', resetProfile: 'Reset',
      exported: 'Profile exported', imported: 'Profile imported', resetDone: 'Mode reset to its defaults',
      switchedTo: 'Switched to', programStarted: 'program started', programStopped: 'program ended',
      pointerSpeed: 'Pointer speed', wheelLines: 'Wheel scrolls (lines)', doubleClick: 'Double-click speed',
      doubleClickTest: 'Try it', doubleClickHere: 'Double-click here',
      autoStart: 'Start with the system', language: 'Language', closeButton: 'Close button',
      closeHide: 'Keep running in the tray', closeQuit: 'Quit the program',
      hotkeyShow: 'Hot key: pop-up window', hotkeyTest: 'Hot key: test tool', hotkeyBound: 'active', hotkeyRefused: 'in use by another program',
      version: 'Installed version', checkUpdate: 'Check for updates', checking: 'Checking for updates…',
      installedUpdates: "This copy was installed by the system's package manager: program updates come from it; page updates are still offered here.",
      systemStoreDesktop: 'These are the settings of your desktop ({desktop}): they are kept there and stay after you log out.',
      systemStoreX11: 'This session keeps no mouse settings of its own: the changes last until you log out.',
      wheelLinesNone: 'This desktop has no wheel-lines setting: programs choose their own.',
      hotkeysXOnly: 'In this Wayland session the hot keys work only while an X application has the focus.',
      hotkeysDesktop: 'The hot keys are bound through the desktop, which may ask you to confirm them or lets you change them in its own shortcut settings.',
      recordingXOnly: 'In this Wayland session recording hears only the keys typed into X applications.',
      saved: 'Saved', failed: 'Failed', deviceConnected: 'Mouse connected', deviceRemoved: 'Mouse disconnected'
    },
    zh: {
      appName: 'tesk', working: '处理中…', minimize: '最小化', maximize: '最大化', restore: '还原', close: '关闭',
      navDevice: '设备', navPerformance: '性能', navButtons: '按键', navMacros: '宏', navModes: '模式',
      navSystem: '系统鼠标', navSettings: '设置',
      noMouse: '未连接鼠标', noMouseHint: '插入鼠标后会立即显示在这里。',
      noDaemon: '你的鼠标通过 ratbagd 设置，但它没有运行。安装方法：sudo apt install ratbagd',
      daemonVersion: '系统上的 ratbagd 版本与本 tesk 不兼容；请更新 tesk 或 ratbagd。',
      notOnThisMouse: '此鼠标不支持',
      refused1: '此鼠标不提供该数值。', refused2: '此鼠标不支持该功能。',
      refused3: '宏对此鼠标来说太长。', refused4: '此鼠标无法发送其中的某个按键。',
      refused5: '鼠标没有保存该数值；显示的是它当前的设置。', refused6: '鼠标服务已退出。',
      deviceLibrary: '鼠标', libDefault: '此副本的默认值', libRatbag: '我的鼠标 (ratbagd)', libDemo: '演示鼠标',
      activeStageIs: '档位 %1 已启用', dpiOfStage: '档位 %1 的 DPI', colourOfStage: '档位 %1 的颜色', buttonAction: '按键 %1 的功能',
      buttonSetting: '按键 %1 的设置', buttonDetail: '设置', buttonKey: '按键 %1 发送的键', buttonRepeat: '按键 %1：播放次数',
      needsDevice: '请连接鼠标后再修改设置。',
      liveData: '实时数据', liveButtons: '按键', liveMotion: '移动', liveWheel: '滚轮', liveStage: 'DPI 档位', liveRaw: '最近报告',
      firmware: '固件', serial: '序列号', hardwareId: '硬件 ID', devicePath: '设备路径', product: '产品',
      dpiStages: 'DPI 档位', stageCount: '档位数', stage: '档位', setActive: '使用', activeStage: '当前',
      tracking: '追踪', reportRate: '回报率', liftOff: '静默高度',
      button: '按键', function: '功能', restoreDefaults: '恢复默认',
      kindDisabled: '禁用', kindMouse: '鼠标功能', kindKey: '键盘按键', kindDpi: 'DPI', kindMode: '切换模式', kindMacro: '宏',
      mouseLeft: '左键', mouseRight: '右键', mouseMiddle: '中键', mouseBack: '后退', mouseForward: '前进',
      dpiUp: 'DPI 加', dpiDown: 'DPI 减', dpiCycle: 'DPI 循环', nextMode: '下一模式', repeat: '次', pressKeys: '请按键…',
      btn0: '左键', btn1: '右键', btn2: '滚轮', btn3: '后退', btn4: '前进', btn5: 'DPI +', btn6: 'DPI −', btn7: '模式',
      storedMacros: '鼠标中的宏', newMacro: '新建宏', macroName: '名称', macroSlot: '位置',
      record: '● 录制', stop: '■ 停止', clearItems: '清空', saveToMouse: '保存到鼠标', deleteMacro: '从鼠标删除',
      recording: '录制中…请按键', escapeStops: '按 Esc 结束录制。', pictureButton: '按键 %1', noMacros: '还没有宏', emptySlot: '空', keyDown: '按下', keyUp: '松开',
      delay: '延时', ms: '毫秒', macroSaved: '宏已保存到鼠标', macroDeleted: '宏已删除', macroEmpty: '请先录制按键',
      macroTooLong: '宏太长，无法放入一个位置', untitled: '宏',
      modesHint: '每个模式保存自己的设置。将模式绑定到程序后，程序运行时鼠标会切换到该模式。',
      mode: '模式', activate: '启用', active: '当前', boundTo: '绑定到', notBound: '未绑定程序',
      chooseProgram: '选择程序…', unbind: '解除绑定', exportProfile: '导出…', importProfile: '导入…', resetProfile: '重置',
      exported: '配置已导出', imported: '配置已导入', resetDone: '模式已恢复默认',
      switchedTo: '已切换到', programStarted: '程序已启动', programStopped: '程序已结束',
      pointerSpeed: '指针速度', wheelLines: '滚轮滚动行数', doubleClick: '双击速度',
      doubleClickTest: '试一试', doubleClickHere: '在这里双击',
      autoStart: '开机启动', language: '语言', closeButton: '关闭按钮',
      closeHide: '最小化到托盘', closeQuit: '退出程序',
      hotkeyShow: '快捷键：弹出窗口', hotkeyTest: '快捷键：测试工具', hotkeyBound: '已生效', hotkeyRefused: '已被其他程序占用',
      version: '当前版本', checkUpdate: '检查更新', checking: '正在检查更新…',
      installedUpdates: '此副本由系统的软件包管理器安装：程序更新由它提供；页面更新仍在此处提供。',
      systemStoreDesktop: '这些是桌面（{desktop}）自己的设置：保存在桌面中，注销后仍然保留。',
      systemStoreX11: '此会话没有自己的鼠标设置：更改在注销前有效。',
      wheelLinesNone: '此桌面没有滚轮滚动行数设置：由各程序自行决定。',
      hotkeysXOnly: '在此 Wayland 会话中，快捷键仅在 X 应用程序获得焦点时有效。',
      hotkeysDesktop: '快捷键通过桌面绑定，桌面可能会请您确认，也可以在其快捷键设置中更改。',
      recordingXOnly: '在此 Wayland 会话中，录制只能听到在 X 应用程序中输入的按键。',
      saved: '已保存', failed: '失败', deviceConnected: '鼠标已连接', deviceRemoved: '鼠标已断开'
    }
  };
  var language = 'en';

  function table() { return texts[language] || texts.en; }

  return {
    // "zh", "zh-TW" and "zh-HK" show Chinese; everything else English.
    setLanguage: function (code) {
      language = /^zh/.test(code || '') ? 'zh' : 'en';
      document.documentElement.lang = language;
      this.apply(document);
    },
    language: function () { return language; },
    t: function (key) { var s = table()[key]; return s === undefined ? (texts.en[key] || key) : s; },
    apply: function (root) {
      var self = this;
      root.querySelectorAll('[data-i18n]').forEach(function (el) { el.textContent = self.t(el.dataset.i18n); });
      root.querySelectorAll('[data-i18n-title]').forEach(function (el) { el.title = self.t(el.dataset.i18nTitle); });
      root.querySelectorAll('[data-i18n-placeholder]').forEach(function (el) { el.placeholder = self.t(el.dataset.i18nPlaceholder); });
    }
  };
})();
