// The web page malvesta-tool web publishes, in both browsers: the settings applied as the
// players apply them, the movie's commands carried out, result files byte-identical to what
// malvesta-tool result encode gives for the same text, the page under a sub-folder of the
// server, the SCORM page inside a learning platform's frame, and what the tool refuses.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const PREFIX = "/school/quizzes/";
const STAGE = [0x33, 0x66, 0x99]; // the settings' colour 10052403 (0x00996633, red lowest)

// The learning platform's page: an API that records the calls it receives.
const LMS_PAGE = `<!DOCTYPE html><title>Platform</title>
<script>
window.calls = [];
const record = (name, result) => (...args) => { window.calls.push([name, ...args]); return result(...args); };
window.API = {
    LMSInitialize: record("LMSInitialize", () => "true"),
    LMSGetValue: record("LMSGetValue", (k) => (k === "cmi.core.lesson_status" ? "not attempted" : "")),
    LMSSetValue: record("LMSSetValue", () => "true"),
    LMSCommit: record("LMSCommit", () => "true"),
    LMSFinish: record("LMSFinish", () => "true"),
    LMSGetLastError: record("LMSGetLastError", () => "0"),
    LMSGetErrorString: record("LMSGetErrorString", () => ""),
    LMSGetDiagnostic: record("LMSGetDiagnostic", () => ""),
};
</script>
<iframe src="course/index.html" width="500" height="400"></iframe>`;

function near(actual, expected) {
    return actual.every((v, i) => Math.abs(v - expected[i]) <= 3);
}

// A movie of one frame that runs these steps (tests/linux/avm1.py's), written to file.
function writeMovie(env, file, steps, size = [400, 300]) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    execFileSync("python3", ["-c", `
import json, sys
sys.path.insert(0, sys.argv[1])
import avm1
steps = [tuple(s) for s in json.loads(sys.argv[3])]
w, h = json.loads(sys.argv[4])
open(sys.argv[2], "wb").write(avm1.movie([steps + [("stop",)]], width=w, height=h))
`, path.join(env.root, "tests/linux"), file, JSON.stringify(steps), JSON.stringify(size)]);
}

function settings({ caption = "Web quiz", width = 400, height = 300, color = 10052403, fullscreen = "no" } = {}) {
    return `<quiz><caption>${caption}</caption><width>${width}</width><height>${height}</height>` +
        `<color>${color}</color><fullscreen>${fullscreen}</fullscreen></quiz>`;
}

// The package NAME (NAME.exe beside NAME/) in its own folder, its movie sending steps; more:
// {relative path: steps} of further movies, files: {relative path: text}.
function makePackage(env, name, steps, { xml = settings(), more = {}, files = {}, size } = {}) {
    const folder = path.join(env.work, "packages", name);
    fs.mkdirSync(path.join(folder, name), { recursive: true });
    fs.writeFileSync(path.join(folder, `${name}.exe`), "");
    // In the publisher's code page, as a Windows editor writes it.
    fs.writeFileSync(path.join(folder, name, "standalone.xml"), Buffer.from(xml, "latin1"));
    writeMovie(env, path.join(folder, name, `${name}.swf`), steps, size);
    for (const [relative, s] of Object.entries(more)) {
        writeMovie(env, path.join(folder, relative), s);
    }
    for (const [relative, text] of Object.entries(files)) {
        fs.mkdirSync(path.dirname(path.join(folder, relative)), { recursive: true });
        fs.writeFileSync(path.join(folder, relative), text);
    }
    return path.join(folder, `${name}.exe`);
}

function tool(env) {
    return path.join(env.build, "tools/malvesta-tool");
}

// The site of a package, published by the tool.
function publish(env, exe, options = []) {
    const site = path.join(env.work, "sites", path.basename(exe, ".exe") + options.join(""));
    execFileSync(tool(env), ["web", ...options, exe, site], { stdio: ["ignore", "ignore", "pipe"] });
    return site;
}

// What the players store for text: malvesta-tool result encode.
function encoded(env, text, codePage) {
    return execFileSync(tool(env), ["result", "encode", "--code-page", codePage], { input: Buffer.from(text, "utf8") });
}

// The stage's place and size, and where a stage of its size stands centred in the window.
async function stageRect(t) {
    return t.page.evaluate(() => {
        const r = document.getElementById("stage").getBoundingClientRect();
        return [Math.round(r.left), Math.round(r.top), Math.round(r.width), Math.round(r.height)];
    });
}
async function centred(t, width, height) {
    const [w, h] = await t.page.evaluate(() => [window.innerWidth, window.innerHeight]);
    return [Math.round((w - width) / 2), Math.round((h - height) / 2), width, height];
}

async function notice(t) {
    return t.page.evaluate(() => {
        const n = document.getElementById("notice");
        return n.hidden ? null : n.textContent;
    });
}

// Counts, from before the page's scripts, the rectangles and paths filled on any canvas
// (window.drawn) and on window.countedCanvas (window.drawnOn).
function countDrawing() {
    window.drawn = 0;
    window.drawnOn = 0;
    for (const name of ["fillRect", "fill"]) {
        const method = CanvasRenderingContext2D.prototype[name];
        CanvasRenderingContext2D.prototype[name] = function (...args) {
            window.drawn++;
            window.drawnOn += this.canvas === window.countedCanvas;
            return method.apply(this, args);
        };
    }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const drawn = (t) => t.page.evaluate(() => window.drawn);

// Waits for a second in which the page draws nothing (the engine rests from watching its
// frames for a while after a busy start); the count then.
async function quiet(t) {
    let before = await drawn(t);
    for (let i = 0; i < 10; i++) {
        await pause(1000);
        const now = await drawn(t);
        if (now === before) {
            assert.ok(now > 0, "the stage was never drawn");
            return now;
        }
        before = now;
    }
    assert.fail("the quiz at rest is drawn again and again");
}

async function scenarios(env) {
    const idle = makePackage(env, "Idle", [], { xml: settings({ caption: "Erdkunde: Flüsse &amp; Seen" }) });
    const full = makePackage(env, "Full", [], { xml: settings({ fullscreen: "yes" }) });
    const unsized = makePackage(env, "Unsized", [], { xml: settings({ width: 0, height: 0 }), size: [320, 200] });
    const sw = makePackage(env, "Switch", [["fscommand", "action", "0:Switch/second.swf"]], {
        more: { "Switch/second.swf": [["echo", "save", "second varw=", "varw"]] },
    });
    const latinText = "é, ü, € — Ā ☃ 😀 end";
    const latin = makePackage(env, "Latin", [["fscommand", "save", latinText]]);
    const cyrillicText = "Привет, мир — ё № ä 😀";
    const cyrillic = makePackage(env, "Cyrillic", [["fscommand", "save", cyrillicText]]);
    const japaneseText = "テスト、漢字 ① ｶﾅ é";
    const japanese = makePackage(env, "Japanese", [["fscommand", "save", japaneseText]]);
    const open1 = makePackage(env, "Web", [["fscommand", "action", "1:https://quiz.example.test/next?a=1"]]);
    const mail = makePackage(env, "Mail", [["fscommand", "action", "1:mailto:teacher@example.test"]]);
    const open2 = makePackage(env, "Doc", [["fscommand", "action", "2:Doc\\notes.txt"]], {
        files: { "Doc/notes.txt": "notes" },
    });
    const script = makePackage(env, "Script", [["fscommand", "action", "1:javascript:document.title='owned'"]]);
    const close = makePackage(env, "Close", [["fscommand", "action", "3"]]);
    const unknown = makePackage(env, "Unknown", [
        ["fscommand", "quit", ""], ["fscommand", "Action", "3"], ["fscommand", "action", "7:x"],
        ["fscommand", "save", "still here"],
    ]);
    const lms = makePackage(env, "Lms", [["fscommand", "save", "Score: 3 of 3"], ["fscommand", "action", "3"]]);
    const cut = makePackage(env, "Cut", [["fscommand", "save", "x"]]);

    // The sample quiz's page drawn with Canvas 2D, the renderer the Linux player takes on a
    // machine without a GPU (the published page asks for WebGL).
    const canvasSample = publish(env, path.join(env.build, "samples/Quiz1.exe"));
    const canvasPage = path.join(canvasSample, "index.html");
    fs.writeFileSync(canvasPage, fs.readFileSync(canvasPage, "utf8").replace('data-renderer="webgl"', 'data-renderer="canvas"'));

    const sites = {
        idle: publish(env, idle),
        full: publish(env, full),
        unsized: publish(env, unsized),
        sw: publish(env, sw),
        latin: publish(env, latin),
        cyrillic: publish(env, cyrillic, ["--code-page", "1251"]),
        japanese: publish(env, japanese, ["--code-page", "932"]),
        open1: publish(env, open1),
        mail: publish(env, mail),
        open2: publish(env, open2),
        script: publish(env, script),
        close: publish(env, close),
        unknown: publish(env, unknown),
    };
    // A learning platform: its page holds a recording API and the SCORM package in a frame.
    const makePlatform = (name, course) => {
        const platform = path.join(env.work, name);
        fs.mkdirSync(platform, { recursive: true });
        fs.cpSync(course, path.join(platform, "course"), { recursive: true });
        fs.writeFileSync(path.join(platform, "lms.html"), LMS_PAGE);
        return platform;
    };
    const scormSite = publish(env, lms, ["--scorm"]);
    const platform = makePlatform("platform", scormSite);
    const longText = "0123456789".repeat(500); // 5000 characters
    const longPlatform = makePlatform("long-platform",
        publish(env, makePackage(env, "Long", [["fscommand", "save", longText]]), ["--scorm"]));

    const saved = (site, pkg, name, text, codePage) => ({
        name: `web page: save writes ${name}`,
        site,
        async run(t) {
            await t.goto("index.html");
            const { bytes } = await t.waitForDownload(`${pkg}_report.qresult`, 20000);
            assert.deepEqual(bytes, encoded(env, text, codePage));
        },
    });

    return [
        {
            name: "web page: a quiz at rest is not drawn again, an answer shows at once",
            site: canvasSample,
            viewport: { width: 800, height: 600 },
            async run(t) {
                await t.page.evaluateOnNewDocument(countDrawing);
                await t.goto("index.html");
                assert.equal(await t.page.evaluate(() => document.body.dataset.renderer), "canvas");
                const [left, top] = await stageRect(t);
                await t.waitFor(async () => near(await t.pixel(left + 60, top + 505), [0xf0, 0xf0, 0xf0]), "the sample's buttons", 20000);
                const atRest = await quiet(t);
                await pause(1000); // 24 frames of the movie
                assert.equal(await drawn(t), atRest, "the unchanged stage drawn again");
                // The first question's text, then the second's after an answer (headless
                // Chromium's first click on the stage never reaches the movie).
                const question = async () => {
                    const shot = await t.screenshot();
                    const rows = [];
                    for (let y = top + 110; y < top + 160; y += 2) {
                        for (let x = left + 40; x < left + 760; x += 2) {
                            rows.push(shot.pixel(x, y).slice(0, 3).join(","));
                        }
                    }
                    return rows.join(" ");
                };
                const first = await question();
                await t.page.mouse.click(left + 700, top + 300);
                await t.page.mouse.click(left + 60, top + 190);
                await t.waitFor(async () => (await question()) !== first, "the second question on the screen");
                assert.ok((await drawn(t)) > atRest);
            },
        },
        {
            name: "web page: a canvas frame is held back only when it repeats the last one",
            site: canvasSample,
            async run(t) {
                await t.page.evaluateOnNewDocument(countDrawing);
                await t.goto("index.html");
                await quiet(t);
                // Frames drawn on canvases of the page, one animation frame each; after each,
                // the pixel at (5, 5) of the first and whether it was drawn on.
                const results = await t.page.evaluate(async () => {
                    const made = () => {
                        const canvas = document.createElement("canvas");
                        canvas.width = 20;
                        canvas.height = 10;
                        document.body.appendChild(canvas);
                        return canvas;
                    };
                    const canvas = made();
                    window.countedCanvas = canvas;
                    const context = canvas.getContext("2d");
                    const other = made().getContext("2d");
                    const cover = (color) => {
                        context.resetTransform();
                        context.globalCompositeOperation = "copy";
                        context.fillStyle = color;
                        context.fillRect(0, 0, 20, 10);
                        context.globalCompositeOperation = "source-over";
                    };
                    const matrix = new DOMMatrix();
                    // A path kept, and one made from it for each frame, as the engine does
                    // for a mask; or one drawn into anew for each frame.
                    const square = new Path2D();
                    square.rect(0, 0, 10, 10);
                    const path = (x) => () => {
                        cover("#00ff00");
                        const p = new Path2D();
                        p.addPath(square, new DOMMatrix([1, 0, 0, 1, x, 0]));
                        context.fillStyle = "#0000ff";
                        context.fill(p);
                    };
                    const drawnAnew = () => {
                        cover("#00ff00");
                        const p = new Path2D();
                        p.rect(10, 0, 10, 10);
                        context.fillStyle = "#0000ff";
                        context.fill(p);
                    };
                    const moved = (e) => () => {
                        cover("#00ff00");
                        matrix.e = e;
                        context.setTransform(matrix);
                        context.fillStyle = "#ffffff";
                        context.fillRect(0, 0, 10, 10);
                    };
                    const kept = () => {
                        context.save();
                        moved(10)();
                        context.restore();
                    };
                    const dim = () => {
                        context.resetTransform();
                        context.fillStyle = "rgba(0, 0, 0, 0.5)";
                        context.fillRect(0, 0, 20, 10);
                    };
                    const clipped = () => {
                        cover("#ff0000");
                        context.clip(square);
                        cover("#0000ff");
                    };
                    // Two colours, red where the pixel is; both leave the same state.
                    const halves = (color) => () => {
                        cover(color);
                        context.fillStyle = "#0000ff";
                        context.fillRect(10, 0, 10, 10);
                    };
                    // Another canvas drawn on at length, then, a second later, when the first
                    // one's own paths are back, its first frame is not held.
                    const heavy = () => {
                        for (let i = 0; i < 2500; i++) {
                            other.fillRect(0, 0, 1, 1);
                        }
                    };
                    const later = () => new Promise((resolve) => setTimeout(resolve, 1500));
                    // A frame that repeats the one before is drawn once more when it begins in
                    // another state (the one the frame before left), and held back after that.
                    const frames = [
                        ["first", () => cover("#ff0000")],
                        ["the same, begun in the state the first left", () => cover("#ff0000")],
                        ["the same again", () => cover("#ff0000")],
                        ["another colour", () => cover("#00ff00")],
                        ["a path", path(0)],
                        ["the same path made anew", path(0)],
                        ["the same path made anew again", path(0)],
                        ["a path made otherwise", path(10)],
                        ["a path drawn into", drawnAnew],
                        ["that again", drawnAnew],
                        ["and again", drawnAnew],
                        ["a matrix", moved(0)],
                        ["the same matrix object changed", moved(10)],
                        ["that again", moved(10)],
                        ["and again", moved(10)],
                        ["the canvas cleared, a frame that leaves the state as it found it", () => { canvas.width = 20; kept(); }],
                        ["the same again", kept],
                        ["the canvas cleared, then the same frame", () => { canvas.width = 20; kept(); }],
                        ["no cover first", dim],
                        ["the same, no cover first", dim],
                        ["a save left open", () => { context.resetTransform(); context.save(); cover("#ff0000"); }],
                        ["a clip outside its own saves", clipped],
                        ["the same clip again", clipped],
                        ["the canvas cleared", () => { canvas.width = 20; halves("#ff0000")(); }],
                        ["the same, begun in the state the one before left", halves("#ff0000")],
                        ["the same again", halves("#ff0000")],
                        ["the other canvas drawn on at length", heavy],
                        ["another picture while watching rests", halves("#00ff00")],
                        ["the same again while watching rests", halves("#00ff00")],
                        ["the picture before, when watching is back", async () => { await later(); halves("#ff0000")(); }],
                        ["the same again", halves("#ff0000")],
                        ["begun as the same, the other canvas drawn on at length, then more", () => {
                            cover("#ff0000");
                            heavy();
                            context.fillStyle = "#0000ff";
                            context.fillRect(0, 0, 10, 10);
                        }],
                    ];
                    const out = [];
                    for (const [name, draw] of frames) {
                        await new Promise((resolve) => requestAnimationFrame(async () => { await draw(); resolve(); }));
                        await new Promise((resolve) => setTimeout(resolve, 0));
                        out.push([name, Array.from(context.getImageData(5, 5, 1, 1).data.slice(0, 3)), window.drawnOn]);
                        window.drawnOn = 0;
                    }
                    return out;
                });
                const expected = [
                    // pixel at (5, 5), drawn
                    [[255, 0, 0], true],
                    [[255, 0, 0], true],
                    [[255, 0, 0], false],
                    [[0, 255, 0], true],
                    [[0, 0, 255], true],
                    [[0, 0, 255], true],
                    [[0, 0, 255], false],
                    [[0, 255, 0], true],
                    [[0, 255, 0], true],
                    [[0, 255, 0], true],
                    [[0, 255, 0], true],
                    [[255, 255, 255], true],
                    [[0, 255, 0], true],
                    [[0, 255, 0], true],
                    [[0, 255, 0], false],
                    [[0, 255, 0], true],
                    [[0, 255, 0], false],
                    [[0, 255, 0], true],
                    [[0, 127, 0], true],
                    [[0, 63, 0], true],
                    [[255, 0, 0], true],
                    [[0, 0, 255], true],
                    [[0, 0, 255], true],
                    [[255, 0, 0], true],
                    [[255, 0, 0], true],
                    [[255, 0, 0], false],
                    [[255, 0, 0], false],
                    [[0, 255, 0], true],
                    [[0, 255, 0], true],
                    [[255, 0, 0], true],
                    [[255, 0, 0], false],
                    [[0, 0, 255], true],
                ];
                assert.equal(results.length, expected.length);
                for (const [i, [pixel, drawnOn]] of expected.entries()) {
                    const [name, actual, count] = results[i];
                    assert.ok(actual.every((v, j) => Math.abs(v - pixel[j]) <= 2), `${name}: ${actual} is not ${pixel}`);
                    assert.equal(count > 0, drawnOn, `${name}: drawn ${count} times`);
                }
            },
        },
        {
            name: "web page: the caption is the title, the stage its size and colour",
            site: sites.idle,
            viewport: { width: 800, height: 600 },
            async run(t) {
                await t.goto("index.html");
                assert.equal(await t.page.title(), "Erdkunde: Flüsse & Seen");
                // The stage of 400 x 300 in the middle of the window, the page around it in the
                // same colour.
                const stage = await stageRect(t);
                assert.deepEqual(stage, await centred(t, 400, 300));
                await t.waitFor(async () => near(await t.pixel(stage[0] + 200, stage[1] + 150), STAGE), "the stage's colour");
                assert.ok(near(await t.pixel(20, 20), STAGE), "the page's colour");
                assert.equal(await t.page.evaluate(() => document.querySelectorAll("#stage ruffle-player").length), 1);
            },
        },
        {
            name: "web page: no size in the settings takes the movie's stage",
            site: sites.unsized,
            viewport: { width: 800, height: 600 },
            async run(t) {
                await t.goto("index.html");
                assert.deepEqual(await stageRect(t), await centred(t, 320, 200));
            },
        },
        {
            name: "web page: full screen fills the window, Escape gives the configured size",
            site: sites.full,
            viewport: { width: 800, height: 600 },
            async run(t) {
                await t.goto("index.html");
                const [w, h] = await t.page.evaluate(() => [window.innerWidth, window.innerHeight]);
                assert.deepEqual(await stageRect(t), [0, 0, w, h]);
                await t.page.keyboard.press("Escape");
                await t.waitFor(async () => (await stageRect(t))[2] === 400, "the configured size");
                assert.deepEqual(await stageRect(t), await centred(t, 400, 300));
            },
        },
        {
            // The second movie starts without the first one's variables, as in the players (an
            // unset variable reads "undefined").
            name: "web page: action 0 loads the second movie, without the first one's variables",
            site: sites.sw,
            async run(t) {
                await t.goto("index.html");
                const { bytes } = await t.waitForDownload("Switch_report.qresult", 20000);
                assert.deepEqual(bytes, encoded(env, "second varw=undefined", "1252"));
            },
        },
        {
            name: "web page: the page under a sub-folder of the server",
            site: sites.sw,
            prefix: PREFIX,
            async run(t) {
                await t.goto("index.html");
                const { bytes } = await t.waitForDownload("Switch_report.qresult", 20000);
                assert.deepEqual(bytes, encoded(env, "second varw=undefined", "1252"));
                assert.ok(t.server.requests.every((r) => r.path.startsWith(PREFIX)), "every request below the sub-folder");
            },
        },
        saved(sites.latin, "Latin", "Windows-1252 (the default), best fits and replacements", latinText, "1252"),
        saved(sites.cyrillic, "Cyrillic", "Windows-1251", cyrillicText, "1251"),
        saved(sites.japanese, "Japanese", "code page 932, double-byte", japaneseText, "932"),
        {
            name: "web page: action 1 opens a web address in a new tab and ends the quiz",
            site: sites.open1,
            async run(t) {
                await t.goto("index.html");
                await t.waitFor(async () => (await notice(t)) !== null, "the page's notice", 20000);
                const opens = await t.opens();
                assert.deepEqual(opens.map((o) => [o.url, o.target]), [["https://quiz.example.test/next?a=1", "_blank"]]);
                assert.match(await notice(t), /^The quiz is closed\./);
            },
        },
        {
            name: "web page: action 1 opens a mail address",
            site: sites.mail,
            async run(t) {
                await t.goto("index.html");
                await t.waitFor(async () => (await t.opens()).length === 1, "the window.open", 20000);
                assert.equal(t.lastOpens[0].url, "mailto:teacher@example.test");
            },
        },
        {
            name: "web page: action 2 opens the package's document",
            site: sites.open2,
            async run(t) {
                await t.goto("index.html");
                await t.waitFor(async () => (await t.opens()).length === 1, "the window.open", 20000);
                assert.equal(t.lastOpens[0].url, t.url("Doc/notes.txt"));
            },
        },
        {
            name: "web page: action 1 refuses javascript:",
            site: sites.script,
            async run(t) {
                await t.goto("index.html");
                await t.waitForConsole(/not opening "javascript:document\.title='owned'": only http, https and mailto/, 20000);
                assert.deepEqual(await t.opens(), []);
                assert.equal(await t.page.title(), "Web quiz");
                assert.match(await notice(t), /^The quiz is closed\.$/);
            },
        },
        {
            name: "web page: action 3 removes the player and says the quiz is closed",
            site: sites.close,
            async run(t) {
                await t.goto("index.html");
                await t.waitFor(async () => (await notice(t)) !== null, "the page's notice", 20000);
                assert.equal(await notice(t), "The quiz is closed.");
                assert.equal(await t.page.evaluate(() => document.querySelectorAll("ruffle-player").length), 0);
            },
        },
        {
            name: "web page: other commands are ignored",
            site: sites.unknown,
            async run(t) {
                await t.goto("index.html");
                const { bytes } = await t.waitForDownload("Unknown_report.qresult", 20000);
                assert.deepEqual(bytes, encoded(env, "still here", "1252"));
                assert.equal(await notice(t), null);
                assert.deepEqual(await t.opens(), []);
            },
        },
        {
            name: "web page: SCORM inside a platform's frame",
            site: platform,
            async run(t) {
                await t.goto("lms.html");
                await t.waitFor(
                    async () => (await t.page.evaluate(() => window.calls)).some((c) => c[0] === "LMSFinish"),
                    "LMSFinish", 20000);
                assert.deepEqual(await t.page.evaluate(() => window.calls), [
                    ["LMSInitialize", ""],
                    ["LMSGetValue", "cmi.core.lesson_status"],
                    ["LMSSetValue", "cmi.core.lesson_status", "incomplete"],
                    ["LMSCommit", ""],
                    ["LMSSetValue", "cmi.comments", "Score: 3 of 3"],
                    ["LMSSetValue", "cmi.suspend_data", "Score: 3 of 3"],
                    ["LMSSetValue", "cmi.core.lesson_status", "completed"],
                    ["LMSCommit", ""],
                    ["LMSCommit", ""],
                    ["LMSFinish", ""],
                ]);
                // The platform keeps the result: no file.
                assert.deepEqual(fs.readdirSync(t.downloadDir).filter((f) => f.endsWith(".qresult")), []);
            },
        },
        {
            name: "web page: SCORM keeps the first 4096 characters of a longer result",
            site: longPlatform,
            async run(t) {
                await t.goto("lms.html");
                const stored = async () => (await t.page.evaluate(() => window.calls))
                    .filter((c) => c[0] === "LMSSetValue" && (c[1] === "cmi.comments" || c[1] === "cmi.suspend_data"));
                await t.waitFor(async () => (await stored()).length === 2, "the stored result", 20000);
                for (const call of await stored()) {
                    assert.equal(call[2], longText.substring(0, 4096));
                }
                await t.waitForConsole(/its first 4096 characters are stored/);
            },
        },
        {
            name: "web page: the SCORM page without a platform saves as the plain page",
            site: scormSite,
            async run(t) {
                await t.goto("index.html");
                const { bytes } = await t.waitForDownload("Lms_report.qresult", 20000);
                assert.deepEqual(bytes, encoded(env, "Score: 3 of 3", "1252"));
                await t.waitFor(async () => (await notice(t)) === "The quiz is closed.", "the quiz's end");
            },
        },
        {
            name: "web page: full screen takes the browser's at the first click",
            site: sites.full,
            // Firefox as the harness drives it grants the page no full screen (by hand it does).
            browsers: ["chromium"],
            async run(t) {
                await t.goto("index.html");
                // Once the movie is on the screen.
                await t.waitFor(async () => near(await t.pixel(100, 100), STAGE), "the movie's colour", 20000);
                await t.page.mouse.click(100, 100);
                await t.waitFor(() => t.page.evaluate(() => document.fullscreenElement !== null), "the browser's full screen");
                await t.page.evaluate(() => document.exitFullscreen());
                // Leaving the browser's full screen leaves the page's too.
                await t.waitFor(async () => (await stageRect(t))[2] === 400, "the configured size");
            },
        },
        {
            name: "web page: the tool refuses a cut-off movie",
            browsers: [],
            async run() {
                const movie = path.join(path.dirname(cut), "Cut/Cut.swf");
                fs.truncateSync(movie, 30);
                const run = spawnSync(tool(env), ["web", cut, path.join(env.work, "cut-site")], { encoding: "utf8" });
                assert.equal(run.status, 1);
                assert.match(run.stderr, /Cut\.swf: .*cut off/);
                assert.equal(fs.existsSync(path.join(env.work, "cut-site")), false);
            },
        },
    ];
}

module.exports = { scenarios };
