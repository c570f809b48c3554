"""A numpy reference of the few layers our converted networks use (NCHW, float64), and the
check that OpenCV's DNN module computes every layer it exposes within 1e-4 of it."""
import cv2
import numpy as np


def conv(x, weight, bias, stride, pads, group):
    pt, pl, pb, pr = pads
    x = np.pad(x, ((0, 0), (0, 0), (pt, pb), (pl, pr)))
    n, c, h, w = x.shape
    o, ci, kh, kw = weight.shape
    oh, ow = (h - kh) // stride + 1, (w - kw) // stride + 1
    out = np.zeros((n, o, oh, ow))
    per = o // group
    for g in range(group):
        xs = x[:, g * ci:(g + 1) * ci]
        ws = weight[g * per:(g + 1) * per]
        for i in range(kh):
            for j in range(kw):
                patch = xs[:, :, i:i + stride * oh:stride, j:j + stride * ow:stride]
                out[:, g * per:(g + 1) * per] += np.einsum("nchw,oc->nohw", patch, ws[:, :, i, j])
    return out + bias.reshape(1, -1, 1, 1)


def resize_half_pixel(x, oh, ow):
    n, c, h, w = x.shape

    def axis(o, i):
        src = (np.arange(o) + 0.5) * i / o - 0.5
        src = np.clip(src, 0, i - 1)
        lo = np.floor(src).astype(int)
        hi = np.minimum(lo + 1, i - 1)
        return lo, hi, src - lo

    y0, y1, fy = axis(oh, h)
    x0, x1, fx = axis(ow, w)
    top = x[:, :, y0][:, :, :, x0] * (1 - fx) + x[:, :, y0][:, :, :, x1] * fx
    bot = x[:, :, y1][:, :, :, x0] * (1 - fx) + x[:, :, y1][:, :, :, x1] * fx
    return top * (1 - fy[:, None]) + bot * fy[:, None]


def run_reference(steps, inputs):
    values = {k: v.astype(np.float64) for k, v in inputs.items()}
    for kind, params, ins, out in steps:
        a = [values[i] for i in ins]
        if kind == "conv":
            values[out] = conv(a[0], *params)
        elif kind == "relu":
            values[out] = np.maximum(a[0], 0)
        elif kind == "add":
            values[out] = a[0] + a[1]
        elif kind == "mul":
            values[out] = a[0] * (a[1] if len(a) > 1 else params)
        elif kind == "maxpool":
            k, s = params
            n, c, h, w = a[0].shape
            values[out] = a[0][:, :, :h // s * s, :w // s * s].reshape(n, c, h // s, s, w // s, s).max(axis=(3, 5))
        elif kind == "pad":
            p = params
            values[out] = np.pad(a[0], [(p[i], p[i + 4]) for i in range(4)])
        elif kind == "resize":
            values[out] = resize_half_pixel(a[0], *params)
        elif kind == "identity":
            values[out] = a[0]
        elif kind == "fn":
            values[out] = params(*a)
        else:
            raise SystemExit("reference has no layer " + kind)
    return values


def check_against_reference(onnx_path, steps, inputs, outputs, tolerance=1e-4):
    reference = run_reference(steps, inputs)
    net = cv2.dnn.readNetFromONNX(onnx_path)
    for k, v in inputs.items():
        net.setInput(v, k)
    # OpenCV calls a layer "onnx_node!" and the node's name, which is its output's.
    exposed = {n.split("!", 1)[-1]: n for n in net.getLayerNames()}
    names = list(dict.fromkeys([out for _, _, _, out in steps if out in exposed] + outputs))
    results = net.forward([exposed.get(n, n) for n in names])
    worst = 0.0
    for n, r in zip(names, results):
        want = reference[n]
        if r.shape != want.shape:
            r = r.reshape(want.shape)
        err = float(np.max(np.abs(r - want)) / max(1.0, float(np.max(np.abs(want)))))
        worst = max(worst, err)
        if err > tolerance:
            raise SystemExit("layer %s differs from the reference by %g" % (n, err))
    print("checked %d layers against the reference: worst relative difference %.2g" % (len(names), worst))
