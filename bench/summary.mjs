// Reads what bench/run wrote (Google Benchmark JSON, the JS engines' lines, the frame and
// start-up lines), prints the tables and ends with one line per goal: name=value goal=limit.
// A figure meets its goal at or under the limit (times, bytes, ratios), except those where more
// is better (atLeast: speed-ups, Lighthouse scores, games verified), which meet it at or over.
// Usage: node bench/summary.mjs RESULTS_DIR
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
if (!dir) {
    console.error('usage: node bench/summary.mjs RESULTS_DIR');
    process.exit(2);
}

function readJson(name) {
    const file = join(dir, name);
    if (!existsSync(file)) return null;
    try {
        // Google Benchmark writes a bare NaN for the spread of a counter that is always 0.
        return JSON.parse(readFileSync(file, 'utf8').replace(/\b-?(nan|NaN|inf|Infinity)\b/g, 'null'));
    } catch (e) {
        console.error(`summary: ${file} is not readable JSON: ${e.message}`);
        return null;
    }
}

function readLines(name) {
    const file = join(dir, name);
    if (!existsSync(file)) return [];
    const out = [];
    for (const line of readFileSync(file, 'utf8').split('\n')) {
        if (!line.trim()) continue;
        try {
            out.push(JSON.parse(line));
        } catch {
            // not one of ours (a warning the engine printed)
        }
    }
    return out;
}

const median = (xs) => {
    const s = [...xs].sort((a, b) => a - b);
    if (!s.length) return NaN;
    return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// Per benchmark (name up to the first '/', and its argument): the repetitions' mean step
// time and per-step 95th percentile, in microseconds.
function runs(report) {
    const out = new Map();
    if (!report) return out;
    for (const b of report.benchmarks ?? []) {
        if (b.run_type !== 'iteration' || b.error_occurred) continue;
        const [name, arg] = b.run_name.split('/');
        const key = `${name}/${arg}`;
        if (!out.has(key)) out.set(key, { time: [], p95: [], extra: b });
        const toUs = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 }[b.time_unit] ?? 1;
        out.get(key).time.push(b.real_time * toUs);
        if (b.p95_us !== undefined) out.get(key).p95.push(b.p95_us);
    }
    return out;
}
const med = (r, key, field = 'time') => (r.has(key) ? median(r.get(key)[field]) : NaN);
const fmt = (x, d = 2) => (Number.isFinite(x) ? x.toFixed(d) : 'n/a');

// Every goal, in the order printed; a figure not measured in this run stays n/a.
const goals = new Map(
    [
        ['wrapper_ratio_box2d_n200', 1.05],
        ['wrapper_ratio_box2d_n200_p95', 1.1],
        ['step_ratio_box2d_same_n200', 1.05],
        ['step_ratio_box2d_same_n400', 1.05],
        ['step_ratio_box2d_defaults_n400', 0.7],
        ['wasm_same_ratio_n400', 1.0],
        ['js_speedup_matter_n200', 1.0],
        ['js_speedup_planck_n200', 1.0],
        ['draw_ratio_recorded', 1.0],
        ['frame_p95_ratio', 1.5],
        ['idle_cpu_ratio_menu', 0.5],
        ['idle_cpu_ratio_result_panel', 0.5],
        ['play_cpu_ratio', 1.2],
        ['menu_ready_ratio', 1.5],
        ['exit_time_ratio', 1.5],
        ['menu_rss_ratio', 1.3],
        ['play_rss_ratio', 1.3],
        ['web_payload_br_bytes', 2000000],
        ['web_repeat_visit_bytes', 50000],
        ['web_first_frame_9mbps_s', 4.0],
        ['web_menu_ready_4x_cpu_s', 3.0],
        ['lighthouse_performance', 90],
        ['lighthouse_accessibility', 95],
        ['lighthouse_best_practices', 100],
        ['lighthouse_seo', 95],
        ['verify_games_per_core_second', 1],
        ['submit_p95_ms_200_clients', 100],
        ['board_read_p95_ms_200_clients', 20],
    ].map(([name, limit]) => [name, { limit, value: NaN }]),
);
const atLeast = (name) =>
    name.includes('_speedup_') || name.startsWith('lighthouse_') || name.startsWith('verify_games_');
// Sets a goal's value; a step that brings its own goal (name=value goal=limit) adds it.
const goal = (name, value, limit) => {
    if (!goals.has(name) && limit !== undefined) goals.set(name, { limit, value: NaN });
    if (goals.has(name)) goals.get(name).value = value;
};
const sizes = [100, 200, 400, 800];

// --- physics: wrapper against plain Box2D on the same pile ---------------------------------
const physics = runs(readJson('physics.json'));
if (physics.size) {
    console.log('\nPhysics pile, our wrapper (headless Frame(0.02) = one step) / plain Box2D, the same settings');
    console.log('mode            N    ours us  box2d us  median ratio  p95 ratio  awake');
    for (const mode of ['sleep_off', 'sleep_on_idle', 'sleep_on_kick']) {
        for (const n of sizes) {
            const o = `pile_ours_${mode}/${n}`, p = `pile_box2d_${mode}/${n}`;
            if (!physics.has(o)) continue;
            const ratio = med(physics, o) / med(physics, p);
            const p95 = med(physics, o, 'p95') / med(physics, p, 'p95');
            const awake = physics.get(o)?.extra.awake;
            console.log(
                `${mode.padEnd(14)} ${String(n).padStart(3)}  ${fmt(med(physics, o), 1).padStart(8)}  ` +
                    `${fmt(med(physics, p), 1).padStart(8)}  ${fmt(ratio).padStart(12)}  ${fmt(p95).padStart(9)}  ${fmt(awake)}`,
            );
            if (mode === 'sleep_off' && n === 200) {
                goal('wrapper_ratio_box2d_n200', ratio);
                goal('wrapper_ratio_box2d_n200_p95', p95);
            }
        }
    }
    const f60 = med(physics, 'pile_ours_frame60_sleep_off/200');
    if (Number.isFinite(f60)) console.log(`ours, frames of 1/60 s, N=200: ${fmt(f60, 1)} us per frame`);
}

// --- JS engines against our step on the same pile -------------------------------------------
const js = readLines('js.jsonl');
if (js.length && physics.size) {
    console.log('\nJS engines on the same pile (no sleeping) against our step (sleeping off, as above)');
    console.log('engine              N  ms/step  p95 ms   ours ms  ours is');
    for (const r of js) {
        const ours = med(physics, `pile_ours_sleep_off/${r.n}`) / 1000;
        const speedup = r.ms_per_step_mean / ours;
        console.log(
            `${r.engine.padEnd(18)} ${String(r.n).padStart(3)}  ${fmt(r.ms_per_step_mean, 3).padStart(7)}  ` +
                `${fmt(r.ms_per_step_p95, 3).padStart(6)}  ${fmt(ours, 3).padStart(8)}  ${fmt(speedup, 2)}x faster`,
        );
        if (r.engine === 'matter-js') goal(`js_speedup_matter_n${r.n}`, speedup);
        if (r.engine === 'planck') goal(`js_speedup_planck_n${r.n}`, speedup);
    }
    console.log('(box2d-wasm: Box2D as it comes, time-of-impact pass on; -no-toi: off, as the game runs;');
    console.log(' planck with its pass off too. These run in Node, ours natively: for reference only)');
}

// --- the game step against plain Box2D ------------------------------------------------------
const game = runs(readJson('game.json'));
if (game.size) {
    console.log('\nFreeMode frame (physics, contacts, merges, components, tweens) / plain Box2D on the');
    console.log('same bodies, with the game\'s settings (same) and with Box2D\'s defaults (time of impact on)');
    console.log('  N  candies  ours us  same us  defaults us  same ratio  p95  defaults ratio');
    for (const n of sizes) {
        const o = `BM_GameFrame/${n}`, p = `BM_PlainBox2d/${n}`, d = `BM_PlainBox2dDefaults/${n}`;
        if (!game.has(o)) continue;
        const ratio = med(game, o) / med(game, p);
        const p95 = med(game, o, 'p95') / med(game, p, 'p95');
        const defaults = med(game, o) / med(game, d);
        console.log(
            `${String(n).padStart(3)}  ${String(game.get(o)?.extra.candies ?? '?').padStart(7)}  ` +
                `${fmt(med(game, o), 1).padStart(7)}  ${fmt(med(game, p), 1).padStart(7)}  ` +
                `${fmt(med(game, d), 1).padStart(11)}  ${fmt(ratio).padStart(10)}  ${fmt(p95).padStart(4)}  ${fmt(defaults).padStart(14)}`,
        );
        goal(`step_ratio_box2d_same_n${n}`, ratio);
        goal(`step_ratio_box2d_defaults_n${n}`, defaults);
    }
    const growth = (a, b) => med(game, `BM_GameFrame/${b}`) / med(game, `BM_GameFrame/${a}`);
    const plainGrowth = (a, b) => med(game, `BM_PlainBox2d/${b}`) / med(game, `BM_PlainBox2d/${a}`);
    for (const [a, b] of [
        [200, 400],
        [400, 800],
    ]) {
        const nlogn = (b * Math.log(b)) / (a * Math.log(a));
        console.log(
            `growth ${a} -> ${b}: ours ${fmt(growth(a, b))}, plain Box2D ${fmt(plainGrowth(a, b))}, N log N ${fmt(nlogn)}`,
        );
    }
}

// --- drawing -----------------------------------------------------------------------------------
const draw = runs(readJson('draw.json'));
if (draw.size) {
    const ours = med(draw, 'BM_DrawFreeModeFrame/min_time:0.500');
    const bare = med(draw, 'BM_DrawMinimalSdl/min_time:0.500');
    console.log(
        `\nDrawing at 1080x1920 (software): FreeMode frame ${fmt(ours / 1000, 1)} ms, ` +
            `bare SDL turning the same candies only ${fmt(bare / 1000, 1)} ms (not the same work: reference)`,
    );
    const game = 'BM_DrawRecordedGame/iterations:600', plain = 'BM_DrawRecordedBare/iterations:600';
    if (draw.has(game) && draw.has(plain)) {
        const range = (key) => {
            const t = draw.get(key).time;
            return `${fmt(Math.min(...t) / 1000, 1)}-${fmt(Math.max(...t) / 1000, 1)}`;
        };
        console.log(
            `Recorded frames (5 s of free play, every layer), 1080x1920 software: the game ` +
                `${fmt(med(draw, game) / 1000, 2)} ms (${range(game)}), bare SDL drawing the same layers ` +
                `${fmt(med(draw, plain) / 1000, 2)} ms (${range(plain)}) a frame`,
        );
        goal('draw_ratio_recorded', med(draw, game) / med(draw, plain));
    }
}

// --- lines other steps print as name=value (frames, start-up and exit) -------------------------
for (const name of ['box2d_scale.txt', 'frames.txt', 'startup.txt', 'window.txt', 'web.txt']) {
    const file = join(dir, name);
    if (!existsSync(file)) continue;
    const text = readFileSync(file, 'utf8');
    console.log('\n' + text.trim());
    for (const m of text.matchAll(/^(\w+_ratio\w*)=([\d.]+)(?: goal=([\d.]+))?/gm))
        goal(m[1], Number(m[2]), m[3] === undefined ? undefined : Number(m[3]));
}

// --- an hour of play ----------------------------------------------------------------------------
const soakFile = join(dir, 'soak.txt');
if (existsSync(soakFile)) {
    const text = readFileSync(soakFile, 'utf8');
    console.log('\n' + text.trim());
    for (const m of text.matchAll(/^(soak_\w+_ratio)=([\d.]+) goal=([\d.]+)/gm))
        goal(m[1], Number(m[2]), Number(m[3]));
}

// --- an hour in a real window ---------------------------------------------------------------
const windowSoakFile = join(dir, 'window_soak.txt');
if (existsSync(windowSoakFile)) {
    const text = readFileSync(windowSoakFile, 'utf8');
    // The samples are long; the summary keeps the lines after them.
    console.log('\n' + text.trim().split('\n').filter((l) => !/^\s+\d/.test(l)).join('\n'));
    for (const m of text.matchAll(/^(window_soak_\w+)=(-?[\d.]+) goal=(-?[\d.]+)/gm))
        goal(m[1], Number(m[2]), Number(m[3]));
}

// --- laying out text ----------------------------------------------------------------------------
const textFile = join(dir, 'text.txt');
if (existsSync(textFile)) {
    const text = readFileSync(textFile, 'utf8');
    console.log('\n' + text.trim());
    for (const m of text.matchAll(/^(\w+)=([\d.]+) goal=([\d.]+)/gm))
        goal(m[1], Number(m[2]), Number(m[3]));
}

// --- the site on a phone, Lighthouse and the leaderboard server --------------------------------
// Their steps print their own lines as they go; here they only take their places below.
for (const name of ['web_goals.txt', 'server.txt']) {
    const file = join(dir, name);
    if (!existsSync(file)) continue;
    for (const m of readFileSync(file, 'utf8').matchAll(/^(\w+)=([\d.]+) goal=([\d.]+)/gm))
        goal(m[1], Number(m[2]), Number(m[3]));
}

console.log('');
let met = 0, measured = 0;
for (const [name, g] of goals) {
    if (!Number.isFinite(g.value)) continue;
    measured++;
    if (atLeast(name) ? g.value >= g.limit : g.value <= g.limit) met++;
}
console.log(`goals met: ${met} of ${measured} measured (${goals.size} in all)`);
// Whole numbers (scores, bytes) as they are; others with as many decimals as the limit has, and
// at least two.
const places = (g) =>
    Number.isInteger(g.value) && Number.isInteger(g.limit)
        ? 0
        : Math.max(2, (String(g.limit).split('.')[1] ?? '').length);
for (const [name, g] of goals) console.log(`${name}=${fmt(g.value, places(g))} goal=${g.limit}`);
