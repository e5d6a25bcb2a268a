// The mathjax-full side of tools/compare-mathml: every "math" element of the
// page (inside a block with an id) converted to SVG; prints "id width height"
// in pixels, the SVG's ex lengths times mathjax's own ex at the font size.
const fs = require('fs');
const {mathjax} = require('mathjax-full/js/mathjax.js');
const {MathML} = require('mathjax-full/js/input/mathml.js');
const {SVG} = require('mathjax-full/js/output/svg.js');
const {liteAdaptor} = require('mathjax-full/js/adaptors/liteAdaptor.js');
const {RegisterHTMLHandler} = require('mathjax-full/js/handlers/html.js');
const {entities} = require('mathjax-full/js/util/Entities.js');

// The named entities come in files by first letter; all are loaded at once.
const entityDir = require('path').dirname(require.resolve('mathjax-full/js/util/entities/a.js'));
for (const f of fs.readdirSync(entityDir)) if (f.endsWith('.js')) require(entityDir + '/' + f);

const [page, em] = [process.argv[2], Number(process.argv[3] || 26)];
const ex = em * 0.442;  // the x-height of mathjax's TeX font
const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const doc = mathjax.document('', {InputJax: new MathML(), OutputJax: new SVG({fontCache: 'none'})});
const text = fs.readFileSync(page, 'utf8');
for (const [, id, body] of text.matchAll(/<div id="([^"]+)"><math>(.*?)<\/math><\/div>/g)) {
  // The MathML reader knows XML's entities only: named ones become characters.
  const xml = body.replace(/&([A-Za-z][A-Za-z0-9]*);/g, (m, n) =>
      ['lt', 'gt', 'amp', 'quot', 'apos'].includes(n) ? m : (entities[n] !== undefined ? entities[n] : m));
  let w = 0, h = 0;
  try {
    const svg = adaptor.outerHTML(doc.convert('<math>' + xml + '</math>', {em, ex, display: false}));
    w = parseFloat(/width="([\d.]+)ex"/.exec(svg)[1]) * ex;
    h = parseFloat(/height="([\d.]+)ex"/.exec(svg)[1]) * ex;
  } catch (e) {
    process.stderr.write(id + ': ' + e.message + '\n');
  }
  console.log(id + ' ' + w.toFixed(2) + ' ' + h.toFixed(2));
}
