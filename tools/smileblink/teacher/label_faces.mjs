// Labels the faces of a training set with a pretrained landmark/expression
// model (face box, 68 landmarks, eye and mouth opening, expression
// probabilities, age, gender) and appends one TSV row per image. A training
// aid for the smile and eye trainers only: nothing here is part of the library.
//
//   node label_faces.mjs <set> [--data DIR] [--out DIR] [--shard K/N] [--limit N]
//                        [--detector ssd|tiny]
//
// <set> is talking_head, genki4k, lfw, smilesmiled, cmu_pose or video_faces
// (the face crops of the face videos that video_eye_states.py writes into
// --images DIR, keyed by file name without its extension). Rows are
// appended to <out>/<set>.tsv as they are made; a second run skips the files
// already there, so an interrupted run resumes. Several shards (K of N) may
// append to the same file at once (one write per row). When every file of the
// set has a row, <out>/<set>.done is written and <out>/STATUS.txt updated.
// The face detector is the SSD one (about 0.6 s an image on one core) unless
// --detector tiny picks the small one (about 4 times faster, but its boxes
// move the landmarks: mouth opening correlates 0.7 with the SSD run's).

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const here = path.dirname(fileURLToPath(import.meta.url));
const faceapi = require('@vladmandic/face-api/dist/face-api.node-wasm.js');
const jpeg = require('jpeg-js');

// ---------------------------------------------------------------- arguments
function parseArgs(argv) {
  const a = { set: null, data: path.resolve(here, '../../../../shared/data'),
    out: path.resolve(here, '../../../build/training/teacher-labels'), shard: [0, 1], limit: Infinity, detector: 'ssd',
    images: null };
  for (let i = 0; i < argv.length; i++) {
    const v = argv[i];
    if (v === '--data') a.data = path.resolve(argv[++i]);
    else if (v === '--out') a.out = path.resolve(argv[++i]);
    else if (v === '--images') a.images = path.resolve(argv[++i]);
    else if (v === '--shard') {
      const m = /^(\d+)\/(\d+)$/.exec(argv[++i] || '');
      if (!m || +m[1] >= +m[2]) throw new Error('--shard wants K/N with K < N');
      a.shard = [+m[1], +m[2]];
    } else if (v === '--limit') a.limit = +argv[++i];
    else if (v === '--detector') {
      a.detector = argv[++i];
      if (a.detector !== 'ssd' && a.detector !== 'tiny') throw new Error('--detector wants ssd or tiny');
    }
    else if (!a.set) a.set = v;
    else throw new Error(`unexpected argument ${v}`);
  }
  if (!a.set) throw new Error('usage: node label_faces.mjs <set> [--data DIR] [--out DIR] [--shard K/N] [--limit N] [--detector ssd|tiny]');
  return a;
}

// ---------------------------------------------------------------- file lists
// Each entry: { key: value of the `file` column, path: absolute path }.
function listFiles(set, data, out, images) {
  const jpgs = (dir) => fs.readdirSync(path.join(data, dir))
    .filter((f) => /\.jpe?g$/i.test(f)).sort()
    .map((f) => ({ key: `${dir}/${f}`, path: path.join(data, dir, f) }));
  switch (set) {
    case 'talking_head': {
      // Frames cut by ffmpeg with -fps_mode passthrough -start_number 0, so
      // frame N is the Nth decoded picture counted from 0, the numbering of
      // the clip's eye labels.
      const dir = path.join(out, 'frames');
      return fs.readdirSync(dir).filter((f) => /^frame\d+\.ppm$/.test(f)).sort()
        .map((f) => ({ key: String(parseInt(f.slice(5), 10)), path: path.join(dir, f) }));
    }
    case 'genki4k': return [...jpgs('smile/genki4k/0'), ...jpgs('smile/genki4k/1')];
    case 'lfw': return jpgs('faces/lfw');
    case 'smilesmiled': return [...jpgs('smile/smilesmiled/negatives'), ...jpgs('smile/smilesmiled/positives')];
    case 'cmu_pose': return fs.readdirSync(path.join(data, 'faces/cmu_pose'))
      .filter((f) => /\.pgm$/.test(f)).sort()
      .map((f) => ({ key: `faces/cmu_pose/${f}`, path: path.join(data, 'faces/cmu_pose', f) }));
    case 'video_faces': {
      if (!images) throw new Error('video_faces wants --images DIR');
      return fs.readdirSync(images).filter((f) => /\.ppm$/.test(f)).sort()
        .map((f) => ({ key: f.slice(0, -4), path: path.join(images, f) }));
    }
    default: throw new Error(`unknown set ${set}`);
  }
}

// How each set's images go to the detector. The detector misses faces that
// fill the whole picture, so the crops get a wide margin (GENKI-4K at 92%
// found with a margin of twice the side, 65% with half, 49% with none) and
// LFW's head shots a small one (all of a sample found, against 67% bare).
// The clip's speaker is small in the frame already. SMILEsmileD's crops are
// cut so tight (brow to lip) that the detector scores two thirds of them
// below 0.5 with boxes off the face: those get no detector but a fixed box
// (fractions of the crop), the median box of the detections scoring 0.7 or
// more (p10-p90 within 3 px of it); face_score is then 1.
const FRAMING = {
  talking_head: { minSide: 0, pad: 0 },
  genki4k: { minSide: 256, pad: 2 },
  smilesmiled: { minSide: 128, pad: 2, fixedBox: [0, -11 / 64, 62 / 64, 79 / 64] },
  lfw: { minSide: 0, pad: 0.5 },
  cmu_pose: { minSide: 256, pad: 1 },
  video_faces: { minSide: 0, pad: 0.25 },
};

// ---------------------------------------------------------------- decoding
// Returns { w, h, rgb: Uint8Array(w*h*3) }.
function readNetpbm(buf) {
  // Binary P5 (grey) or P6 (RGB), one byte a sample (maxval up to 255,
  // stretched to 0-255: the CMU photos carry maxval 127-255).
  let pos = 0;
  const fields = [];
  while (fields.length < 4) {
    while (pos < buf.length && /\s/.test(String.fromCharCode(buf[pos]))) pos++;
    if (buf[pos] === 0x23) { while (pos < buf.length && buf[pos] !== 0x0a) pos++; continue; }
    let s = '';
    while (pos < buf.length && !/\s/.test(String.fromCharCode(buf[pos]))) s += String.fromCharCode(buf[pos++]);
    if (!s) throw new Error('truncated netpbm header');
    fields.push(s);
  }
  pos++; // the single whitespace after maxval
  const [magic, ws, hs, ms] = fields;
  const w = +ws, h = +hs, max = +ms, ch = magic === 'P6' ? 3 : magic === 'P5' ? 1 : 0;
  if (!ch || !(max >= 1 && max <= 255) || !(w > 0 && h > 0) || buf.length - pos < w * h * ch) {
    throw new Error(`unsupported netpbm ${magic} ${ws}x${hs} max ${ms}`);
  }
  const rgb = new Uint8Array(w * h * 3);
  for (let i = 0; i < w * h; i++) {
    for (let c = 0; c < 3; c++) {
      rgb[i * 3 + c] = Math.min(255, Math.round(buf[pos + i * ch + (ch === 3 ? c : 0)] * 255 / max));
    }
  }
  return { w, h, rgb };
}

function decode(file) {
  const buf = fs.readFileSync(file);
  if (buf[0] === 0x50) return readNetpbm(buf);
  const img = jpeg.decode(buf, { useTArray: true, formatAsRGBA: true });
  const rgb = new Uint8Array(img.width * img.height * 3);
  for (let i = 0; i < img.width * img.height; i++) {
    rgb[i * 3] = img.data[i * 4]; rgb[i * 3 + 1] = img.data[i * 4 + 1]; rgb[i * 3 + 2] = img.data[i * 4 + 2];
  }
  return { w: img.width, h: img.height, rgb };
}

// Enlarges an image bilinearly to minSide on its longer side (when smaller)
// and puts it in the middle of a mid-grey canvas with a margin of padFrac of
// that side all round, so a face that fills the picture looks like a head in
// a wider photo. Returns the canvas and the mapping back to the original.
function frame(img, minSide, padFrac) {
  const side = Math.max(img.w, img.h);
  const s = side < minSide ? minSide / side : 1;
  const sw = Math.round(img.w * s), sh = Math.round(img.h * s);
  const pad = Math.round(Math.max(sw, sh) * padFrac);
  const W = sw + 2 * pad, H = sh + 2 * pad;
  const out = new Uint8Array(W * H * 3).fill(128);
  for (let y = 0; y < sh; y++) {
    const fy = Math.min(Math.max((y + 0.5) / s - 0.5, 0), img.h - 1);
    const y0 = Math.floor(fy), y1 = Math.min(y0 + 1, img.h - 1), ty = fy - y0;
    for (let x = 0; x < sw; x++) {
      const fx = Math.min(Math.max((x + 0.5) / s - 0.5, 0), img.w - 1);
      const x0 = Math.floor(fx), x1 = Math.min(x0 + 1, img.w - 1), tx = fx - x0;
      const o = ((y + pad) * W + x + pad) * 3;
      for (let c = 0; c < 3; c++) {
        const a = img.rgb[(y0 * img.w + x0) * 3 + c], b = img.rgb[(y0 * img.w + x1) * 3 + c];
        const d = img.rgb[(y1 * img.w + x0) * 3 + c], e = img.rgb[(y1 * img.w + x1) * 3 + c];
        out[o + c] = Math.round((a * (1 - tx) + b * tx) * (1 - ty) + (d * (1 - tx) + e * tx) * ty);
      }
    }
  }
  // original = (canvas - pad) / s
  return { w: W, h: H, rgb: out, toOrig: (v) => (v - pad) / s, fromOrig: (v) => v * s + pad };
}

// ---------------------------------------------------------------- measures
const dist = (p, q) => Math.hypot(p.x - q.x, p.y - q.y);

// Eye aspect ratio of the six points p1..p6 of one eye.
function ear(pts, i) {
  const p = pts.slice(i, i + 6);
  return (dist(p[1], p[5]) + dist(p[2], p[4])) / (2 * dist(p[0], p[3]));
}

export const EXPRESSIONS = ['neutral', 'happy', 'sad', 'angry', 'fearful', 'disgusted', 'surprised'];
export const HEADER = ['file', 'face_score', 'x', 'y', 'w', 'h', 'left_eye_open', 'right_eye_open',
  'mouth_open', 'mouth_width', ...EXPRESSIONS, 'age', 'gender',
  ...Array.from({ length: 68 }, (_, i) => [`lx${i}`, `ly${i}`]).flat()];

const f3 = (v) => (Number.isFinite(v) ? v.toFixed(3) : '');
const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : '');

function row(key, det, toOrig) {
  if (!det) return [key, '0', ...Array(HEADER.length - 2).fill('')].join('\t');
  const b = det.detection.box;
  const x0 = toOrig(b.x), y0 = toOrig(b.y), x1 = toOrig(b.x + b.width), y1 = toOrig(b.y + b.height);
  const pts = det.landmarks.positions.map((p) => ({ x: toOrig(p.x), y: toOrig(p.y) }));
  // 36-41 is the eye on the image's left, 42-47 the one on its right.
  const leftEye = ear(pts, 36), rightEye = ear(pts, 42);
  const mouthWidth = dist(pts[48], pts[54]);
  const gap = (dist(pts[61], pts[67]) + dist(pts[62], pts[66]) + dist(pts[63], pts[65])) / 3;
  const pMale = det.gender === 'male' ? det.genderProbability : 1 - det.genderProbability;
  return [key, f3(det.detection.score), f1(x0), f1(y0), f1(x1 - x0), f1(y1 - y0),
    f3(leftEye), f3(rightEye), f3(gap / mouthWidth), f1(mouthWidth),
    ...EXPRESSIONS.map((e) => f3(det.expressions[e])), f1(det.age), f3(pMale),
    ...pts.map((p) => [f1(p.x), f1(p.y)]).flat()].join('\t');
}

// ---------------------------------------------------------------- status
function updateStatus(out, set, done, total) {
  const file = path.join(out, 'STATUS.txt');
  const lines = fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter((l) => l && !l.startsWith(`${set} `)) : [];
  lines.push(`${set} ${done}/${total}${done >= total ? ' complete' : ''} ${new Date().toISOString().slice(0, 19)}Z`);
  const tmp = `${file}.${process.pid}`;
  fs.writeFileSync(tmp, `${lines.sort().join('\n')}\n`);
  fs.renameSync(tmp, file);
}

function labelledKeys(tsv) {
  if (!fs.existsSync(tsv)) return new Set();
  return new Set(fs.readFileSync(tsv, 'utf8').split('\n').slice(1)
    .filter((l) => l.includes('\t')).map((l) => l.slice(0, l.indexOf('\t'))));
}

// ---------------------------------------------------------------- main
async function main() {
  const args = parseArgs(process.argv.slice(2));
  fs.mkdirSync(args.out, { recursive: true });
  const tsv = path.join(args.out, `${args.set}.tsv`);
  const all = listFiles(args.set, args.data, args.out, args.images);
  const framing = FRAMING[args.set];
  const have = labelledKeys(tsv);
  const todo = all.filter((f, i) => i % args.shard[1] === args.shard[0] && !have.has(f.key)).slice(0, args.limit);
  if (!fs.existsSync(tsv)) {
    // 'wx' so two shards starting together write the header once.
    try { fs.writeFileSync(tsv, `${HEADER.join('\t')}\n`, { flag: 'wx' }); } catch (e) { if (e.code !== 'EEXIST') throw e; }
  }

  await faceapi.tf.setBackend('wasm');
  await faceapi.tf.ready();
  const model = path.join(here, 'node_modules/@vladmandic/face-api/model');
  await faceapi.nets.ssdMobilenetv1.loadFromDisk(model);
  await faceapi.nets.tinyFaceDetector.loadFromDisk(model);
  await faceapi.nets.faceLandmark68Net.loadFromDisk(model);
  await faceapi.nets.faceExpressionNet.loadFromDisk(model);
  await faceapi.nets.ageGenderNet.loadFromDisk(model);
  const options = args.detector === 'tiny'
    ? new faceapi.TinyFaceDetectorOptions({ inputSize: 416, scoreThreshold: 0.1 })
    : new faceapi.SsdMobilenetv1Options({ minConfidence: 0.1, maxResults: 10 });

  const t0 = Date.now();
  let n = 0;
  for (const f of todo) {
    let line;
    try {
      const img = decode(f.path);
      const c = frame(img, framing.minSide, framing.pad);
      const t = faceapi.tf.tensor3d(c.rgb, [c.h, c.w, 3], 'int32');
      let faces;
      if (framing.fixedBox) {
        // The crop is the face: put the box where the detector puts it on
        // the crops it finds, and fit landmarks, expressions and age there.
        const [bx, by, bw, bh] = framing.fixedBox;
        const x0 = c.fromOrig(bx * img.w), y0 = c.fromOrig(by * img.h);
        const x1 = c.fromOrig((bx + bw) * img.w), y1 = c.fromOrig((by + bh) * img.h);
        const det = new faceapi.FaceDetection(1, new faceapi.Rect(x0 / c.w, y0 / c.h, (x1 - x0) / c.w, (y1 - y0) / c.h),
          { width: c.w, height: c.h });
        faces = new faceapi.DetectAllFaceLandmarksTask(Promise.resolve([faceapi.extendWithFaceDetection({}, det)]), t, false);
      } else {
        faces = faceapi.detectAllFaces(t, options).withFaceLandmarks();
      }
      const dets = await faces.withFaceExpressions().withAgeAndGender();
      t.dispose();
      let best = null;
      for (const d of dets) {
        if (!best || d.detection.box.area > best.detection.box.area) best = d;
      }
      line = row(f.key, best, c.toOrig);
    } catch (e) {
      process.stderr.write(`${f.key}: ${e.message}\n`);
      line = row(f.key, null, null);
    }
    fs.appendFileSync(tsv, `${line}\n`);
    n++;
    if (n % 50 === 0 || n === todo.length) {
      const done = labelledKeys(tsv).size;
      updateStatus(args.out, args.set, done, all.length);
      process.stderr.write(`${args.set} shard ${args.shard.join('/')}: ${n}/${todo.length} in ${((Date.now() - t0) / 1000).toFixed(0)} s\n`);
    }
  }
  const done = labelledKeys(tsv);
  if (all.every((f) => done.has(f.key))) {
    fs.writeFileSync(path.join(args.out, `${args.set}.done`), `${all.length} rows ${new Date().toISOString()}\n`);
  }
  updateStatus(args.out, args.set, done.size, all.length);
}

main().catch((e) => { process.stderr.write(`${e.stack || e}\n`); process.exit(1); });
