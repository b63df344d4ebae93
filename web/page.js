'use strict';
// The page around the game: its data folder kept in the browser's storage (IndexedDB), one tab
// at a time, the sound started at the first tap, a full-screen button, the messages a player
// needs, and the hook the browser test reads (window.curvefire).
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const message = document.getElementById('message');
  const notice = document.getElementById('notice');
  const fullscreen = document.getElementById('fullscreen');
  // Where the game looks for its data folder (HOME is /home/web_user in the page).
  const dataDir = '/home/web_user/.local/share/curvefire';
  // A command line in the address runs the game's own command line instead of the game, with
  // the files named by ?input=URL fetched into /input first: the browser test verifies replays
  // so (?input=/x.replay&args=--verify-replay%20/input/x.replay).
  const args = (params.get('args') || '').split(' ').filter(Boolean);
  const inputs = params.getAll('input');

  // The page speaks the browser's language, as the game's title does at first (emscripten hands
  // the game the browser's first language as LANG).
  const japanese = /^ja\b/i.test((navigator.languages && navigator.languages[0]) || navigator.language || '');
  const words = japanese ? {
    noWasm: 'このブラウザでは Curvefire を動かせません (WebAssembly がありません)。',
    noSimd: 'このブラウザは古く、Curvefire を動かせません (WebAssembly SIMD がありません)。' +
            '新しい Chrome、Firefox、Safari なら動きます。',
    full: 'このページの保存場所がいっぱいです。最新の進み具合はまだ保存されていません。',
    notStored: (why) => '最新の進み具合を保存できませんでした (' + why + ')。',
    blocked: 'このブラウザはこのページの保存をさせません',
    refused: 'ブラウザが保存場所を断りました (プライベートブラウズ?)',
    inMemory: (why) => '進み具合を保存できません: ' + why + '。遊べますが、何も保存されません。',
    otherTab: 'Curvefire はほかのタブかウィンドウで開いています。そちらを閉じると、ここで自動的に始まります。',
    tiny: 'ウィンドウがとても小さいので、画面が見づらいかもしれません。',
    sideways: '端末を縦にすると、画面が大きくなります。',
    fetchFailed: (what) => '取得できませんでした: ' + what,
    loading: '読み込み中…',
    stopped: (what) => 'Curvefire が止まりました: ' + what + '。ページを再読み込みすると、また遊べます。',
    noStart: (what) => 'Curvefire を始められませんでした: ' + what,
  } : {
    noWasm: 'This browser cannot run Curvefire: it has no WebAssembly.',
    noSimd: 'This browser is too old for Curvefire: it has no WebAssembly SIMD. ' +
            'A current Chrome, Firefox or Safari runs it.',
    full: 'The browser\'s storage for this page is full: the newest progress is not kept yet.',
    notStored: (why) => 'The newest progress could not be stored (' + why + ').',
    blocked: 'this browser blocks storage for the page',
    refused: 'the browser refused its storage (private browsing?)',
    inMemory: (why) => 'Progress cannot be kept: ' + why + '. You can play; nothing is saved.',
    otherTab: 'Curvefire is open in another tab or window. Close it to play here: ' +
              'this page starts by itself then.',
    tiny: 'The window is very small: the picture may be hard to read.',
    sideways: 'Turn the phone upright for a larger picture.',
    fetchFailed: (what) => 'Could not fetch ' + what,
    loading: 'Loading…',
    stopped: (what) => 'Curvefire stopped: ' + what + '. Reload the page to play again.',
    noStart: (what) => 'Curvefire could not start: ' + what,
  };
  document.documentElement.lang = japanese ? 'ja' : 'en';

  const say = (text) => {
    message.textContent = text;
    message.style.display = text ? '' : 'none';
  };
  say(words.loading);
  const notices = new Map();  // what each notice is about -> its text
  const note = (about, text) => {
    if (text) notices.set(about, text); else notices.delete(about);
    notice.textContent = [...notices.values()].join(' ');
    notice.style.display = notices.size ? 'block' : 'none';
  };

  const hook = window.curvefire = {
    output: [],      // what the game printed
    exitCode: null,  // a command line's exit code, once it has ended
    started: false,
    storage: 'pending',  // 'indexeddb', 'memory' (blocked) or 'pending'
    state: () => JSON.parse(Module.ccall('cf_web_state', 'string', [], [])),
    stats: () => JSON.parse(Module.ccall('cf_web_stats', 'string', [], [])),
  };

  if (typeof WebAssembly !== 'object') {
    say(words.noWasm);
    return;
  }
  // The smallest module with a SIMD instruction: the build uses WebAssembly SIMD.
  const simd = WebAssembly.validate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0,
    1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]));
  if (!simd) {
    say(words.noSimd);
    return;
  }

  // ---- the data folder ------------------------------------------------------------------------
  // The game writes into memory; after each write the page copies the folder's changes to
  // IndexedDB in one transaction (all or nothing, so a reload mid-copy leaves the last copy
  // whole), one copy at a time, in order. A copy that fails is not lost: the next write's copy
  // takes every change since the last whole one.
  let persistent = false, copying = false, again = false, retry = 0;

  // IndexedDB's copy as the file system library makes it lets a failed request pass (so the
  // rest of the transaction commits without it) and never hears of a transaction the browser
  // aborts (a full store): its callback never comes, and no copy after it would start. This one
  // commits every change or none and always says how it ended.
  function copyWhole(src, dst, done) {
    const create = Object.keys(src.entries).filter((path) => {
      const had = dst.entries[path];
      return !had || had.timestamp.getTime() !== src.entries[path].timestamp.getTime();
    }).sort();  // folders before the files in them
    const remove = Object.keys(dst.entries).filter((path) => !src.entries[path]).sort().reverse();
    if (!create.length && !remove.length) return done(null);
    let transaction;
    try {
      transaction = dst.db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    } catch (e) {
      return done(e);
    }
    const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
    let failure = null;
    const fail = (error) => {
      failure = failure || error;
      try {
        transaction.abort();
      } catch (e) {
        // already ending
      }
    };
    transaction.oncomplete = () => done(null);
    transaction.onabort = () => done(failure || transaction.error || new Error('the copy was cut off'));
    for (const path of create) {
      IDBFS.loadLocalEntry(path, (error, entry) => {
        if (error) return fail(error);
        try {
          store.put(entry, path);
        } catch (e) {
          fail(e);
        }
      });
    }
    for (const path of remove) {
      try {
        store.delete(path);
      } catch (e) {
        fail(e);
      }
    }
  }
  function persistWrites() {
    if (!persistent) return;
    if (copying) {
      again = true;
      return;
    }
    copying = true;
    FS.syncfs(false, (error) => {
      copying = false;
      if (error) {
        const full = error && (error.name === 'QuotaExceededError' || /quota/i.test(String(error)));
        note('storage', full ? words.full : words.notStored(error.message || error));
      } else {
        note('storage', '');
      }
      if (again) {
        again = false;
        persistWrites();
      } else if (error && !retry) {
        // Space may come back (other sites' data cleared) before the game next saves.
        retry = setTimeout(() => {
          retry = 0;
          persistWrites();
        }, 5000);
      }
    });
  }

  function readDataFolder(done) {
    FS.mkdirTree(dataDir);
    let db;
    try {
      db = window.indexedDB;
    } catch (e) {
      db = null;  // some browsers throw when storage is blocked
    }
    const inMemory = (why) => {
      hook.storage = 'memory';
      note('storage', words.inMemory(why));
      done();
    };
    if (!db) return inMemory(words.blocked);
    // Reading the stored folder back stays the library's; copying into the store is ours.
    const reconcile = IDBFS.reconcile;
    IDBFS.reconcile = (src, dst, done) =>
      (dst.type === 'remote' ? copyWhole : reconcile)(src, dst, done);
    FS.mount(IDBFS, {}, dataDir);
    FS.syncfs(true, (error) => {
      if (error) {
        FS.unmount(dataDir);
        FS.mkdirTree(dataDir);
        return inMemory(words.refused);
      }
      persistent = true;
      hook.storage = 'indexeddb';
      done();
    });
  }

  // ---- one tab at a time ------------------------------------------------------------------------
  // Two tabs would each keep their own copy of the progress and the later save would undo the
  // other's, so a second tab waits until the first is closed.
  function oneTab(start) {
    if (!navigator.locks) return start();
    navigator.locks.request('curvefire-data', {ifAvailable: true}, (lock) => {
      if (lock) {
        start();
        return new Promise(() => {});  // held while the page lives
      }
      say(words.otherTab);
      navigator.locks.request('curvefire-data', () => {
        say('');
        start();
        return new Promise(() => {});
      });
      return undefined;
    });
  }

  // ---- sound at the first tap -------------------------------------------------------------------
  // Browsers start audio only after a gesture; the game asks for nothing before it.
  const resumeAudio = () => {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  };
  for (const kind of ['pointerdown', 'touchend', 'keydown']) {
    window.addEventListener(kind, resumeAudio, {capture: true, passive: true});
  }

  // ---- the page's own controls -------------------------------------------------------------------
  if (document.fullscreenEnabled || document.webkitFullscreenEnabled) {
    fullscreen.hidden = false;
    fullscreen.addEventListener('click', () => {
      const root = document.documentElement;
      (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
      if (screen.orientation && screen.orientation.lock) screen.orientation.lock('portrait').catch(() => {});
    });
    document.addEventListener('fullscreenchange', () => {
      fullscreen.hidden = !!document.fullscreenElement;
    });
  }
  for (const kind of ['contextmenu', 'selectstart', 'dragstart', 'gesturestart']) {
    document.addEventListener(kind, (e) => e.preventDefault());
  }
  // The picture is 9:16: a phone turned sideways still plays, letterboxed, and is told why. The
  // note goes after a while: on a small screen it would stand over the picture.
  let shapeNoted = 0;
  const checkShape = () => {
    const w = window.innerWidth, h = window.innerHeight;
    const touch = window.matchMedia('(pointer: coarse)').matches;
    const text = w < 180 || h < 320 ? words.tiny : touch && w > h ? words.sideways : '';
    note('shape', text);
    clearTimeout(shapeNoted);
    if (text) shapeNoted = setTimeout(() => note('shape', ''), 8000);
  };
  window.addEventListener('resize', checkShape);
  checkShape();

  // ---- the game ----------------------------------------------------------------------------------
  async function fetchInputs() {
    FS.mkdirTree('/input');
    for (const url of inputs) {
      const response = await fetch(url);
      if (!response.ok) throw new Error(url + ': ' + response.status);
      const name = url.split('/').pop().split('?')[0];
      FS.writeFile('/input/' + name, new Uint8Array(await response.arrayBuffer()));
    }
  }

  function start() {
    readDataFolder(async () => {
      try {
        await fetchInputs();
      } catch (e) {
        say(words.fetchFailed(e.message));
        return;
      }
      say('');
      hook.started = true;
      hook.exitCode = Module.callMain(args);
    });
  }

  window.Module = {
    canvas,
    persistWrites,
    print: (text) => {
      hook.output.push(text);
      console.log(text);
    },
    printErr: (text) => {
      hook.output.push(text);
      console.warn(text);
    },
    setStatus: (text) => {
      if (!hook.started) say(text ? words.loading + ' ' + text.replace(/^Downloading data\.\.\. /, '') : '');
    },
    onRuntimeInitialized: () => oneTab(start),
    onAbort: (what) => say(words.stopped(what)),
  };
  window.addEventListener('error', (e) => {
    if (!hook.started) say(words.noStart(e.message));
  });
})();
