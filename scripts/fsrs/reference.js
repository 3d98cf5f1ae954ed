// Prints the FSRS-6 reference table that tests/review_fsrs.cpp compares with
// (tests/data/review/fsrs6_reference.txt). Run it where the npm package ts-fsrs is installed:
//   npm install ts-fsrs@5.2.3 && node scripts/fsrs/reference.js > tests/data/review/fsrs6_reference.txt
// Default parameters (21 weights, w[20] the decay), desired retention 0.9, no fuzz, same-day
// reviews on the short-term formula. Each history is a list of [days since the last review, grade].
const { FSRS, generatorParameters } = require('ts-fsrs');
const { FSRSVersion } = require('ts-fsrs');

const f = new FSRS(generatorParameters({ enable_fuzz: false, request_retention: 0.9 }));
if (f.parameters.w.length !== 21) throw new Error('not FSRS-6: ' + f.parameters.w.length + ' weights');

const histories = [
  [[0, 3], [1, 3], [3, 3], [8, 3], [21, 3], [55, 3]],
  [[0, 1], [0, 1], [0, 3], [1, 3], [2, 3], [6, 3]],
  [[0, 4], [15, 4], [60, 4], [200, 3]],
  [[0, 2], [1, 2], [2, 1], [1, 3], [4, 3]],
  [[0, 3], [0, 3], [0, 3], [1, 4], [10, 1], [1, 3]],
  [[0, 3], [30, 3], [2, 3], [0, 2], [90, 1], [0, 1], [1, 3]],
  [[0, 1], [1, 1], [1, 1], [1, 1], [1, 3], [3, 3], [7, 3], [18, 3]],
  [[0, 3], [400, 3], [1000, 3], [3000, 4], [9000, 3]],
  [[0, 4], [0, 1], [5, 2], [5, 4], [0, 4]],
  [[0, 2], [3, 3], [0, 1], [2, 2], [7, 4], [30, 1], [0, 3], [2, 3]],
];

const num = (x) => x.toFixed(10);
console.log('# FSRS-6 reference values from ts-fsrs ' + FSRSVersion + ' (npm), printed by scripts/fsrs/reference.js.');
console.log('# w = ' + f.parameters.w.join(' '));
console.log('# desired retention 0.9, fuzz off, short-term on.');
console.log('# history step elapsed_days grade retrievability_before stability difficulty interval_days');
histories.forEach((h, hi) => {
  let state = null;
  h.forEach(([t, g], si) => {
    const r = state ? f.forgetting_curve(t, state.stability) : 0;
    state = f.next_state(state, t, g);
    const ivl = f.next_interval(state.stability, t);
    console.log([hi, si, t, g, num(r), num(state.stability), num(state.difficulty), ivl].join(' '));
  });
});
// Retrievability on its own, at fractions of a day.
console.log('# retrievability elapsed_days stability value');
for (const [t, s] of [[0.5, 1], [1, 1], [2.25, 3.3], [10, 10], [30, 10], [100, 2], [365, 120]])
  console.log(['R', t, s, num(f.forgetting_curve(t, s))].join(' '));
