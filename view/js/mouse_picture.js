// A picture of the mouse from above with its buttons: the demo mouse's own
// drawing with its eight buttons, or for any other mouse a generic one with
// as many buttons as it has (the first three where a mouse has them, the
// others in rows on its sides). A click on a button, or Enter or Space on
// it, selects it.
var MousePicture = (function () {
  'use strict';
  // The demo mouse: shapes in a 200 x 300 box, by button index.
  var demoShapes = [
    '<path d="M100 20 C55 20 32 50 30 110 L98 110 L98 20 Z"/>',              // 0 left
    '<path d="M102 20 C145 20 168 50 170 110 L102 110 Z"/>',                 // 1 right
    '<rect x="90" y="40" width="20" height="44" rx="10"/>',                  // 2 wheel
    '<rect x="14" y="130" width="14" height="34" rx="5"/>',                  // 3 back
    '<rect x="14" y="170" width="14" height="34" rx="5"/>',                  // 4 forward
    '<rect x="92" y="92" width="16" height="12" rx="3"/>',                   // 5 DPI up
    '<rect x="92" y="112" width="16" height="12" rx="3"/>',                  // 6 DPI down
    '<rect x="86" y="236" width="28" height="14" rx="6"/>'                   // 7 mode
  ];
  var demoLabels = [[60, 75], [140, 75], [100, 66], [21, 151], [21, 191], [100, 102], [100, 122], [100, 247]];
  var BODY = '<path d="M100 12 C45 12 22 50 22 120 L22 200 C22 262 60 292 100 292 C140 292 178 262 178 200 ' +
    'L178 120 C178 50 155 12 100 12 Z" fill="#2f343a" stroke="#59616b"/>';

  // Any other mouse: left, right and wheel where it has them, then chips in
  // columns on its left and right side and rows at its back.
  function genericParts(count) {
    var parts = [];
    for (var i = 0; i < count; i++) {
      if (i === 0) parts.push({ shape: demoShapes[0], label: demoLabels[0] });
      else if (i === 1) parts.push({ shape: demoShapes[1], label: demoLabels[1] });
      else if (i === 2) parts.push({ shape: demoShapes[2], label: demoLabels[2] });
      else {
        var n = i - 3, x, y;
        if (n < 16) {  // eight a side, down the sides
          var left = n % 2 === 0, row = Math.floor(n / 2);
          x = left ? 30 : 146;
          y = 124 + row * 19;
          if (y > 258) { x = 60 + (row % 4) * 22; y = 262; }
        } else {
          x = 44 + ((n - 16) % 6) * 20;
          y = 150 + Math.floor((n - 16) / 6) * 20;
        }
        parts.push({ shape: '<rect x="' + x + '" y="' + y + '" width="24" height="15" rx="4"/>', label: [x + 12, y + 8] });
      }
    }
    return parts;
  }

  function shapeOf() {
    var caps = App.state.caps;
    return caps.picture === 'demo' ? 'demo' : 'generic:' + caps.buttons;
  }

  function draw(container) {
    var shape = shapeOf();
    var parts = shape === 'demo'
      ? demoShapes.map(function (s, i) { return { shape: s, label: demoLabels[i] }; })
      : genericParts(App.state.caps.buttons);
    var svg = '<svg viewBox="0 0 200 300" xmlns="http://www.w3.org/2000/svg">' + BODY;
    parts.forEach(function (part, i) {
      svg += '<g class="mbtn" data-button="' + i + '">' + part.shape + '</g>';
    });
    parts.forEach(function (part, i) {
      svg += '<text x="' + part.label[0] + '" y="' + (part.label[1] + 4) + '" text-anchor="middle">' + (i + 1) + '</text>';
    });
    container.innerHTML = svg + '</svg>';
    container.dataset.shape = shape;
    container.querySelectorAll('.mbtn').forEach(function (g) {
      App.keyboardButton(g, function () { container.onSelectButton(Number(g.dataset.button)); });
    });
  }

  function render(container, onSelect) {
    container.onSelectButton = onSelect;
    draw(container);
    name(container);
  }
  // The picture follows the mouse's shape, and each part is read as its
  // number and what it is ("Button 4 (Back)").
  function name(container) {
    if (container.dataset.shape !== shapeOf()) draw(container);
    container.querySelectorAll('.mbtn').forEach(function (g) {
      var i = Number(g.dataset.button);
      var number = App.t('pictureButton', i + 1), called = App.buttonName(i);
      g.setAttribute('aria-label', called === number ? number : number + ' (' + called + ')');
    });
  }
  function select(container, index) {
    name(container);
    container.querySelectorAll('.mbtn').forEach(function (g) {
      var on = Number(g.dataset.button) === index;
      g.classList.toggle('selected', on);
      g.setAttribute('aria-pressed', on ? 'true' : 'false');
    });
  }
  return { render: render, name: name, select: select };
})();
