// gltf-validate.js -- runs the Khronos glTF validator over .gltf/.glb files.
//
//   node scripts/gltf-validate.js FILE...
// Prints one line per file (errors, warnings, infos, hints) and the messages
// of every error; exits 1 when a file has an error, 2 on a usage error.
// The validator is looked for in $GLTF_VALIDATOR_DIR/node_modules, else in
// build/tools/gltf-validator (where scripts/install-gltf-validator.sh puts
// it by default), else the usual module paths.
'use strict';
const fs = require('fs');
const path = require('path');

function loadValidator() {
  const folder = process.env.GLTF_VALIDATOR_DIR;
  if (folder) return require(path.join(path.resolve(folder), 'node_modules', 'gltf-validator'));
  const built = path.join(__dirname, '..', 'build', 'tools', 'gltf-validator', 'node_modules', 'gltf-validator');
  if (fs.existsSync(built)) return require(built);
  try {
    return require('gltf-validator');
  } catch (error) {
    console.error('gltf-validate.js: the validator is not installed: run ' +
                  'scripts/install-gltf-validator.sh [BUILD_DIR], and set GLTF_VALIDATOR_DIR to ' +
                  'BUILD_DIR/tools/gltf-validator when BUILD_DIR is not build/');
    process.exit(2);
  }
}

async function validate(validator, file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const folder = path.dirname(file);
  return validator.validateBytes(bytes, {
    uri: path.basename(file),
    maxIssues: 100,
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        fs.readFile(path.join(folder, decodeURIComponent(uri)), (error, data) => {
          if (error) reject(error.toString());
          else resolve(new Uint8Array(data));
        });
      }),
  });
}

async function main() {
  const files = process.argv.slice(2);
  if (files.length === 0) {
    console.error('usage: node gltf-validate.js FILE...');
    process.exit(2);
  }
  const validator = loadValidator();
  let failed = 0;
  for (const file of files) {
    let report;
    try {
      report = await validate(validator, file);
    } catch (error) {
      console.log(`${file}: cannot validate: ${error}`);
      ++failed;
      continue;
    }
    const i = report.issues;
    console.log(`${file}: ${i.numErrors} errors, ${i.numWarnings} warnings, ` +
                `${i.numInfos} infos, ${i.numHints} hints`);
    for (const message of i.messages)
      if (message.severity <= 1)
        console.log(`  ${message.severity === 0 ? 'error' : 'warning'} ${message.code} ` +
                    `${message.pointer || ''}: ${message.message}`);
    if (i.numErrors > 0) ++failed;
  }
  process.exit(failed > 0 ? 1 : 0);
}

main();
