// The lighting screen: each of the mouse's LEDs in the mode the page shows,
// with the effects it offers, its colour, brightness and effect duration.
// Each change is one change of the mouse. A mouse without LEDs has no such
// screen (the demo mouse's lights are its DPI stages' colours).
(function () {
  'use strict';
  var state = App.state;
  var t = App.t;
  var $ = App.$;

  var MODE_TEXT = { off: 'ledOff', on: 'ledOn', cycle: 'ledCycle', breathing: 'ledBreathing' };
  var TYPE_TEXT = { logo: 'ledTypeLogo', side: 'ledTypeSide', battery: 'ledTypeBattery', dpi: 'ledTypeDpi',
    wheel: 'ledTypeWheel', switches: 'ledTypeSwitches', other: 'ledTypeOther' };

  function ledsOf() {
    var p = state.mouse && state.mouse.profiles[state.activeMode];
    return p ? p.leds || [] : [];
  }

  function renderLighting() {
    var has = ledsOf().length > 0;
    $('nav-lighting').hidden = !has;
    if (!has && $('screen-lighting').classList.contains('active')) App.chrome.showScreen('device');
    App.keepingFocus($('led-cards'), drawLighting);
  }

  function drawLighting() {
    var box = $('led-cards');
    box.innerHTML = '';
    var shapes = ledsOf();
    if (!state.profile) return;
    shapes.forEach(function (shape, i) {
      var led = state.profile.leds[i];
      var card = document.createElement('div');
      card.className = 'card led-card requires-device';
      card.dataset.index = String(i);
      card.innerHTML = '<h2></h2>' +
        '<div class="row"><label></label><select class="led-mode"></select></div>' +
        '<div class="row"><label></label><input class="led-color" type="color"></div>' +
        '<div class="row slider-row"><label></label><input class="led-brightness" type="range" min="0"><output></output></div>' +
        '<div class="row slider-row"><label></label><input class="led-duration" type="range" min="0" step="100"><output></output></div>';
      // The mouse says which light it is where it knows; else its number.
      var name = shape.type && shape.type !== 'other' ? t(TYPE_TEXT[shape.type]) : t('led', i + 1);
      card.querySelector('h2').textContent = name;
      var labels = card.querySelectorAll('label');
      var mode = card.querySelector('.led-mode'), color = card.querySelector('.led-color');
      var brightness = card.querySelector('.led-brightness'), duration = card.querySelector('.led-duration');
      [[mode, 'ledMode'], [color, 'ledColor'], [brightness, 'ledBrightness'], [duration, 'ledDuration']].forEach(function (c, n) {
        var id = 'led-' + i + '-' + c[1];
        c[0].id = id;
        labels[n].htmlFor = id;
        labels[n].textContent = t(c[1]);
        c[0].setAttribute('aria-label', t('ledOfMode', t(c[1]), i + 1));
      });
      shape.modes.forEach(function (m) { mode.add(new Option(t(MODE_TEXT[m]), m)); });
      mode.value = led.mode;
      color.value = led.color;
      brightness.max = String(shape.brightnessMax);
      brightness.value = String(led.brightness);
      duration.max = String(shape.durationMax);
      duration.value = String(led.duration);
      var outputs = card.querySelectorAll('output');
      outputs[0].textContent = I18n.number(Math.round(led.brightness * 100 / (shape.brightnessMax || 255))) + ' %';
      outputs[1].textContent = I18n.number(led.duration) + ' ' + t('ms');
      // What an effect does not use stays in view, greyed out.
      App.unavailable(color, led.mode === 'off' || led.mode === 'cycle' || shape.depth === 'monochrome');
      App.unavailable(brightness, led.mode === 'off');
      App.unavailable(duration, led.mode !== 'cycle' && led.mode !== 'breathing');
      var change = function (fields) {
        for (var k in fields) led[k] = fields[k];
        var part = { index: i };
        for (var f in fields) part[f] = fields[f];
        renderLighting();
        App.device.commit({ leds: [part] }, name);
      };
      mode.addEventListener('change', function () { change({ mode: mode.value }); });
      color.addEventListener('change', function () { change({ color: color.value }); });
      brightness.addEventListener('input', function () {
        outputs[0].textContent = I18n.number(Math.round(Number(brightness.value) * 100 / (shape.brightnessMax || 255))) + ' %';
      });
      brightness.addEventListener('change', function () { change({ brightness: Number(brightness.value) }); });
      duration.addEventListener('input', function () { outputs[1].textContent = I18n.number(Number(duration.value)) + ' ' + t('ms'); });
      duration.addEventListener('change', function () { change({ duration: Number(duration.value) }); });
      box.appendChild(card);
    });
  }

  App.lighting = {
    renderLighting: renderLighting
  };
})();
