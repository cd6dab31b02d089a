// Injected into the page before its scripts: a fake of the shell's bridge. Requests go to the
// test through window.__flowHttp; everything else is answered here. Scenario knobs come from
// window.__flowScenario (set by the test's init script).
(() => {
  const scenario = window.__flowScenario || {};
  const listeners = new Map();
  const stored = scenario.stored || {};
  const tokens = scenario.tokens || {};
  const log = [];
  const calls = [];
  const overlay = [];
  let next = 1;
  const requests = new Map();
  const bodies = new Map();

  const emit = (event, payload) => (listeners.get(event) || new Set()).forEach((handler) => handler({ event, payload }));
  const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  const handlers = {
    "log.write": ({ level, message }) => (log.push(`${level}: ${message}`), null),
    "os.platform": () => "linux",
    "app.version": () => "1.0.0",
    "path.resolve_directory": ({ directory }) => `/home/player/.${directory}`,
    "path.join": ({ paths }) => paths.join("/"),
    "store.load": () => ({ rid: 1, setAside: null }),
    "store.get": ({ key }) => ({ exists: key in stored, value: key in stored ? stored[key] : null }),
    "store.set": ({ key, value }) => ((stored[key] = value), null),
    "store.has": ({ key }) => key in stored,
    "store.delete": ({ key }) => delete stored[key],
    "store.save": () => null,
    "app.name": () => "VovivereVU",
    "credential_get": ({ username }) => tokens[username] ?? null,
    "credential_set": ({ username, token }) => ((tokens[username] = token), null),
    "credential_delete": ({ username }) => (delete tokens[username], null),
    "sysinfo.memory": () => ({ total: 16 * 2 ** 30, available: 8 * 2 ** 30, used: 8 * 2 ** 30 }),
    "opener.open_url": () => null,
    "dialog.open": () => scenario.pick ?? null,
    "fs.read_file": () => scenario.pickBytes ?? "",
    "window.minimize": () => null,
    "window.close": () => null,
    "window.toggle_maximize": () => null,
    "window.start_dragging": () => null,
    "window.internal_toggle_maximize": () => null,
    "updater.check": () => scenario.update || null,
    "updater.download_and_install": async () => {
      emit("updater-download", { event: "Started", data: { contentLength: scenario.updateSize ?? null } });
      for (const chunk of scenario.updateChunks || []) {
        await later(150);
        emit("updater-download", { event: "Progress", data: { chunkLength: chunk } });
      }
      emit("updater-download", { event: "Finished" });
      return null;
    },
    "process.restart": () => new Promise(() => {}),
    "discord.is_running": () => false,
    "discord.start": () => null,
    "discord.stop": () => null,
    "discord.set_activity": () => null,
    "window.is_fullscreen": () => false,
    "http.fetch": (args) => {
      const rid = next++;
      requests.set(rid, args);
      return rid;
    },
    "http.fetch_send": async ({ rid }) => {
      const answer = await window.__flowHttp(requests.get(rid));
      if (answer.error) throw answer.error;
      const bodyRid = next++;
      bodies.set(bodyRid, answer.body);
      return { status: answer.status, statusText: answer.statusText, url: answer.url, headers: answer.headers, rid: bodyRid };
    },
    "http.fetch_read_body": ({ rid }) => bodies.get(rid),
  };

  window.__VOVIVEREVU__ = {
    async invoke(command, args = {}) {
      calls.push(command);
      const handler = handlers[command];
      if (!handler) throw `Command ${command} not allowed by ACL`;
      return handler(args);
    },
    async listen(event, handler) {
      calls.push("event.listen");
      const set = listeners.get(event) || new Set();
      listeners.set(event, set);
      set.add(handler);
      return () => set.delete(handler);
    },
  };

  // What the loading overlay showed, in order.
  const watch = () => {
    const card = document.querySelector('[data-testid="loading-overlay"]');
    const line = card ? [...card.querySelectorAll("h1, p")].map((element) => element.textContent).join(" / ") : "hidden";
    if (overlay[overlay.length - 1] !== line) overlay.push(line);
  };
  new MutationObserver(watch).observe(document, { childList: true, subtree: true, characterData: true });

  window.__flow = { log, calls, overlay, emit, stored, tokens };
})();
