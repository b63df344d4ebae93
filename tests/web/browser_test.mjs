// The browser build played in Debian's headless chromium at a phone's size: the title tapped
// with touch events, the Japanese opening, the tutorial steered by a scripted drag, stage 23,
// the progress kept across a reload, a second tab, storage the browser refuses, a full store and
// a reload in the middle of a save, a browser without WebAssembly SIMD, a phone turned sideways
// and a tiny window, and replays checked across the desktop and browser builds in both
// directions. The phone's screenshots are phone-*.png in the --out folder.
//
//   node --experimental-websocket tests/web/browser_test.mjs --site build/web \
//     --desktop build/dev/curvefire --out build/web-test [--speed]
//
// Serves the site itself (tools/web_server.py on a free loopback port). Exits 1 on the first
// failed check, with the page's last console lines.

import {spawn, spawnSync} from 'node:child_process';
import {mkdirSync, rmSync, writeFileSync, readFileSync, copyFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {Browser} from './cdp.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const args = Object.fromEntries(process.argv.slice(2).reduce((pairs, a, i, all) => {
  if (a.startsWith('--')) pairs.push([a.slice(2), all[i + 1] && !all[i + 1].startsWith('--') ? all[i + 1] : true]);
  return pairs;
}, []));
const site = resolve(args.site || join(root, 'build/web'));
const desktop = resolve(args.desktop || join(root, 'build/dev/curvefire'));
const out = resolve(args.out || join(root, 'build/web-test'));
rmSync(out, {recursive: true, force: true});
mkdirSync(out, {recursive: true});
const phone = {width: 390, height: 844, scale: 3};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const report = {};

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  if (!ok) failures++;
  return ok;
}

// ---- the server and the browser -------------------------------------------------------------
// The inputs a page fetches live in a folder of the site for the test's length.
const inputs = join(site, 'test-input');
mkdirSync(inputs, {recursive: true});
const server = spawn('python3', [join(root, 'tools/web_server.py'), '--root', site, '--port', '0'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
const base = await new Promise((resolveBase, reject) => {
  server.stdout.on('data', (chunk) => {
    const m = /at (http:\/\/\S+)/.exec(String(chunk));
    if (m) resolveBase(m[1].replace('localhost', '127.0.0.1'));
  });
  server.on('exit', (code) => reject(new Error('the server ended: ' + code)));
});
const browser = await Browser.launch();

// Each command line runs on a data folder of its own, never the player's (nor the page's).
let scratch = 0;
function desktopRun(cliArgs) {
  // (A replay's check makes a scratch folder of its own.)
  const data = cliArgs.includes('--verify-replay') ? [] : ['--data-dir', join(out, `desktop-data-${scratch++}`)];
  const r = spawnSync(desktop, [...cliArgs, ...data], {encoding: 'utf8',
    env: {...process.env, SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy'}});
  return {code: r.status, text: (r.stdout || '') + (r.stderr || '')};
}

// Screen points of the game's 500 × 888 picture (origin top left) to the page's CSS pixels,
// through the letterbox the game reports.
function toPage(stats, x, y) {
  const [vx, vy, vw, vh] = stats.viewport;
  return {x: (vx + x * vw / 500) / phone.scale, y: (vy + y * vh / 888) / phone.scale};
}

async function openGame(page, query = '') {
  await page.goto(base + query);
  await page.until('window.curvefire && curvefire.started && curvefire.stats().first_frame_ms > 0',
                   120, 'the first frame');
  return page.eval('curvefire.stats()');
}

const state = (page) => page.eval('curvefire.state()');
const stored = (s, key) => (s.store && key in s.store ? s.store[key] : undefined);
const findObject = (s, name) => {
  const walk = (list) => {
    for (const o of list || []) {
      if (o.name === name) return o;
      const inner = walk(o.children);
      if (inner) return inner;
    }
    return null;
  };
  return walk(s.objects);
};

// Runs the game's own command line in a page; returns its exit code and what it printed.
async function pageCommand(cliArgs, files = []) {
  const page = await browser.newPage();
  await page.init(phone);
  const query = files.map((f) => 'input=' + encodeURIComponent('/test-input/' + f)).join('&');
  const line = [...cliArgs, '--data-dir', `/tmp/data-${scratch++}`].join(' ');
  await page.goto(`${base}?${query}&args=${encodeURIComponent(line)}`);
  const code = await page.until('curvefire.exitCode !== null && curvefire.exitCode !== undefined ' +
                                '&& String(curvefire.exitCode)', 300, line);
  const output = await page.eval('curvefire.output.join("\\n")');
  return {page, code: Number(code), output};
}

try {
  // ---- a player on a phone ------------------------------------------------------------------
  const page = await browser.newPage();
  await page.init(phone);
  const started = Date.now();
  let stats = await openGame(page);
  report.first_frame_ms = stats.first_frame_ms;
  check(stats.canvas[0] === phone.width * phone.scale && stats.canvas[1] === phone.height * phone.scale,
        'the canvas has the screen\'s own pixels', JSON.stringify(stats.canvas));
  await sleep(1500);
  writeFileSync(join(out, 'phone-title.png'), await page.screenshot());
  let s = await state(page);
  check(s.scene === 'StartMenu', 'the title shows', s.scene);

  // Japanese, then the title's "touch to start".
  let p = toPage(stats, 354, 534);  // the 日本語 button
  await page.tap(p.x, p.y);
  await sleep(500);
  p = toPage(stats, 250, 300);
  await page.tap(p.x, p.y);
  await page.until('curvefire.state().scene === "prologue"', 30, 'the opening');
  await sleep(2500);
  writeFileSync(join(out, 'phone-story-ja.png'), await page.screenshot());
  s = await state(page);
  const line = JSON.stringify(findObject(s, 'Line') || {});
  check(/[\u3040-\u30ff\u4e00-\u9fff]/.test(line), 'the opening speaks Japanese',
        (line.match(/"text":"([^"]*)"/) || [])[1]);

  // Through the opening's lines into the tutorial.
  for (let i = 0; i < 60 && (await state(page)).scene !== 'Tutorial'; i++) {
    await page.tap(p.x, p.y);
    await sleep(350);
  }
  s = await state(page);
  check(s.scene === 'Tutorial', 'the tutorial begins after the opening', s.scene);
  await sleep(3000);
  const before = findObject(await state(page), 'Ship');
  const from = toPage(stats, 250, 700), to = toPage(stats, 120, 560);
  await page.touch('touchStart', from.x, from.y);
  for (let i = 1; i <= 30; i++) {
    await page.touch('touchMove', from.x + (to.x - from.x) * i / 30, from.y + (to.y - from.y) * i / 30);
    await sleep(16);
    if (i === 20) writeFileSync(join(out, 'phone-tutorial-drag.png'), await page.screenshot());
  }
  await sleep(200);
  const after = findObject(await state(page), 'Ship');
  await page.touch('touchEnd', to.x, to.y);
  const moved = before && after && JSON.stringify(before.position) !== JSON.stringify(after.position);
  check(moved && after.position[0] < before.position[0] && after.position[1] > before.position[1],
        'a drag moves the ship up and left, as the finger went',
        `${JSON.stringify(before && before.position)} -> ${JSON.stringify(after && after.position)}`);
  stats = await page.eval('curvefire.stats()');
  report.tutorial_window = stats.window;

  // The tab hidden (the phone locked): the game pauses as a window losing focus does.
  const setHidden = (hidden) => page.eval(`
    Object.defineProperty(document, 'hidden', {value: ${hidden}, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: '${hidden ? 'hidden' : 'visible'}',
                                                        configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));`);
  const pausedBefore = (findObject(await state(page), 'PausePanel') || {}).active;
  await setHidden(true);
  await sleep(600);
  const frameHidden = (await state(page)).frame;
  await sleep(600);
  s = await state(page);
  check(!pausedBefore && (findObject(s, 'PausePanel') || {}).active === true && s.frame === frameHidden,
        'a hidden tab pauses the game and runs no frames', `pause panel ${
        (findObject(s, 'PausePanel') || {}).active}, frame ${frameHidden} -> ${s.frame}`);
  await setHidden(false);
  await sleep(300);

  // Progress survives a reload.
  s = await state(page);
  const lang = stored(s, 'Lang'), prologue = stored(s, 'prologue');
  await sleep(1000);  // the copy to IndexedDB is asynchronous
  await page.eval('window.beforeReload = true');
  await page.reload();
  await page.until('!window.beforeReload && window.curvefire && curvefire.started && ' +
                   'curvefire.stats().first_frame_ms > 0', 120, 'the first frame after the reload');
  s = await state(page);
  check(s.scene === 'StartMenu' && stored(s, 'Lang') === lang && stored(s, 'prologue') === prologue &&
        prologue !== undefined, 'the progress survives a reload',
        `Lang ${stored(s, 'Lang')} (was ${lang}), prologue ${stored(s, 'prologue')} (was ${prologue})`);
  check(await page.eval('curvefire.storage') === 'indexeddb', 'the data folder is kept in IndexedDB');

  // A second tab waits for the first instead of undoing its saves.
  const second = await browser.newPage();
  await second.init(phone);
  await second.goto(base);
  await sleep(4000);
  const waiting = await second.eval('!curvefire.started && document.getElementById("message").textContent');
  check(/another tab/.test(waiting || ''), 'a second tab waits, and says why', waiting);
  await browser.send('Target.closeTarget', {targetId: page.targetId});
  await second.until('curvefire.started && curvefire.stats().first_frame_ms > 0', 60,
                     'the second tab starting once the first is closed');
  check(stored(await state(second), 'prologue') === prologue, 'the second tab has the first one\'s progress');
  await browser.send('Target.closeTarget', {targetId: second.targetId});

  // Storage the browser refuses: the game plays and says that nothing is kept.
  const blocked = await browser.newPage();
  await blocked.init(phone);
  await blocked.send('Page.addScriptToEvaluateOnNewDocument', {source:
    'Object.defineProperty(window, "indexedDB", {get() { throw new DOMException("blocked", "SecurityError"); }});'});
  await openGame(blocked);
  const note = await blocked.eval('document.getElementById("notice").textContent');
  check(await blocked.eval('curvefire.storage') === 'memory' && /cannot be kept/.test(note),
        'blocked storage: the game runs and says nothing is saved', note);
  await browser.send('Target.closeTarget', {targetId: blocked.targetId});

  // ---- a full store, and a reload in the middle of a save ------------------------------------
  // Each save is copied to IndexedDB in one transaction. A full store makes the browser abort it
  // with QuotaExceededError (refuseCopies does just that to the page's copies); a reload leaves
  // one in flight uncommitted (stallCopies keeps it in flight). Either way what is stored must
  // stay whole, the old progress or the new, and the game must go on.
  const saver = await browser.newPage();
  await saver.init(phone);
  stats = await openGame(saver);
  const dataDir = '/home/web_user/.local/share/curvefire';
  const storedText = () => saver.eval(`new Promise((ok, no) => {
    const open = indexedDB.open(${JSON.stringify(dataDir)});
    open.onerror = () => no(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA')
        .get(${JSON.stringify(dataDir + '/store.txt')});
      get.onsuccess = () => {
        open.result.close();
        ok(get.result ? new TextDecoder().decode(get.result.contents) : null);
      };
      get.onerror = () => no(get.error);
    };
  })`);
  const refuseCopies = (on) => saver.eval(`(() => {
    const proto = IDBDatabase.prototype;
    window.realTransaction = window.realTransaction || proto.transaction;
    proto.transaction = !${on} ? window.realTransaction : function (...a) {
      const t = window.realTransaction.apply(this, a);
      if (a[1] === 'readwrite') {
        Object.defineProperty(t, 'error', {value: new DOMException('full', 'QuotaExceededError')});
        queueMicrotask(() => t.abort());  // after the copy's requests, before they commit
      }
      return t;
    };
    return true;
  })()`);
  // The title's language buttons: each tap saves the store.
  const flipLanguage = async () => {
    const lang = String(stored(await state(saver), 'Lang'));
    const at = lang === '1' ? toPage(stats, 146, 534) : toPage(stats, 354, 534);
    await saver.tap(at.x, at.y);
    await saver.until(`String(curvefire.state().store.Lang) !== ${JSON.stringify(lang)}`, 20,
                      'the language changing');
    return String(stored(await state(saver), 'Lang'));
  };
  await saver.until('document.getElementById("notice").textContent === ""', 20, 'a quiet start');
  const wholeBefore = await storedText();
  await refuseCopies(true);
  const refusedLang = await flipLanguage();
  const fullNote = await saver.until(
    '/full/.test(document.getElementById("notice").textContent) && ' +
    'document.getElementById("notice").textContent', 20, 'the full store\'s notice');
  const frameThen = (await state(saver)).frame;
  await sleep(500);
  check((await storedText()) === wholeBefore && (await state(saver)).frame > frameThen,
        'a full store: the game goes on, says so, and the stored progress stays whole', fullNote);
  await refuseCopies(false);
  // The page tries again by itself: the change it could not keep is kept once there is room.
  await saver.until('document.getElementById("notice").textContent === ""', 20,
                    'the copy once there is room again');
  const kept = await storedText();
  check(kept.includes(`Lang=${refusedLang}\n`), 'the change a full store refused is kept later',
        JSON.stringify(kept));

  // A reload with a copy in flight: the old progress comes back whole.
  await saver.eval(`(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...a) {
      const request = put.apply(this, a);
      if (!window.copyInFlight) {
        window.copyInFlight = true;
        const store = this, busy = () => { store.get('').onsuccess = busy; };
        busy();  // the transaction never finishes while the page is there
      }
      return request;
    };
    return true;
  })()`);
  const lostLang = await flipLanguage();
  await saver.until('window.copyInFlight', 20, 'a copy in flight');
  await saver.eval('window.beforeReload = true');
  await saver.reload();
  await saver.until('!window.beforeReload && window.curvefire && curvefire.started && ' +
                    'curvefire.stats().first_frame_ms > 0', 120, 'the first frame after the reload');
  s = await state(saver);
  check((await storedText()) === kept && String(stored(s, 'Lang')) === refusedLang &&
        refusedLang !== lostLang, 'a reload in the middle of a save: the old progress, whole',
        `Lang ${stored(s, 'Lang')} (saved ${refusedLang}, in flight ${lostLang})`);
  // The same save left to finish is there after the reload.
  await saver.until('document.getElementById("notice").textContent === ""', 20, 'a quiet start');
  const newLang = await flipLanguage();
  await saver.until('curvefire.state() && !window.copyInFlight', 5);
  await sleep(1000);
  await saver.eval('window.beforeReload = true');
  await saver.reload();
  await saver.until('!window.beforeReload && window.curvefire && curvefire.started && ' +
                    'curvefire.stats().first_frame_ms > 0', 120, 'the first frame after the reload');
  check(String(stored(await state(saver), 'Lang')) === newLang,
        'a save that finished before the reload: the new progress', `Lang ${newLang}`);
  await browser.send('Target.closeTarget', {targetId: saver.targetId});

  // ---- a browser without WebAssembly SIMD, in English and in Japanese -------------------------
  // The page speaks the browser's first language, as the title does.
  for (const [locale, words] of [['en-US', /too old/], ['ja-JP', /古く/]]) {
    const old = await browser.newPage();
    await old.init(phone);
    // The browser's languages, as its settings would give them (navigator.languages).
    const {userAgent} = await browser.send('Browser.getVersion');
    await old.send('Emulation.setUserAgentOverride', {userAgent, acceptLanguage: locale});
    // Such a browser's validator refuses the SIMD opcodes: the page's probe with them fails.
    await old.send('Page.addScriptToEvaluateOnNewDocument', {source:
      'WebAssembly.validate = () => false;'});
    await old.goto(base);
    const oldSays = await old.until('document.getElementById("message").textContent.includes("SIMD") && ' +
                                    'document.getElementById("message").textContent', 30, 'the SIMD message');
    await sleep(1000);
    check(!(await old.eval('curvefire.started')) && words.test(oldSays),
          `without WebAssembly SIMD the page says why (${locale}) and starts nothing`, oldSays);
    await browser.send('Target.closeTarget', {targetId: old.targetId});
  }

  // ---- other screens: the phone turned sideways, a very tall one, and a tiny window -------------
  // The picture stays 9:16, letterboxed whole inside any shape, and the page says when it is poor.
  const shapes = await browser.newPage();
  await shapes.init(phone);
  await openGame(shapes);
  for (const [name, size, says] of [['landscape', {width: 844, height: 390, scale: 3}, /upright/],
                                    ['tall', {width: 360, height: 1000, scale: 2}, /^$/],
                                    ['tiny', {width: 160, height: 240, scale: 1}, /very small/]]) {
    await shapes.send('Emulation.setDeviceMetricsOverride', {width: size.width, height: size.height,
      deviceScaleFactor: size.scale, mobile: true,
      screenOrientation: size.width > size.height ? {type: 'landscapePrimary', angle: 90}
                                                   : {type: 'portraitPrimary', angle: 0}});
    const canvas = [size.width * size.scale, size.height * size.scale];
    const shaped = await shapes.until(`(() => { const s = curvefire.stats(); return s.canvas[0] === ${
      canvas[0]} && s.canvas[1] === ${canvas[1]} && s; })()`, 20, `the canvas following the ${name} screen`);
    await sleep(800);  // the pictures rasterised again for the new size
    writeFileSync(join(out, `${name}.png`), await shapes.screenshot());
    const [vx, vy, vw, vh] = shaped.viewport;
    const said = await shapes.eval('document.getElementById("notice").textContent');
    const whole = vx >= 0 && vy >= 0 && vx + vw <= canvas[0] && vy + vh <= canvas[1] &&
                  Math.abs(vw / vh - 500 / 888) < 0.01 && (vw === canvas[0] || vh === canvas[1]);
    // Sideways the note stands in the bar beside the picture, not over it.
    const noteBox = await shapes.eval('(() => { const r = document.getElementById("notice")' +
                                      '.getBoundingClientRect(); return [r.left, r.right]; })()');
    const beside = name !== 'landscape' || noteBox[1] * size.scale <= vx;
    check(whole && beside && says.test(said),
          `a ${name} screen: the whole 9:16 picture letterboxed, a note where it helps`,
          `viewport ${JSON.stringify(shaped.viewport)} in ${JSON.stringify(canvas)}; note at ${
          JSON.stringify(noteBox)}: "${said}"`);
  }
  s = await state(shapes);
  check(s.scene === 'StartMenu', 'the game plays on through the changes of shape', s.scene);
  await browser.send('Target.closeTarget', {targetId: shapes.targetId});

  // ---- stage 23 on the phone ---------------------------------------------------------------------
  const busy = await browser.newPage();
  await busy.init(phone);
  await openGame(busy, '?args=' + encodeURIComponent('--scene SampleScene --stage 23 --bot'));
  await sleep(12000);  // the stars and the busiest of its patterns come in over the first seconds
  writeFileSync(join(out, 'phone-stage23.png'), await busy.screenshot());
  s = await state(busy);
  check(s.scene === 'SampleScene', 'stage 23 plays on the phone', s.scene);
  await browser.send('Target.closeTarget', {targetId: busy.targetId});

  // ---- the same game, bit for bit ------------------------------------------------------------
  const runs = [['Tutorial', []], ['SampleScene', ['--stage', '5']]];
  report.replays = [];
  for (const [scene, extra] of runs) {
    const name = `${scene}${extra.join('')}`;
    // Desktop records, the browser verifies.
    const recorded = join(inputs, `desktop-${name}.replay`);
    const rec = desktopRun(['--headless', '--scene', scene, ...extra, '--bot', '--seconds', '20',
                            '--seed', '7', '--record', recorded]);
    check(rec.code === 0, `desktop records ${name}`, rec.text.trim().split('\n').pop());
    const inPage = await pageCommand(['--verify-replay', `/input/desktop-${name}.replay`],
                                     [`desktop-${name}.replay`]);
    report.replays.push({scene: name, direction: 'desktop -> browser', exit: inPage.code,
                         said: inPage.output.split('\n').filter((l) => /replay|differs/.test(l)).pop()});
    check(inPage.code === 0, `a desktop ${name} replay verifies in the browser`,
          inPage.output.split('\n').pop());
    await browser.send('Target.closeTarget', {targetId: inPage.page.targetId});

    // The browser records, the desktop verifies.
    const own = await pageCommand(['--headless', '--scene', scene, ...extra, '--bot', '--seconds', '20',
                                   '--seed', '7', '--record', '/tmp/browser.replay']);
    check(own.code === 0, `the browser records ${name}`);
    const text = await own.page.eval('FS.readFile("/tmp/browser.replay", {encoding: "utf8"})');
    const file = join(out, `browser-${name}.replay`);
    writeFileSync(file, text);
    const verified = desktopRun(['--verify-replay', file]);
    report.replays.push({scene: name, direction: 'browser -> desktop', exit: verified.code,
                         said: verified.text.trim().split('\n').pop()});
    check(verified.code === 0, `a browser ${name} replay verifies on desktop`,
          verified.text.trim().split('\n').pop());
    await browser.send('Target.closeTarget', {targetId: own.page.targetId});
  }

  // ---- the same pixels: the browser's drawing against the desktop's --------------------------
  // A frame of stage 23, and the opening's first line in Japanese (the font, the shaping and
  // ICU's line breaking, its data cut down to the break rules).
  report.pixels = {};
  for (const [name, cli] of [
    ['stage23', ['--headless', '--scene', 'SampleScene', '--stage', '23', '--bot', '--seconds', '6',
                 '--seed', '7']],
    ['prologue_ja', ['--headless', '--scene', 'prologue', '--set', 'Lang=1', '--seconds', '3']]]) {
    const deskShot = join(out, `desktop-${name}-frame.png`);
    desktopRun([...cli, '--screenshot', deskShot]);
    const run = await pageCommand([...cli, '--screenshot', '/tmp/shot.png']);
    const webShot = join(out, `browser-${name}-frame.png`);
    writeFileSync(webShot, Buffer.from(await run.page.eval('Array.from(FS.readFile("/tmp/shot.png"))')));
    await browser.send('Target.closeTarget', {targetId: run.page.targetId});
    // ImageMagick: how many pixels differ (on stderr), and by how much at most in any channel.
    const cmp = spawnSync('compare', ['-metric', 'AE', deskShot, webShot, 'null:'], {encoding: 'utf8'});
    const most = spawnSync('convert', [deskShot, webShot, '-compose', 'difference', '-composite',
                                       '-format', '%[fx:round(maxima*255)]', 'info:'], {encoding: 'utf8'});
    const diff = {differing: Number(cmp.stderr.trim()), most: Number(most.stdout.trim())};
    report.pixels[name] = diff;
    // Seen: two pixels of a small star one level apart; the atlas (rasterised through each
    // build's own C library) or the compositor's plain path in place of SSE2 may round so.
    check(diff.most <= 1 && diff.differing < 50, `the browser draws ${name} as the desktop does`,
          `${diff.differing} pixels differ, by at most ${diff.most}`);
  }

  // ---- speed: the busiest stages, the same frames on both builds ------------------------------
  if (args.speed) {
    report.speed = {};
    for (const stage of ['23', '24']) {
      const cli = ['--headless', '--scene', 'SampleScene', '--stage', stage, '--bot', '--seconds', '20',
                   '--seed', '7', '--draw-every-frame'];
      const dumpAt = join(out, `desktop-stage${stage}.json`);
      desktopRun([...cli, '--dump', dumpAt]);
      const desk = JSON.parse(readFileSync(dumpAt, 'utf8')).stats;
      const run = await pageCommand([...cli, '--dump', '/tmp/d.json']);
      const web = JSON.parse(await run.page.eval('FS.readFile("/tmp/d.json", {encoding: "utf8"})')).stats;
      await browser.send('Target.closeTarget', {targetId: run.page.targetId});
      report.speed[stage] = {desktop_us: desk.frameMicros, browser_us: web.frameMicros,
                             ratio_median: web.frameMicros.median / desk.frameMicros.median,
                             ratio_p99: web.frameMicros.p99 / desk.frameMicros.p99};
      console.log(`stage ${stage}: frame (logic + drawing) median ${web.frameMicros.median} µs in ` +
                  `the browser, ${desk.frameMicros.median} µs on desktop (× ${
                  report.speed[stage].ratio_median.toFixed(2)}); p99 ${web.frameMicros.p99} / ${
                  desk.frameMicros.p99} µs`);
    }
    // The stage played in the page's own loop, presents driven by the display.
    const live = await browser.newPage();
    await live.init(phone);
    // StartMenu's stage globals are the command line's: the page opens the stage directly.
    await openGame(live, '?args=' + encodeURIComponent('--scene SampleScene --stage 23 --bot'));
    await sleep(8000);
    writeFileSync(join(out, 'stage23.png'), await live.screenshot());
    report.stage23_live = (await live.eval('curvefire.stats()')).window;
  }
} catch (e) {
  check(false, 'the run', e.stack || String(e));
} finally {
  writeFileSync(join(out, 'report.json'), JSON.stringify(report, null, 1));
  await browser.close();
  server.kill();
  rmSync(inputs, {recursive: true, force: true});
}
console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
