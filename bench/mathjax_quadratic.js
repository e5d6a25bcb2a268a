// The peer side of the equation benchmark: mathjax-full's MathML-to-SVG
// conversion of the quadratic formula, 1,000 times per run, five runs; the
// median microseconds per equation. Run with NODE_PATH naming the folder
// that holds mathjax-full.
const {mathjax} = require('mathjax-full/js/mathjax.js');
const {MathML} = require('mathjax-full/js/input/mathml.js');
const {SVG} = require('mathjax-full/js/output/svg.js');
const {liteAdaptor} = require('mathjax-full/js/adaptors/liteAdaptor.js');
const {RegisterHTMLHandler} = require('mathjax-full/js/handlers/html.js');

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const doc = mathjax.document('', {InputJax: new MathML(), OutputJax: new SVG({fontCache: 'none'})});
const formula = '<math><mfrac><mrow><mo>-</mo><mi>b</mi><mo>\u00B1</mo><msqrt><msup><mrow><mi>b</mi></mrow>' +
    '<mrow><mn>2</mn></mrow></msup><mo>-</mo><mn>4</mn><mi>a</mi><mi>c</mi></msqrt></mrow><mrow><mn>2</mn>' +
    '<mi>a</mi></mrow></mfrac></math>';
const copies = 1000, runs = 5, times = [];
doc.convert(formula);  // warm-up
for (let r = 0; r < runs; ++r) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < copies; ++i) doc.convert(formula);
  times.push(Number(process.hrtime.bigint() - start) / 1e3 / copies);
}
times.sort((a, b) => a - b);
console.log('mathjax-full us/equation (median of ' + runs + '): ' + times[Math.floor(runs / 2)].toFixed(1));
