// Pixels: what the canvas shows, read in the page, and PNG files read here.
// The functions read in the page run there whole (the browser is given
// their source), so each stands alone.

import fs from 'node:fs';
import zlib from 'node:zlib';

import {check, same} from './checks.mjs';
import {FLAT} from './facts.mjs';

// In the page: pixels of the canvas's own image as [r, g, b].
export function pagePixels(points) {
  const context = document.getElementById('canvas').getContext('2d');
  return points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
}

// In the page: how many pixels of the colour lie in the rectangle.
export function pageCount(rgb, [x, y, w, h]) {
  const d = document.getElementById('canvas').getContext('2d').getImageData(x, y, w, h).data;
  let n = 0;
  for (let i = 0; i < d.length; i += 4) n += d[i] === rgb[0] && d[i + 1] === rgb[1] && d[i + 2] === rgb[2];
  return n;
}

// In the page: one frame of play as the canvas holds it, read at once, so
// that everything in it is of the same frame: the frames shown so far
// (index.html's counter), when it was read (the page's clock), when the
// last two frames were drawn and the frames shown as each press reached the
// page (where the tests keep them: window.frameAt, window.pressedAt), the
// top-left corners of the marchers' bodies wholly on the field (runs of a
// body colour one body wide) and the pixels of the given points (digits).
// Given [left, width], it reads only those columns of the field, for speed.
export function pageFrame(bodies, [bodyW, bodyH], field, points, [left, width] = [0, field]) {
  const context = document.getElementById('canvas').getContext('2d');
  const right = Math.min(left + width, field);
  const d = context.getImageData(left, 0, right - left, field).data;
  const at = (x, y) => (x < left || y < 0 || x >= right || y >= field ? -1
    : (d[(y * (right - left) + x - left) * 4] << 16) | (d[(y * (right - left) + x - left) * 4 + 1] << 8) |
      d[(y * (right - left) + x - left) * 4 + 2]);
  const colours = bodies.map(([r, g, b]) => (r << 16) | (g << 8) | b);
  const marchers = [];
  for (let y = 1; y + bodyH <= field; ++y) {
    for (let x = left; x + bodyW <= right; ++x) {
      const c = at(x, y);
      if (!colours.includes(c) || at(x - 1, y) === c || at(x, y - 1) === c || at(x + bodyW, y) === c) continue;
      let w = 0;
      while (at(x + w, y) === c) ++w;
      let h = 0;
      while (at(x, y + h) === c) ++h;
      if (w === bodyW && h >= bodyH) marchers.push([x, y]);
    }
  }
  return {frames: window.Module?.frames ?? 0, at: performance.now(), drawnAt: window.frameAt ?? null,
          pressedAt: window.pressedAt ?? [], marchers,
          pixels: points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)))};
}

// A number drawn in the flat pack's digits, from the pixels of its cells, or
// null where no digit shows.
export function flatNumber(pixels) {
  let text = '';
  for (const p of pixels) {
    const digit = [...Array(10).keys()].find((d) => same(p, FLAT[`digit_${d}`]));
    if (digit !== undefined) text += digit;
  }
  return text ? Number(text) : null;
}

// A PNG file's size and pixels as RGBA (8 bits, RGB or RGBA, not interlaced).
export function readPng(file) {
  const bytes = fs.readFileSync(file);
  check(bytes.subarray(0, 8).equals(Buffer.from('\x89PNG\r\n\x1a\n', 'latin1')), `${file} is not a PNG`);
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at + 8 <= bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      [width, height] = [body.readUInt32BE(0), body.readUInt32BE(4)];
      const [depth, colourType, , , interlace] = body.subarray(8);
      check(depth === 8 && [2, 6].includes(colourType) && interlace === 0,
            `${file}: depth ${depth}, colour type ${colourType}, interlace ${interlace}`);
      channels = colourType === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
      const [pa, pb, pc] = [Math.abs(b - c), Math.abs(a - c), Math.abs(a + b - 2 * c)];
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      rows[y * stride + i] = raw[y * (stride + 1) + 1 + i] + [0, a, b, (a + b) >> 1, paeth][filter];
    }
  }
  const rgba = (x, y) => {
    const at = (y * width + x) * channels;
    return [rows[at], rows[at + 1], rows[at + 2], channels === 4 ? rows[at + 3] : 255];
  };
  return {width, height, rgba};
}
