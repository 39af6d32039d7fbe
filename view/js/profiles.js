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

  // One mode's settings from its profile document.
  function readProfile(mode) {
    return query(profilePath(mode), '/profile').then(function (nodes) {
      var p = nodes[0];
      if (!p) throw new Error('profile ' + mode + ' is empty');
      var perf = p.querySelector('performance');
      var s = {
        name: p.getAttribute('name') || '',
        dpiCount: Number(perf.getAttribute('dpiCount')), dpiActive: Number(perf.getAttribute('dpiActive')),
        rate: Number(perf.getAttribute('rate')), lift: Number(perf.getAttribute('lift')),
        stages: [], buttons: []
      };
      p.querySelectorAll('dpi > stage').forEach(function (st) {
        s.stages.push({ dpi: Number(st.getAttribute('dpi')), color: st.getAttribute('color') });
      });
      p.querySelectorAll('buttons > button').forEach(function (b) {
        s.buttons.push({ kind: Number(b.getAttribute('kind')), a: Number(b.getAttribute('a')), b: Number(b.getAttribute('b')), c: Number(b.getAttribute('c')) });
      });
      known[mode] = copy(s);
      return s;
    });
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
  // Writes into the mode's document what differs from what it holds: one
  // edit per changed node, with only its changed attributes, and one save.
  function writeProfile(mode, s) {
    var path = profilePath(mode), before = known[mode], edits = [];
    function edit(xpath, attributes) { if (attributes) edits.push(modify(path, xpath, attributes)); }
    edit('/profile/performance', changed(s, before, ['dpiCount', 'dpiActive', 'rate', 'lift']));
    s.stages.forEach(function (st, i) {
      edit('/profile/dpi/stage[@index="' + i + '"]', changed(st, before && before.stages[i], ['dpi', 'color']));
    });
    s.buttons.forEach(function (b, i) {
      edit('/profile/buttons/button[@index="' + i + '"]', changed(b, before && before.buttons[i], ['kind', 'a', 'b', 'c']));
    });
    known[mode] = copy(s);
    return Promise.all(edits);
  }

  return {
    CONFIGURATION: CONFIGURATION, MACROS: MACROS, profilePath: profilePath,
    query: query, modify: modify, add: add, remove: remove, reset: reset, save: save,
    exportTo: exportTo, importFrom: importFrom, readProfile: readProfile, writeProfile: writeProfile
  };
})();
