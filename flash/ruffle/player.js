// The player page's script, the same for every host: it hosts one Ruffle player, configures the
// engine, and passes the player's events to the host as messages; the host drives it through
// window.malvesta. Each host plugs in only how the messages travel:
//   - a host script of the page itself, loaded before this one (window.malvestaHost.post): the
//     web page that malvesta-tool publishes plays on its own in any browser;
//   - WebKit's "malvesta" message handler: the Linux player;
//   - window.chrome.webview: the Windows player's web view, whose messages to the page carry a
//     call of window.malvesta: {call: NAME, argument: ARGUMENT}.
// Messages to the host: {type: "ready"} once window.malvesta can take calls; {type: "started"}
// when the engine is up for the last load and fetches its movie; {type: "loaded"} when the movie
// has started; {type: "fscommand", command, args}; {type: "error", message}; {type: "crash",
// message} when the engine gives up on a movie (its own crash panel is hidden; the host says so).
// Calls from the host: malvesta.load({url, parameters, backgroundColor, contextMenu}),
// malvesta.setBackground(cssColor), malvesta.setMouse(on), malvesta.unload(),
// malvesta.prepareKeyboard() (answered with {type: "press"}; see there).
"use strict";
(function () {
    function channel() {
        if (window.malvestaHost && typeof window.malvestaHost.post === "function") {
            const host = window.malvestaHost;
            return (message) => host.post(message);
        }
        const handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers.malvesta) {
            const handler = handlers.malvesta;
            return (message) => handler.postMessage(message);
        }
        const webview = window.chrome && window.chrome.webview;
        if (webview && typeof webview.postMessage === "function") {
            return (message) => webview.postMessage(message);
        }
        return null;
    }
    const post = channel();
    if (!post) {
        console.error("malvesta: this page has no host to play for");
        return;
    }
    const stage = document.getElementById("stage");
    // The engine's files are in ruffle/ beside this script, wherever the page stands.
    const script = document.currentScript ? document.currentScript.src : "";
    const enginePath = script.substring(0, script.lastIndexOf("/") + 1) + "ruffle/";

    // Errors before the movie has started tell the host to reload the page once. The last one
    // is the reason given when the engine gives up on a movie.
    let lastError = "";
    const report = (message) => {
        lastError = String(message);
        post({ type: "error", message: lastError });
    };
    window.addEventListener("error", (event) => report(event.message));
    window.addEventListener("unhandledrejection", (event) => report(event.reason));
    const consoleError = console.error.bind(console);
    console.error = (...args) => {
        consoleError(...args);
        report(args.map(String).join(" "));
    };

    const ruffle = window.RufflePlayer.newest();
    let player = null;
    let mouse = true;

    // The engine's own crash panel, with its buttons to report a bug, never shows: the host is
    // told, with the engine's reason (the first lines of its last error), and says so itself.
    function watchForCrash(element) {
        const shadow = element.shadowRoot;
        if (!shadow) {
            return;
        }
        const hide = document.createElement("style");
        hide.textContent = "#panic { display: none !important; }";
        shadow.appendChild(hide);
        let told = false;
        new MutationObserver(() => {
            if (told || !shadow.getElementById("panic")) {
                return;
            }
            told = true;
            const reason = lastError.split(/\n\s*\n/)[0].split("\n").join(" ").trim();
            post({ type: "crash", message: reason || "no reason given" });
        }).observe(shadow, { childList: true, subtree: true });
    }

    function newPlayer() {
        if (player) {
            player.remove();
        }
        player = ruffle.createPlayer();
        watchForCrash(player);
        player.style.pointerEvents = mouse ? "" : "none";
        player.addEventListener("loadedmetadata", () => post({ type: "loaded" }));
        stage.appendChild(player);
        return player;
    }

    // The engine's configuration for a load, the same for every host.
    function engineConfig(options) {
        const renderer = document.body.dataset.renderer || "webgl";
        // The host's device fonts, made from the system's fonts: {sources: [url], defaults:
        // {sans: [name], serif: [name], typewriter: [name]}}.
        const fonts = document.body.dataset.fonts ? JSON.parse(document.body.dataset.fonts) : null;
        return {
            url: options.url,
            // Relative addresses in the movie are taken from the movie's own folder.
            base: options.url.substring(0, options.url.lastIndexOf("/") + 1),
            parameters: options.parameters,
            backgroundColor: options.backgroundColor,
            contextMenu: options.contextMenu,
            allowScriptAccess: true,
            autoplay: "on",
            unmuteOverlay: "hidden",
            splashScreen: false,
            letterbox: "off",
            openUrlMode: "allow",
            allowNetworking: "all",
            warnOnUnsupportedContent: false,
            showSwfDownload: false,
            allowFullscreen: false,
            publicPath: enginePath,
            polyfills: false,
            logLevel: "error",
            // The host's choice for this machine (WebGL with a GPU, Canvas 2D without);
            // Ruffle's own WebGL renderer starts far sooner than its wgpu one. The others
            // stay as fallbacks.
            preferredRenderer: renderer,
            // Device-font text (_sans, _serif, _typewriter and named fonts, which the engine
            // draws with one of those three): with the host's device fonts where it has them,
            // whatever the renderer. Otherwise, with WebGL, the browser's own text draws it, so
            // the named fonts and every script the machine has fonts for show; the Canvas 2D
            // renderer draws no text that way, so there the engine's own font stays, which has
            // Latin and Cyrillic only.
            ...(fonts
                ? { fontSources: fonts.sources, defaultFonts: fonts.defaults }
                : renderer === "webgl"
                  ? { deviceFontRenderer: "canvas" }
                  : {}),
        };
    }

    window.malvesta = {
        load(options) {
            const current = player || newPlayer();
            current.onFSCommand = (command, args) => {
                post({ type: "fscommand", command: String(command), args: String(args) });
                return true;
            };
            // The engine is up once the load's promise settles well: it then fetches the movie.
            current
                .ruffle()
                .load(engineConfig(options))
                .then(() => post({ type: "started" }), report);
        },
        setBackground(color) {
            document.body.style.background = color;
        },
        setMouse(on) {
            mouse = on;
            if (player) {
                player.style.pointerEvents = on ? "" : "none";
            }
        },
        // The engine hands the keyboard to a movie only once its player has been pressed. A host
        // that gives the movie the keyboard from the start asks for this, and on the answer
        // presses the player once: that press reaches the player, never the movie (its surface
        // lets the press through until it has passed, or for two seconds at most).
        prepareKeyboard() {
            const surface = player && player.shadowRoot && player.shadowRoot.querySelector("canvas");
            if (!surface) {
                return;
            }
            surface.style.pointerEvents = "none";
            const restore = () => {
                surface.style.pointerEvents = "";
            };
            player.addEventListener("pointerup", restore, { once: true });
            setTimeout(restore, 2000);
            post({ type: "press" });
        },
        // Ends the movie: the player goes, and nothing of it runs on.
        unload() {
            if (player) {
                player.remove();
                player = null;
            }
        },
    };
    const webview = window.chrome && window.chrome.webview;
    if (webview && typeof webview.addEventListener === "function") {
        const calls = ["load", "setBackground", "setMouse", "unload"];
        webview.addEventListener("message", (event) => {
            const message = event.data;
            if (message && calls.includes(message.call)) {
                window.malvesta[message.call](message.argument);
            }
        });
    }
    post({ type: "ready" });
})();
