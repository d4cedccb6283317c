// Steps the benchmark pile (pile_N.json, written by physics_bench --write-piles=DIR) in
// matter-js, planck and box2d-wasm the way the game steps it, and prints one JSON line
// per engine with the milliseconds per step.
// Usage: node step_bench.mjs PILE.json [TIMED_STEPS] [ENGINE...]
// ENGINE: matter-js, planck, box2d-wasm (Box2D's own defaults: the time-of-impact pass
// on) or box2d-wasm-no-toi (the pass off, as the game runs); all four when none is named.
//
// planck is a Box2D port and box2d-wasm Box2D 2.4.1 itself compiled to WebAssembly: metres,
// y up, world.step(0.02, 8, 3), as the game. matter-js works in pixels with y down and its
// own gravity units: a body gains gravity.y * gravity.scale pixels per ms² (Verlet). At
// 100 px per metre, 9.81 m/s² is 9.81 * 100 / 1e6 px/ms², so gravity.y = 0.981 with the
// default scale 0.001. A step is Engine.update(engine, 20) (20 ms), with 8 velocity and 3
// position iterations.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';

const require = createRequire(import.meta.url);
const Matter = require('matter-js');
const planck = require('planck');
// Node has fetch, which the loader would try on a file path: hand it the bytes instead (the
// entry picks the SIMD build where WebAssembly has SIMD, as Node's does).
const box2dDir = dirname(require.resolve('box2d-wasm'));
const simd = WebAssembly.validate(
    new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]),
);
const box2d = await require('box2d-wasm')({
    wasmBinary: readFileSync(join(box2dDir, simd ? 'Box2D.simd.wasm' : 'Box2D.wasm')),
});
Matter.Common.logLevel = 0;  // it warns that 20 ms is a long update; the game's step is 20 ms

const pileFile = process.argv[2];
const timedSteps = Number(process.argv[3] ?? 1500);
if (!pileFile || !(timedSteps > 0)) {
    console.error('usage: node step_bench.mjs PILE.json [TIMED_STEPS] [ENGINE...]');
    process.exit(2);
}
let pile;
try {
    pile = JSON.parse(readFileSync(pileFile, 'utf8'));
} catch (e) {
    console.error(`step_bench: cannot read ${pileFile}: ${e.message}`);
    process.exit(2);
}
const settleSteps = Math.round(pile.settleSeconds / pile.step);
const box = pile.container;
const half = box.width / 2;
const t = box.thickness;
// Floor (top at y = 0) and two walls, as centre and size in metres.
const walls = [
    { x: 0, y: -t / 2, w: box.width + 2 * t, h: t },
    { x: -half - t / 2, y: box.height / 2, w: t, h: box.height },
    { x: half + t / 2, y: box.height / 2, w: t, h: box.height },
];

function timeSteps(step) {
    for (let i = 0; i < settleSteps; i++) step();
    const ms = new Float64Array(timedSteps);
    for (let i = 0; i < timedSteps; i++) {
        const t0 = process.hrtime.bigint();
        step();
        ms[i] = Number(process.hrtime.bigint() - t0) / 1e6;
    }
    const sorted = Array.from(ms).sort((a, b) => a - b);
    const mean = sorted.reduce((s, v) => s + v, 0) / sorted.length;
    const at = (q) => sorted[Math.floor(q * (sorted.length - 1))];
    return { mean, median: at(0.5), p95: at(0.95) };
}

function matterWorld() {
    const S = 100;  // pixels per metre
    const engine = Matter.Engine.create({
        gravity: { x: 0, y: 0.981, scale: 0.001 },
        velocityIterations: pile.velocityIterations,
        positionIterations: pile.positionIterations,
        enableSleeping: false,
    });
    const bodies = walls.map((w) =>
        Matter.Bodies.rectangle(w.x * S, -w.y * S, w.w * S, w.h * S, {
            isStatic: true,
            friction: pile.friction,
            restitution: pile.restitution,
        }),
    );
    for (const c of pile.circles) {
        const b = Matter.Bodies.circle(c.x * S, -c.y * S, c.radius * S, {
            friction: pile.friction,
            restitution: pile.restitution,
            frictionAir: 0,
        });
        Matter.Body.setMass(b, c.mass);
        bodies.push(b);
    }
    Matter.Composite.add(engine.world, bodies);
    return () => Matter.Engine.update(engine, pile.step * 1000);
}

function planckWorld() {
    // No time-of-impact pass, as the game steps its own world.
    const world = new planck.World({
        gravity: planck.Vec2(0, pile.gravity),
        allowSleep: false,
        continuousPhysics: false,
    });
    for (const w of walls) {
        const body = world.createBody({ type: 'static', position: planck.Vec2(w.x, w.y) });
        body.createFixture(planck.Box(w.w / 2, w.h / 2), {
            density: 1,
            friction: pile.friction,
            restitution: pile.restitution,
        });
    }
    for (const c of pile.circles) {
        const body = world.createBody({
            type: 'dynamic',
            position: planck.Vec2(c.x, c.y),
            angularDamping: pile.angularDamping,
        });
        body.createFixture(planck.Circle(c.radius), {
            density: 1,
            friction: pile.friction,
            restitution: pile.restitution,
        });
        // The mass is set and the inertia follows the shape, as the game does it.
        const md = { mass: 0, center: planck.Vec2(0, 0), I: 0 };
        body.getMassData(md);
        body.setMassData({ mass: c.mass, center: planck.Vec2(0, 0), I: (md.I * c.mass) / md.mass });
    }
    return () => world.step(pile.step, pile.velocityIterations, pile.positionIterations);
}

// Box2D itself; with or without its time-of-impact pass.
function box2dWorld(continuous) {
    const { b2World, b2Vec2, b2BodyDef, b2PolygonShape, b2CircleShape, b2FixtureDef, b2MassData } = box2d;
    const world = new b2World(new b2Vec2(0, pile.gravity));
    world.SetAllowSleeping(false);
    world.SetContinuousPhysics(continuous);
    const fixture = (body, shape) => {
        const fd = new b2FixtureDef();
        fd.set_shape(shape);
        fd.set_density(1);
        fd.set_friction(pile.friction);
        fd.set_restitution(pile.restitution);
        body.CreateFixture(fd);
    };
    for (const w of walls) {
        const def = new b2BodyDef();
        def.set_position(new b2Vec2(w.x, w.y));
        const shape = new b2PolygonShape();
        shape.SetAsBox(w.w / 2, w.h / 2);
        fixture(world.CreateBody(def), shape);
    }
    for (const c of pile.circles) {
        const def = new b2BodyDef();
        def.set_type(box2d.b2_dynamicBody);
        def.set_position(new b2Vec2(c.x, c.y));
        def.set_angularDamping(pile.angularDamping);
        const body = world.CreateBody(def);
        const shape = new b2CircleShape();
        shape.set_m_radius(c.radius);
        fixture(body, shape);
        const md = new b2MassData();
        body.GetMassData(md);
        md.set_I((md.get_I() * c.mass) / md.get_mass());
        md.set_mass(c.mass);
        body.SetMassData(md);
    }
    return () => world.Step(pile.step, pile.velocityIterations, pile.positionIterations);
}

const engines = {
    'matter-js': matterWorld,
    planck: planckWorld,
    'box2d-wasm': () => box2dWorld(true),
    'box2d-wasm-no-toi': () => box2dWorld(false),
};
const wanted = process.argv.length > 4 ? process.argv.slice(4) : Object.keys(engines);
for (const name of wanted) {
    if (!engines[name]) {
        console.error(`step_bench: no engine '${name}' (${Object.keys(engines).join(', ')})`);
        process.exit(2);
    }
}
const n = pile.circles.length;
for (const engine of wanted) {
    const r = timeSteps(engines[engine]());
    console.log(
        JSON.stringify({
            engine,
            n,
            steps: timedSteps,
            ms_per_step_mean: +r.mean.toFixed(4),
            ms_per_step_median: +r.median.toFixed(4),
            ms_per_step_p95: +r.p95.toFixed(4),
        }),
    );
}
