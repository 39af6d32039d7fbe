// A picture of the mouse from above with its eight buttons; a click on a
// button, or Enter or Space on it, selects it.
var MousePicture = (function () {
  'use strict';
  // Shapes in a 200 x 300 box, by button index.
  var shapes = [
    '<path d="M100 20 C55 20 32 50 30 110 L98 110 L98 20 Z"/>',              // 0 left
    '<path d="M102 20 C145 20 168 50 170 110 L102 110 Z"/>',                 // 1 right
    '<rect x="90" y="40" width="20" height="44" rx="10"/>',                  // 2 wheel
    '<rect x="14" y="130" width="14" height="34" rx="5"/>',                  // 3 back
    '<rect x="14" y="170" width="14" height="34" rx="5"/>',                  // 4 forward
    '<rect x="92" y="92" width="16" height="12" rx="3"/>',                   // 5 DPI up
    '<rect x="92" y="112" width="16" height="12" rx="3"/>',                  // 6 DPI down
    '<rect x="86" y="236" width="28" height="14" rx="6"/>'                   // 7 mode
  ];
  var labels = [[60, 75], [140, 75], [100, 66], [21, 151], [21, 191], [100, 102], [100, 122], [100, 247]];

  function render(container, onSelect) {
    var svg = '<svg viewBox="0 0 200 300" xmlns="http://www.w3.org/2000/svg">' +
      '<path d="M100 12 C45 12 22 50 22 120 L22 200 C22 262 60 292 100 292 C140 292 178 262 178 200 L178 120 C178 50 155 12 100 12 Z" fill="#2f343a" stroke="#59616b"/>';
    shapes.forEach(function (shape, i) {
      svg += '<g class="mbtn" data-button="' + i + '">' + shape + '</g>';
    });
    labels.forEach(function (p, i) {
      svg += '<text x="' + p[0] + '" y="' + (p[1] + 4) + '" text-anchor="middle">' + (i + 1) + '</text>';
    });
    container.innerHTML = svg + '</svg>';
    container.querySelectorAll('.mbtn').forEach(function (g) {
      App.keyboardButton(g, function () { onSelect(Number(g.dataset.button)); });
    });
    name(container);
  }
  // Each part is read as its number and what it is ("Button 4 (Back)").
  function name(container) {
    container.querySelectorAll('.mbtn').forEach(function (g) {
      var i = Number(g.dataset.button);
      g.setAttribute('aria-label', App.t('pictureButton', i + 1) + ' (' + App.t('btn' + i) + ')');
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
