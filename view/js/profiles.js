// The profile documents under view/xml/, read and edited by XPath through
// the profile commands. The native side keeps the edits until "savexml";
// the page saves shortly after every change, so nothing waits for long.
var Profiles = (function () {
  'use strict';
  var CONFIGURATION = 'view/xml/configuration.xml';
  var MACROS = 'view/xml/macros.xml';
  var DEFAULT_PROFILE = 'view/xml/default/profile.xml';
  function profilePath(mode) { return 'view/xml/profile' + mode + '.xml'; }

  var saveTimer = null;
  // What each mode's document holds, as last read or written here: a write
  // sends only what differs from it. A document replaced whole (reset,
  // import) is read again before the next write.
  var known = {};
  function copy(s) { return JSON.parse(JSON.stringify(s)); }

  // The selected nodes as DOM elements.
  function query(path, xpath) {
    return Native.call('queryProfile', { filePath: path, xpath: xpath }).then(function (xml) {
      var doc = new DOMParser().parseFromString('<r>' + xml + '</r>', 'application/xml');
      return Array.prototype.slice.call(doc.documentElement.children);
    });
  }
  // Attribute values never contain ";" (the command splits at it).
  function clean(value) { return String(value).replace(/;/g, ','); }
  function modify(path, xpath, attributes) {
    var names = Object.keys(attributes);
    return Native.call('modifyProfile', {
      filePath: path, xpath: xpath, attribute: names.join(';'),
      attributeValue: names.map(function (n) { return clean(attributes[n]); }).join(';')
    }).then(scheduleSave);
  }
  function add(path, xpath, nodeName, attributes) {
    var names = Object.keys(attributes);
    return Native.call('modifyAddProfile', {
      filePath: path, xpath: xpath, addNodeName: nodeName, attribute: names.join(';'),
      attributeValue: names.map(function (n) { return clean(attributes[n]) || ' '; }).join(';')
    }).then(scheduleSave);
  }
  function remove(path, xpath) {
    return Native.call('modifyRemoveProfile', { filePath: path, xpath: xpath }).then(scheduleSave);
  }
  function reset(mode) {
    delete known[mode];
    return Native.call('resetProfile', { srcFilePath: DEFAULT_PROFILE, desFilePath: profilePath(mode) }).then(save);
  }
  // A mode's settings and name put back as they were read (the Undo of a
  // reset or an import).
  function restore(mode, s) {
    delete known[mode];
    return writeProfile(mode, s).then(function () { return modify(profilePath(mode), '/profile', { name: s.name }); })
      .then(save);
  }
  function exportTo(mode, file) {
    return Native.call('saveXmlAs', { srcFilePath: profilePath(mode), desFilePath: file, xpath: '/profile' });
  }
  function importFrom(mode, file) {
    delete known[mode];
    return Native.call('modifyReplaceProfileEx', { srcFilePath: file, desFilePath: profilePath(mode), srcXpath: '/profile', desXpath: '/profile' })
      .then(save);
  }
  function save() {
    clearTimeout(saveTimer);
    saveTimer = null;
    return Native.call('savexml');
  }
  function scheduleSave(answer) {
    clearTimeout(saveTimer);
    saveTimer = setTimeout(save, 300);
    return answer;
  }

  // One mode's settings from its profile document. A document of an older
  // shape (one DPI a stage, no rate in Hz, eight buttons, no LEDs) reads
  // with Y as X and the rate from its code; the mouse's own shape is written
  // into it whole the first time it does not fit (writeProfile).
  var HZ = [125, 250, 500, 1000];
  function byIndex(nodes) {
    var list = [];
    nodes.forEach(function (n, i) {
      var at = Number(n.getAttribute('index'));
      list[isFinite(at) && at >= 0 && at < 64 ? at : i] = n;
    });
    return list.filter(function (n) { return n; });
  }
  function readProfile(mode) {
    return query(profilePath(mode), '/profile').then(function (nodes) {
      var p = nodes[0];
      if (!p) throw new Error('profile ' + mode + ' is empty');
      var perf = p.querySelector('performance');
      var number = function (node, name, fallback) {
        var v = node && node.getAttribute(name);
        return v === null || v === undefined || v === '' || !isFinite(Number(v)) ? fallback : Number(v);
      };
      var rate = number(perf, 'rate', 4);
      var s = {
        name: p.getAttribute('name') || '',
        dpiCount: number(perf, 'dpiCount', 1), dpiActive: number(perf, 'dpiActive', 0),
        rate: rate, hz: number(perf, 'hz', HZ[rate - 1] || 1000), lift: number(perf, 'lift', 1),
        stages: [], buttons: [], leds: []
      };
      var stageNodes = byIndex(Array.prototype.slice.call(p.querySelectorAll('dpi > stage')));
      stageNodes.forEach(function (st) {
        var dpi = number(st, 'dpi', 800);
        s.stages.push({ dpi: dpi, y: number(st, 'y', dpi), color: st.getAttribute('color') || '#ffffff' });
      });
      byIndex(Array.prototype.slice.call(p.querySelectorAll('buttons > button'))).forEach(function (b) {
        s.buttons.push({ kind: number(b, 'kind', 0), a: number(b, 'a', 0), b: number(b, 'b', 0), c: number(b, 'c', 0) });
      });
      byIndex(Array.prototype.slice.call(p.querySelectorAll('leds > led'))).forEach(function (l) {
        s.leds.push({ mode: l.getAttribute('mode') || 'off', color: l.getAttribute('color') || '#000000',
          brightness: number(l, 'brightness', 255), duration: number(l, 'duration', 0) });
      });
      // What the document can take by single edits.
      s.shape = {
        stages: stageNodes.length, y: stageNodes.every(function (n) { return n.hasAttribute('y'); }),
        hz: !!(perf && perf.hasAttribute('hz')), buttons: s.buttons.length, leds: s.leds.length
      };
      known[mode] = copy(s);
      return s;
    });
  }

  // The settings as they are compared, whatever shape their document has.
  function comparable(s) {
    return {
      dpiCount: s.dpiCount, dpiActive: s.dpiActive, hz: s.hz, lift: s.lift,
      stages: s.stages.map(function (st) { return [st.dpi, st.y === undefined ? st.dpi : st.y, st.color]; }),
      buttons: s.buttons.map(function (b) { return [b.kind, b.a, b.b, b.c]; }),
      leds: (s.leds || []).map(function (l) { return [l.mode, l.color, l.brightness, l.duration]; })
    };
  }

  // The attributes of `now` that differ from `before` (all of them without
  // a `before`).
  function changed(now, before, names) {
    var out = {}, any = false;
    names.forEach(function (n) {
      if (!before || String(before[n]) !== String(now[n])) { out[n] = now[n]; any = true; }
    });
    return any ? out : null;
  }
  function attributes(values) {
    return Object.keys(values).map(function (k) {
      var v = String(values[k]).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
      return k + '="' + v + '"';
    }).join(' ');
  }
  // The whole profile, as the document holds it.
  function profileXml(s) {
    var xml = '<performance ' + attributes({ dpiCount: s.dpiCount, dpiActive: s.dpiActive, rate: s.rate, hz: s.hz, lift: s.lift }) + ' />';
    xml += '<dpi>' + s.stages.map(function (st, i) {
      return '<stage ' + attributes({ index: i, dpi: st.dpi, y: st.y === undefined ? st.dpi : st.y, color: st.color }) + ' />';
    }).join('') + '</dpi>';
    xml += '<buttons>' + s.buttons.map(function (b, i) {
      return '<button ' + attributes({ index: i, kind: b.kind, a: b.a, b: b.b, c: b.c }) + ' />';
    }).join('') + '</buttons>';
    xml += '<leds>' + (s.leds || []).map(function (l, i) {
      return '<led ' + attributes({ index: i, mode: l.mode, color: l.color, brightness: l.brightness, duration: l.duration }) + ' />';
    }).join('') + '</leds>';
    return xml;
  }
  function fits(shape, s) {
    return shape && shape.y && shape.hz && shape.stages >= s.stages.length && shape.buttons === s.buttons.length
      && shape.leds === (s.leds || []).length;
  }
  // Writes into the mode's document what differs from what it holds: one
  // edit per changed node, with only its changed attributes, and one save;
  // a document whose shape cannot take the settings is written whole.
  function writeProfile(mode, s) {
    var path = profilePath(mode), before = known[mode], edits = [];
    var record = function (b) { return { kind: b.kind, a: b.a, b: b.b, c: b.c }; };
    var rate = HZ.indexOf(s.hz) + 1;
    var now = { dpiCount: s.dpiCount, dpiActive: s.dpiActive, rate: rate || s.rate || 4, hz: s.hz, lift: s.lift,
      stages: s.stages.map(function (st) { return { dpi: st.dpi, y: st.y === undefined ? st.dpi : st.y, color: st.color }; }),
      buttons: s.buttons.map(record), leds: (s.leds || []).map(function (l) { return copy(l); }) };
    if (!before || !fits(before.shape, now)) {
      now.shape = { stages: now.stages.length, y: true, hz: true, buttons: now.buttons.length, leds: now.leds.length };
      known[mode] = copy(now);
      return Native.call('modifyProfileEx', { filePath: path, xpath: '/profile', subTreeString: profileXml(now) })
        .then(scheduleSave);
    }
    function edit(xpath, attributes) { if (attributes) edits.push(modify(path, xpath, attributes)); }
    edit('/profile/performance', changed(now, before, ['dpiCount', 'dpiActive', 'rate', 'hz', 'lift']));
    now.stages.forEach(function (st, i) {
      edit('/profile/dpi/stage[@index="' + i + '"]', changed(st, before.stages[i], ['dpi', 'y', 'color']));
    });
    now.buttons.forEach(function (b, i) {
      edit('/profile/buttons/button[@index="' + i + '"]', changed(b, before.buttons[i], ['kind', 'a', 'b', 'c']));
    });
    now.leds.forEach(function (l, i) {
      edit('/profile/leds/led[@index="' + i + '"]', changed(l, before.leds[i], ['mode', 'color', 'brightness', 'duration']));
    });
    now.shape = before.shape;
    known[mode] = copy(now);
    return Promise.all(edits);
  }

  return {
    CONFIGURATION: CONFIGURATION, MACROS: MACROS, profilePath: profilePath,
    query: query, modify: modify, add: add, remove: remove, reset: reset, restore: restore, save: save,
    exportTo: exportTo, importFrom: importFrom, readProfile: readProfile, writeProfile: writeProfile,
    comparable: comparable
  };
})();
