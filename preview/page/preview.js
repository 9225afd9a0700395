// The preview page: one Ruffle player on white, driven by the program through
// qzflash.play, .say, .clear, .warmUp and .waiting, and telling it what the
// view shows; .steps times the last preview for the benchmark.
"use strict";

window.RufflePlayer.config = {
  autoplay: "on",
  splashScreen: false,
  unmuteOverlay: "hidden",
  contextMenu: "off",
  showSwfDownload: false,
  polyfills: false,
  warnOnUnsupportedContent: false,
  scale: "showAll",
  letterbox: "off",
  // The movie may load what it needs, but neither open pages nor call scripts.
  openUrlMode: "deny",
  allowNetworking: "internal",
  allowScriptAccess: false,
  // What a movie loads comes through the program, as the movie itself did.
  urlRewriteRules: [[/^(https?):\/\/([^#]*).*$/i, "qzflash://app/net/$1/$2"]],
  // Ruffle's own WebGL renderer gets its first frame out sooner than the wgpu
  // one it tries first (measured: 0.4 s against 1 s, Ruffle already loaded);
  // without WebGL it falls back to the canvas.
  preferredRenderer: "webgl",
  // Device text drawn by the page's own text engine with the faces of
  // preview.css, and for a character they lack, any face the system has for
  // it. Ruffle's own face has Latin letters only, so Chinese words in a
  // device font drew nothing.
  deviceFontRenderer: "canvas",
  logLevel: "error",
};

window.qzflash = (() => {
  const PLAYER_FAILED = "Flash 播放器无法播放这个模块";
  const CANNOT_FETCH = "无法取得模块";
  // Ruffle reads a movie's header at once; a player still silent this long
  // after it has the bytes has failed without saying so.
  const SILENT_PLAYER_MS = 30000;
  // A movie of one empty frame: playing it has Ruffle compile its
  // WebAssembly, once per page, before the first real preview.
  const EMPTY_MOVIE = new Uint8Array([0x46, 0x57, 0x53, 10, 17, 0, 0, 0, 0x00, 0x00, 0x18, 0x01, 0x00,
                                      0x40, 0x00, 0x00, 0x00]);

  // The faces of preview.css, loaded before a movie first draws with them:
  // Ruffle keeps each glyph as it first drew it.
  const facesReady = Promise.all([...document.fonts].map((face) => face.load().catch(() => null)));

  const stage = document.getElementById("stage");
  const line = document.getElementById("message");
  const note = document.getElementById("note");
  let current = null;  // {abort, player} of what the view shows now
  // Milliseconds from the last preview's start to each of its steps, for the
  // benchmark: the answer's head, its bytes, the faces, the player, the
  // movie parsed, its first frame drawn.
  let steps = {};

  function report(what) {
    window.webkit.messageHandlers.qzflash.postMessage(what);
  }

  // Removing the player ends its movie, sound and all.
  function stop() {
    if (current) {
      current.abort.abort();
      if (current.player)
        current.player.remove();
      current = null;
    }
    line.hidden = true;
    line.textContent = "";
    note.hidden = true;
    note.textContent = "";
    document.body.classList.remove("noted");
  }

  function say(text) {
    stop();
    line.textContent = text;
    line.hidden = false;
    report("message:" + text);
  }

  function clear() {
    stop();
    report("blank");
  }

  // The largest size of the movie's shape that fits the view; a movie that
  // names no size takes the whole view.
  function fit(player, width, height) {
    if (!(width > 0 && height > 0)) {
      width = stage.clientWidth;
      height = stage.clientHeight;
    }
    const scale = Math.min(stage.clientWidth / width, stage.clientHeight / height);
    player.style.width = Math.max(1, Math.round(width * scale)) + "px";
    player.style.height = Math.max(1, Math.round(height * scale)) + "px";
  }

  // Ruffle shows a panel of its own when it gives up; `failed` runs instead.
  function makePlayer(showing, failed) {
    const player = window.RufflePlayer.newest().createPlayer();
    player.classList.add("waiting");
    showing.player = player;
    stage.append(player);
    new MutationObserver(() => {
      if (current === showing && player.shadowRoot.querySelector("#panic"))
        failed();
    }).observe(player.shadowRoot, {childList: true, subtree: true});
    return player;
  }

  // `module` fetches the movie through the program; `address` is its own, and
  // what it loads resolves against its folder `base`, as Flash Player did.
  async function play(module, address, base) {
    stop();
    const showing = {abort: new AbortController(), player: null};
    current = showing;
    const start = performance.now();
    steps = {};
    const step = (name) => {
      if (current === showing)
        steps[name] = Math.round(performance.now() - start);
    };
    report("loading");
    let data;
    try {
      const response = await fetch(module, {cache: "no-store", signal: showing.abort.signal});
      step("answer");
      if (current === showing) {
        line.hidden = true;
        line.textContent = "";
      }
      // The program answers a module it cannot play with the line to show.
      if (!response.ok) {
        const text = await response.text();
        if (current === showing)
          say(text || CANNOT_FETCH);
        return;
      }
      data = await response.arrayBuffer();
      step("bytes");
      // An archived copy comes with the line that says so, shown below the movie.
      const noted = response.headers.get("X-Qzflash-Note");
      if (noted && current === showing) {
        note.textContent = decodeURIComponent(noted);
        note.hidden = false;
        document.body.classList.add("noted");
        report("note:" + note.textContent);
      }
    } catch (error) {
      if (current === showing)
        say(CANNOT_FETCH);
      return;
    }
    await facesReady;
    step("faces");
    if (current !== showing)
      return;
    const player = makePlayer(showing, () => say(PLAYER_FAILED));
    step("player");
    const silent = setTimeout(() => {
      if (current === showing)
        say(PLAYER_FAILED);
    }, SILENT_PLAYER_MS);
    player.addEventListener("loadedmetadata", () => {
      clearTimeout(silent);
      step("parsed");
      if (current !== showing)
        return;
      const metadata = player.ruffle().metadata;
      fit(player, metadata.width, metadata.height);
      player.classList.remove("waiting");
      // Two frames on, the movie's first frame is on the screen.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        step("drawn");
        if (current === showing)
          report("playing");
      }));
    });
    try {
      await player.ruffle().load({data, base, swfFileName: address});
    } catch (error) {
      if (current === showing)
        say(PLAYER_FAILED);
    }
  }

  // Called by the program while the archive keeps the module on its way
  // waiting, with the line that says so; "" once it is asked again.
  function waiting(text) {
    if (!current || current.player)
      return;
    line.textContent = text;
    line.hidden = !text;
    report("waiting:" + text);
  }

  // Called by the program when no preview waits for the page.
  function warmUp() {
    const showing = {abort: new AbortController(), player: null};
    current = showing;
    const player = makePlayer(showing, stop);
    player.addEventListener("loadedmetadata", () => {
      if (current === showing)
        stop();
      report("ready");
    });
    player.ruffle().load({data: EMPTY_MOVIE}).catch(() => {});
  }

  window.addEventListener("resize", () => {
    if (current && current.player && !current.player.classList.contains("waiting")) {
      const metadata = current.player.ruffle().metadata;
      if (metadata)
        fit(current.player, metadata.width, metadata.height);
    }
  });

  return {play, say, clear, warmUp, waiting, steps: () => JSON.stringify(steps)};
})();
