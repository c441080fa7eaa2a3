// Parses the inputs of urltestdata.json with the built-in URL class, the same way and as many
// times as url_parse_bench does, and prints one line per run:
//   <label> <parses> <CPU nanoseconds>
'use strict';
const fs = require('fs');

const [dataFile, minParsesText] = process.argv.slice(2);
const minParses = Number(minParsesText);
const cases = JSON.parse(fs.readFileSync(dataFile, 'utf8'))
  .filter((entry) => typeof entry === 'object')
  .map((entry) => ({ input: entry.input, base: entry.base, valid: !entry.failure }));

function parseOne(c) {
  try {
    return c.base == null ? new URL(c.input) : new URL(c.input, c.base);
  } catch (e) {
    return null;
  }
}

function run(label, list) {
  const rounds = Math.ceil(minParses / list.length);
  let sink = 0;
  for (const c of list) sink += parseOne(c) ? 1 : 0;  // warm-up
  // CPU time of the process (microseconds): the machine may be shared.
  const start = process.cpuUsage();
  for (let r = 0; r < rounds; r++) {
    for (const c of list) {
      const url = parseOne(c);
      if (url) sink += url.href.length;
    }
  }
  const used = process.cpuUsage(start);
  const elapsedNs = (used.user + used.system) * 1000;
  console.log(`${label} ${rounds * list.length} ${elapsedNs} ${sink > 0 ? '' : '-'}`);
}

run('all', cases);
run('valid', cases.filter((c) => c.valid));
