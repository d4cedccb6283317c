// Reads what bench/run wrote (Google Benchmark JSON, the JS engines' lines, the start-up
// lines), prints the table of ratios and ends with one line per goal: name=value goal=limit.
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

const goals = [];
const goal = (name, value, limit) => goals.push({ name, value, limit });
const fmt = (x, d = 2) => (Number.isFinite(x) ? x.toFixed(d) : 'n/a');

// --- physics: wrapper against plain Box2D on the same pile ---------------------------------
const physics = runs(readJson('physics.json'));
if (physics.size) {
    console.log('\nPhysics pile, our wrapper (headless Frame(0.02) = one step) / plain Box2D');
    console.log('mode            N    ours us  box2d us  median ratio  p95 ratio  awake');
    for (const mode of ['sleep_off', 'sleep_on_idle', 'sleep_on_kick']) {
        for (const n of [50, 100, 200, 400]) {
            const o = `pile_ours_${mode}/${n}`, p = `pile_box2d_${mode}/${n}`;
            const ratio = med(physics, o) / med(physics, p);
            const p95 = med(physics, o, 'p95') / med(physics, p, 'p95');
            const awake = physics.get(o)?.extra.awake;
            console.log(
                `${mode.padEnd(14)} ${String(n).padStart(3)}  ${fmt(med(physics, o), 1).padStart(8)}  ` +
                    `${fmt(med(physics, p), 1).padStart(8)}  ${fmt(ratio).padStart(12)}  ${fmt(p95).padStart(9)}  ${fmt(awake)}`,
            );
            if (mode === 'sleep_off' && n === 200) {
                goal('wrapper_ratio_box2d_n200', ratio, 1.15);
                goal('wrapper_ratio_box2d_n200_p95', p95, 1.15);
            }
            if (mode === 'sleep_on_kick' && n === 200) goal('wrapper_ratio_box2d_sleep_n200', ratio, 1.15);
        }
    }
    const f60 = med(physics, 'pile_ours_frame60_sleep_off/200');
    if (Number.isFinite(f60)) console.log(`ours, frames of 1/60 s, N=200: ${fmt(f60, 1)} us per frame`);
}

// --- JS engines against our headless frame -------------------------------------------------
const jsFile = join(dir, 'js.jsonl');
if (existsSync(jsFile) && physics.size) {
    const ours = med(physics, 'pile_ours_sleep_off/200');
    console.log('\nJS engines on the same pile, N=200 (no sleeping), against our headless frame');
    for (const line of readFileSync(jsFile, 'utf8').split('\n')) {
        if (!line.trim()) continue;
        let r;
        try {
            r = JSON.parse(line);
        } catch {
            continue;
        }
        const speedup = (r.ms_per_step_mean * 1000) / ours;
        console.log(
            `${r.engine.padEnd(10)} ${fmt(r.ms_per_step_mean, 3)} ms/step (p95 ${fmt(r.ms_per_step_p95, 3)})  ` +
                `ours ${fmt(ours / 1000, 3)} ms  ours is ${fmt(speedup, 1)}x faster`,
        );
        goal(`js_speedup_${r.engine.replace('-js', '')}_n${r.n}`, speedup, 10);
    }
}

// --- the game frame against plain Box2D ------------------------------------------------------
const game = runs(readJson('game.json'));
if (game.size) {
    console.log('\nFreeMode frame (physics, contacts, merges, components, tweens) / plain Box2D, same bodies');
    console.log('  N  candies  ours us  box2d us  median ratio  p95 ratio');
    for (const n of [50, 100, 200, 400]) {
        const o = `BM_GameFrame/${n}`, p = `BM_PlainBox2d/${n}`;
        const ratio = med(game, o) / med(game, p);
        const p95 = med(game, o, 'p95') / med(game, p, 'p95');
        console.log(
            `${String(n).padStart(3)}  ${String(game.get(o)?.extra.candies ?? '?').padStart(7)}  ` +
                `${fmt(med(game, o), 1).padStart(7)}  ${fmt(med(game, p), 1).padStart(8)}  ${fmt(ratio).padStart(12)}  ${fmt(p95).padStart(9)}`,
        );
        if (n <= 200) {
            goal(`step_ratio_box2d_n${n}`, ratio, 1.1);
            goal(`step_ratio_box2d_n${n}_p95`, p95, 1.25);
        }
    }
    // Growth from 200 to 400 against N log N.
    const growth = med(game, 'BM_GameFrame/400') / med(game, 'BM_GameFrame/200');
    const nlogn = (400 * Math.log(400)) / (200 * Math.log(200));
    const plainGrowth = med(game, 'BM_PlainBox2d/400') / med(game, 'BM_PlainBox2d/200');
    console.log(`growth 200 -> 400: ours ${fmt(growth)}, plain Box2D ${fmt(plainGrowth)}, N log N ${fmt(nlogn)}`);
    goal('game_growth_n200_to_n400', growth, +nlogn.toFixed(2));
}

// --- drawing -----------------------------------------------------------------------------------
const draw = runs(readJson('draw.json'));
if (draw.size) {
    const ours = med(draw, 'BM_DrawFreeModeFrame/min_time:0.500');
    const bare = med(draw, 'BM_DrawMinimalSdl/min_time:0.500');
    console.log(
        `\nDrawing at 1080x1920 (software): FreeMode frame ${fmt(ours / 1000, 1)} ms, ` +
            `bare SDL same candies ${fmt(bare / 1000, 1)} ms`,
    );
    goal('draw_ratio', ours / bare, 1.5);
}

// --- start-up ----------------------------------------------------------------------------------
const startupFile = join(dir, 'startup.txt');
if (existsSync(startupFile)) {
    const text = readFileSync(startupFile, 'utf8');
    console.log('\n' + text.trim());
    for (const m of text.matchAll(/^(startup_\w+)=([\d.]+)/gm)) goal(m[1], Number(m[2]), 1.5);
}

// --- an hour of play ----------------------------------------------------------------------------
const soakFile = join(dir, 'soak.txt');
if (existsSync(soakFile)) {
    const text = readFileSync(soakFile, 'utf8');
    console.log('\n' + text.trim());
    for (const m of text.matchAll(/^(soak_\w+_ratio)=([\d.]+) goal=([\d.]+)/gm))
        goal(m[1], Number(m[2]), Number(m[3]));
}

console.log('');
for (const g of goals) console.log(`${g.name}=${fmt(g.value)} goal=${g.limit}`);
