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

    // The engine's Canvas 2D renderer paints every frame of the movie anew, also when nothing on
    // the stage has changed, as while a quiz waits for an answer; the browser then takes the
    // whole unchanged stage to the screen again, which in WebKitGTK costs more than the engine's
    // own work. So the drawing of each task on a canvas of the page (the engine draws a frame in
    // one animation-frame callback) is held until the task ends, and then drawn only if it
    // differs from the last frame drawn there.
    // A held frame is dropped only when all of this holds, so that drawing it would give the
    // same pixels and leave the same state: it repeats the last drawn frame call for call with
    // the same arguments (paths and gradients compared by how they were built), begins from the
    // same state (read from the context), begins by covering the whole canvas (clearRect, or
    // fillRect with "copy", untransformed), restores every state it saves and clips only inside
    // them, and the canvas has been neither resized nor cleared since. Any other call, or a read
    // of the context or of the canvas, draws the held frame at once and lets the rest of the
    // task's drawing through as it comes.
    // Watching costs a movie that draws much, or anew, every frame: after a frame of more than
    // `longest` calls, one drawn through, or `changing` frames in a row on one canvas that
    // differ, the context and paths get their own methods back for `resting` ms, and what was
    // recorded before is not compared with again.
    function holdRepeatedFrames() {
        if (typeof Path2D !== "function" || typeof DOMMatrixReadOnly !== "function" ||
            typeof CanvasRenderingContext2D !== "function" || typeof CanvasGradient !== "function" ||
            typeof CanvasPattern !== "function" || typeof WeakMap !== "function") {
            return;
        }
        const longest = 2000;
        const changing = 24;
        const resting = 1000;
        const NativePath2D = Path2D;
        const Context = CanvasRenderingContext2D.prototype;
        const native = (prototype, name) => Object.getOwnPropertyDescriptor(prototype, name);

        // Each watching period is an epoch: what was made or recorded in another one, when
        // paths could change unseen, matches nothing but itself.
        let epoch = 0;
        let watching = false;

        // How each path, gradient and pattern was built in its epoch, one entry per call, the
        // first `kept` only (a path the engine makes anew for each frame takes few), with the
        // count of its calls; opaque when a call of it was only counted.
        const recipes = new WeakMap();
        const kept = 16;
        const unknown = Object.freeze({}); // a value that can change behind our back
        const isBuilt = (value) =>
            value instanceof NativePath2D || value instanceof CanvasGradient ||
            value instanceof CanvasPattern;
        function recipeOf(object) {
            let recipe = recipes.get(object);
            if (!recipe || recipe.epoch !== epoch) {
                recipe = { calls: [], count: 0, epoch, opaque: !!recipe };
                recipes.set(object, recipe);
            }
            return recipe;
        }
        // A value as it is now: primitives as they are; a path, gradient or pattern with the
        // count of its calls; a matrix by its numbers; `unknown` for anything else.
        function snapshot(value) {
            if (value === null || (typeof value !== "object" && typeof value !== "function" &&
                typeof value !== "symbol")) {
                return value;
            }
            if (isBuilt(value)) {
                const recipe = recipes.get(value);
                return { o: value, n: recipe && recipe.epoch === epoch ? recipe.count : -1 };
            }
            if (value instanceof DOMMatrixReadOnly) {
                return { m: [value.a, value.b, value.c, value.d, value.e, value.f] };
            }
            return unknown;
        }
        function sameSnapshot(x, y) {
            if (x === unknown || y === unknown) {
                return false;
            }
            if (x === y) {
                return true;
            }
            if (typeof x !== "object" || typeof y !== "object" || x === null || y === null) {
                return false;
            }
            if (x.m || y.m) {
                return !!x.m && !!y.m && x.m.every((n, i) => n === y.m[i]);
            }
            if (x.n !== y.n) {
                return false;
            }
            if (x.o === y.o) {
                return true;
            }
            if (x.n < 0) {
                return false;
            }
            const a = recipes.get(x.o), b = recipes.get(y.o);
            return a.epoch === epoch && b.epoch === epoch && !a.opaque && !b.opaque &&
                x.n <= kept && Object.getPrototypeOf(x.o) === Object.getPrototypeOf(y.o) &&
                a.calls.every((call, i) => sameCall(call, b.calls[i]));
        }
        const sameCall = (a, b) =>
            !!b && a.name === b.name && !a.set === !b.set && a.args.length === b.args.length &&
            a.args.every((s, i) => sameSnapshot(s, b.args[i]));
        // Records name(...args) in the object's recipe; a call that cannot be compared, or one
        // only counted, makes the object match only itself.
        function record(object, name, args) {
            const recipe = recipeOf(object);
            recipe.count++;
            const snaps = args && Array.from(args, snapshot);
            if (!snaps || snaps.includes(unknown)) {
                recipe.opaque = true;
            } else if (recipe.calls.length < kept) {
                recipe.calls.push({ name, args: snaps });
            }
        }

        // The methods and properties handed over while watching, each with its own one.
        const swaps = [];
        const swap = (target, name, watched) => {
            swaps.push({ target, name, own: native(target, name), watched });
        };
        class RecordedPath2D extends NativePath2D {
            constructor(...args) {
                super(...args);
                record(this, "new", args);
            }
        }
        swap(window, "Path2D", { value: RecordedPath2D, writable: true, configurable: true });
        // A path's construction and the paths added to it are its recipe (a path made from a
        // string or from another path included); one drawn into with lines, curves or shapes
        // only counts them: the engine keeps those, and recording each of their segments would
        // cost a movie that draws many of them anew much of its frame rate.
        for (const name of Object.getOwnPropertyNames(NativePath2D.prototype)) {
            const method = native(NativePath2D.prototype, name).value;
            if (name !== "constructor" && typeof method === "function") {
                swap(NativePath2D.prototype, name, { value: function (...args) {
                    record(this, name, name === "addPath" ? args : null);
                    return method.apply(this, args);
                }, writable: true, configurable: true });
            }
        }
        for (const [type, name] of [[CanvasGradient, "addColorStop"], [CanvasPattern, "setTransform"]]) {
            const method = type.prototype[name];
            if (typeof method === "function") {
                swap(type.prototype, name, { value: function (...args) {
                    record(this, name, args);
                    return method.apply(this, args);
                }, writable: true, configurable: true });
            }
        }

        // The context's own methods and property accessors, used by what draws held frames.
        const methods = {};
        const setters = {};
        const getters = {};
        for (const name of Object.getOwnPropertyNames(Context)) {
            const own = native(Context, name);
            if (typeof own.value === "function" && name !== "constructor") {
                methods[name] = own.value;
            } else if (own.get) {
                getters[name] = own.get;
                setters[name] = own.set;
            }
        }
        // What a held frame's drawing depends on besides its calls.
        const properties = ["fillStyle", "strokeStyle", "globalAlpha", "globalCompositeOperation",
            "lineWidth", "lineCap", "lineJoin", "miterLimit", "lineDashOffset", "filter",
            "imageSmoothingEnabled", "imageSmoothingQuality", "shadowBlur", "shadowColor",
            "shadowOffsetX", "shadowOffsetY"].filter((name) => getters[name] && setters[name]);
        const heldProperties = new Set(properties);
        // The calls held, with the arguments they can take without throwing.
        const numbers = (args, count) =>
            args.length === count && args.every((a) => typeof a === "number");
        const isRule = (rule) => rule === undefined || rule === "nonzero" || rule === "evenodd";
        const holdable = {
            save: (args) => args.length === 0,
            restore: (args) => args.length === 0,
            resetTransform: (args) => args.length === 0,
            setTransform: (args) => numbers(args, 6),
            fillRect: (args) => numbers(args, 4),
            clearRect: (args) => numbers(args, 4),
            strokeRect: (args) => numbers(args, 4),
            fill: (args) => args.length <= 2 && args[0] instanceof NativePath2D && isRule(args[1]),
            clip: (args) => args.length <= 2 && args[0] instanceof NativePath2D && isRule(args[1]),
            stroke: (args) => args.length === 1 && args[0] instanceof NativePath2D,
        };
        const makers = new Set(["createLinearGradient", "createRadialGradient", "createConicGradient"]);

        const drawingNow = new Set(); // the canvases' drawings with a frame begun in this task
        // Draws what the canvas's context holds now.
        const flushPending = (canvas) => drawingNow.forEach((drawing) => {
            if (drawing.canvas === canvas) {
                draw(drawing, "through");
            }
        });
        const reset = new WeakSet(); // canvases resized or cleared since their last frame
        for (const name of ["width", "height"]) {
            const property = native(HTMLCanvasElement.prototype, name);
            Object.defineProperty(HTMLCanvasElement.prototype, name, {
                ...property,
                set(value) {
                    flushPending(this);
                    reset.add(this);
                    property.set.call(this, value);
                },
            });
        }
        for (const name of ["toDataURL", "toBlob", "captureStream", "transferControlToOffscreen"]) {
            const method = HTMLCanvasElement.prototype[name];
            if (typeof method === "function") {
                HTMLCanvasElement.prototype[name] = function (...args) {
                    flushPending(this);
                    return method.apply(this, args);
                };
            }
        }
        if (typeof window.createImageBitmap === "function") {
            const make = window.createImageBitmap;
            window.createImageBitmap = function (source, ...args) {
                flushPending(source);
                return make.call(this, source, ...args);
            };
        }

        // One canvas's drawing: `frame` the task's, {calls, start (the state it began in),
        // depth (saves not restored), balanced, mode}, mode one of
        //   "held": each call so far repeats the last frame's, and none has been drawn;
        //   "live": drawn as it comes, and recorded to compare the next frame with;
        //   "through": drawn as it comes, not comparable;
        // `last` the last frame drawn, {calls, state, width, height, epoch}, when the next one
        // may repeat it.
        const canvases = new WeakMap(); // context -> its canvas's drawing
        function drawingOf(context) {
            let drawing = canvases.get(context);
            if (!drawing) {
                const canvas = context.canvas;
                drawing = { context, canvas, frame: null, last: null, changedInARow: 0,
                    countedIn: epoch };
                canvases.set(context, drawing);
                // The engine's canvas stands in a shadow root, which this event does not leave.
                canvas.addEventListener("contextrestored", () => reset.add(canvas));
            }
            return drawing;
        }
        const run = (context, call) => {
            if (call.set) {
                setters[call.name].call(context, call.value);
            } else {
                methods[call.name].apply(context, call.values);
            }
        };
        function state(context) {
            const m = methods.getTransform.call(context);
            return [m.a, m.b, m.c, m.d, m.e, m.f, methods.getLineDash.call(context).join(","),
                ...properties.map((name) => snapshot(getters[name].call(context)))];
        }
        const sameState = (a, b) => a.every((s, i) => sameSnapshot(s, b[i]));
        // Whether the frame, begun in the state given, first covers the whole canvas.
        function coversFirst(canvas, calls, start) {
            let identity = start.slice(0, 6).join() === "1,0,0,1,0,0";
            let composite = start[7 + properties.indexOf("globalCompositeOperation")];
            for (const call of calls) {
                if (call.set) {
                    if (call.name === "globalCompositeOperation") {
                        composite = call.value;
                    }
                } else if (call.name === "resetTransform") {
                    identity = true;
                } else if (call.name === "setTransform") {
                    identity = call.values.join() === "1,0,0,1,0,0";
                } else if (call.name !== "save" && call.name !== "restore") {
                    const [x, y, w, h] = call.values;
                    return identity && (call.name === "clearRect" ||
                        (call.name === "fillRect" && composite === "copy")) &&
                        x <= 0 && y <= 0 && x + w >= canvas.width && y + h >= canvas.height;
                }
            }
            return false;
        }
        // Draws what is held; the rest of the task is drawn as it comes. A frame that cannot be
        // compared, as one that reads the context, says the movie draws in ways not watched.
        function draw(drawing, mode) {
            const frame = drawing.frame;
            if (frame.mode === "held") {
                frame.calls.forEach((call) => run(drawing.context, call));
            }
            if (frame.mode !== "through") {
                frame.mode = mode;
            }
            if (mode === "through") {
                rest();
            }
        }
        function end(drawing) {
            const frame = drawing.frame;
            const canvas = drawing.canvas;
            const repeat = frame.mode === "held" && frame.calls.length === drawing.last.calls.length;
            if (!repeat) {
                draw(drawing, "live");
            }
            drawing.frame = null;
            drawingNow.delete(drawing);
            if (repeat) {
                drawing.changedInARow = 0;
                return; // the canvas shows it already
            }
            reset.delete(canvas);
            drawing.last = frame.mode === "live" && frame.balanced && frame.depth === 0 &&
                coversFirst(canvas, frame.calls, frame.start) ? {
                    calls: frame.calls, state: frame.start, width: canvas.width,
                    height: canvas.height, epoch,
                } : null;
            if (drawing.countedIn !== epoch) {
                drawing.countedIn = epoch;
                drawing.changedInARow = 0;
            }
            if (++drawing.changedInARow >= changing) {
                rest();
            }
        }
        // Begins the task's frame on the canvas at its first call.
        function begin(drawing) {
            const canvas = drawing.canvas;
            const start = state(drawing.context);
            const last = drawing.last;
            const comparable = !!last && last.epoch === epoch && !reset.has(canvas) &&
                last.width === canvas.width && last.height === canvas.height &&
                sameState(start, last.state);
            drawing.frame = { calls: [], start, depth: 0, balanced: true,
                mode: comparable ? "held" : "live" };
            drawingNow.add(drawing);
            queueMicrotask(() => end(drawing));
        }
        // Whether the call is held (true), or is to be made now.
        function hold(drawing, call) {
            const frame = drawing.frame;
            if (frame.mode === "through") {
                return false;
            }
            if (frame.calls.length >= longest) {
                draw(drawing, "through");
                return false;
            }
            if (frame.mode === "held" && !sameCall(call, drawing.last.calls[frame.calls.length])) {
                draw(drawing, "live");
            }
            frame.calls.push(call);
            return frame.mode === "held";
        }
        // Whether the frame, as far as it has come, still leaves the state as it found it.
        function count(frame, name) {
            if (name === "save") {
                frame.depth++;
            } else if (name === "restore") {
                frame.balanced = frame.balanced && frame.depth > 0;
                frame.depth = Math.max(0, frame.depth - 1);
            } else if (name === "clip" && frame.depth === 0) {
                frame.balanced = false;
            }
        }
        // The drawing of the context's canvas, its frame begun, when the canvas is on the page.
        function watched(context) {
            const drawing = drawingOf(context);
            if (!drawing.frame) {
                if (!drawing.canvas || !drawing.canvas.isConnected) {
                    return null;
                }
                begin(drawing);
            }
            return drawing;
        }
        // Anything else done with the context: what is held is drawn first.
        function passThrough(context) {
            const drawing = canvases.get(context);
            if (drawing && drawing.frame) {
                draw(drawing, "through");
            }
        }
        for (const [name, method] of Object.entries(methods)) {
            let watchedMethod;
            if (holdable[name]) {
                watchedMethod = function (...args) {
                    const values = name === "setTransform" && args.length === 1 &&
                        args[0] instanceof DOMMatrixReadOnly
                        ? [args[0].a, args[0].b, args[0].c, args[0].d, args[0].e, args[0].f]
                        : args;
                    const drawing = watched(this);
                    if (!drawing || !holdable[name](values)) {
                        passThrough(this);
                        return method.apply(this, args);
                    }
                    count(drawing.frame, name);
                    const isHeld = hold(drawing, { name, args: values.map(snapshot), values });
                    return isHeld ? undefined : method.apply(this, values);
                };
            } else if (makers.has(name)) {
                watchedMethod = function (...args) {
                    const made = method.apply(this, args);
                    if (made) {
                        record(made, name, args);
                    }
                    return made;
                };
            } else {
                watchedMethod = function (...args) {
                    passThrough(this);
                    // An image drawn or made a pattern of is taken as it is now.
                    if (name === "drawImage" || name === "createPattern") {
                        flushPending(args[0]);
                    }
                    const result = method.apply(this, args);
                    if (name === "createPattern" && result) {
                        record(result, name, null);
                    }
                    return result;
                };
            }
            swap(Context, name, { value: watchedMethod, writable: true, configurable: true });
        }
        for (const name of Object.keys(getters)) {
            if (name === "canvas") {
                continue;
            }
            const get = getters[name], set = setters[name];
            swap(Context, name, {
                get() {
                    passThrough(this);
                    return get.call(this);
                },
                set: set && function (value) {
                    const drawing = heldProperties.has(name) ? watched(this) : null;
                    const snap = drawing ? snapshot(value) : unknown;
                    if (snap === unknown) {
                        passThrough(this);
                        set.call(this, value);
                    } else if (!hold(drawing, { set: true, name, value, args: [snap] })) {
                        set.call(this, value);
                    }
                },
                configurable: true,
            });
        }

        function install(descriptor) {
            for (const item of swaps) {
                Object.defineProperty(item.target, item.name, item[descriptor]);
            }
        }
        function watch() {
            epoch++;
            watching = true;
            install("watched");
        }
        function rest() {
            if (!watching) {
                return;
            }
            watching = false;
            // The rest of this task's drawing goes straight to the canvases.
            drawingNow.forEach((drawing) => draw(drawing, "through"));
            install("own");
            setTimeout(watch, resting);
        }
        watch();
    }
    holdRepeatedFrames();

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
