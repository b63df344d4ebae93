// A small client of Chromium's DevTools protocol: it starts Debian's headless chromium, opens a
// page in a tab of its own and sends the protocol's commands over a WebSocket, Node's own (node
// 20 with --experimental-websocket) or else Debian's node-ws. No browser is downloaded.

import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {createRequire} from 'node:module';
import {join} from 'node:path';

const WebSocketClass = globalThis.WebSocket ||
  createRequire(import.meta.url)('/usr/share/nodejs/ws');

export class Browser {
  static async launch({binary = 'chromium', profile, extra = []} = {}) {
    const own = !profile;
    const dir = profile || mkdtempSync(join(tmpdir(), 'curvefire-chromium-'));
    const child = spawn(binary, [
      '--headless=new', '--no-sandbox', '--no-first-run', '--no-default-browser-check',
      '--remote-debugging-port=0', `--user-data-dir=${dir}`, '--autoplay-policy=user-gesture-required',
      '--mute-audio', ...extra, 'about:blank',
    ], {stdio: ['ignore', 'ignore', 'pipe']});
    const address = await new Promise((resolve, reject) => {
      let text = '';
      const timer = setTimeout(() => reject(new Error('chromium did not start: ' + text)), 30000);
      child.stderr.on('data', (chunk) => {
        text += chunk;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
        if (m) {
          clearTimeout(timer);
          resolve(m[1]);
        }
      });
      child.on('exit', (code) => reject(new Error(`chromium exited (${code}): ${text}`)));
    });
    const browser = new Browser(child, dir, own);
    await browser.connect(address);
    return browser;
  }

  constructor(child, dir, ownProfile) {
    this.child = child;
    this.dir = dir;
    this.ownProfile = ownProfile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
  }

  connect(address) {
    this.socket = new WebSocketClass(address);
    this.socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const {resolve, reject, method} = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    };
    return new Promise((resolve, reject) => {
      this.socket.onopen = resolve;
      this.socket.onerror = () => reject(new Error('no DevTools connection'));
    });
  }

  send(method, params = {}, sessionId) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({id, method, params, sessionId}));
    return new Promise((resolve, reject) => this.pending.set(id, {resolve, reject, method}));
  }

  async newPage() {
    const {targetId} = await this.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.send('Target.attachToTarget', {targetId, flatten: true});
    return new Page(this, sessionId, targetId);
  }

  async close() {
    try {
      await this.send('Browser.close');
    } catch (e) {
      // already gone
    }
    await new Promise((resolve) => {
      if (this.child.exitCode !== null) return resolve();
      this.child.on('exit', resolve);
      setTimeout(() => {
        this.child.kill('SIGKILL');
        resolve();
      }, 5000);
    });
    if (this.ownProfile) rmSync(this.dir, {recursive: true, force: true});
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    this.console = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled') {
        this.console.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
      } else if (m.method === 'Runtime.exceptionThrown') {
        this.console.push('exception: ' + m.params.exceptionDetails.text + ' ' +
                          (m.params.exceptionDetails.exception?.description || ''));
      }
    });
  }

  send(method, params) {
    return this.browser.send(method, params, this.sessionId);
  }

  async init({width, height, scale, mobile = true}) {
    await this.send('Runtime.enable');
    await this.send('Page.enable');
    await this.send('Emulation.setDeviceMetricsOverride',
                    {width, height, deviceScaleFactor: scale, mobile});
    await this.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 1});
  }

  async goto(url) {
    await this.send('Page.navigate', {url});
  }

  async reload() {
    await this.send('Page.reload', {ignoreCache: false});
  }

  // The value of a JavaScript expression (awaited when it is a promise).
  async eval(expression) {
    const r = await this.send('Runtime.evaluate',
                              {expression, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) {
      throw new Error(`${expression}: ${r.exceptionDetails.exception?.description ||
                      r.exceptionDetails.text}`);
    }
    return r.result.value;
  }

  // Waits until the expression is truthy; returns its value.
  async until(expression, seconds = 60, what = expression) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      let value;
      try {
        value = await this.eval(expression);
      } catch (e) {
        value = undefined;
      }
      if (value) return value;
      if (Date.now() > end) {
        throw new Error(`timed out waiting for ${what}\n  page console:\n    ` +
                        this.console.slice(-15).join('\n    '));
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  async touch(type, x, y) {
    await this.send('Input.dispatchTouchEvent',
                    {type, touchPoints: type === 'touchEnd' ? [] : [{x, y, id: 1}]});
  }

  async tap(x, y) {
    await this.touch('touchStart', x, y);
    await new Promise((r) => setTimeout(r, 80));
    await this.touch('touchEnd', x, y);
  }

  async screenshot() {
    const {data} = await this.send('Page.captureScreenshot', {format: 'png'});
    return Buffer.from(data, 'base64');
  }
}
