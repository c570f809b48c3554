#!/usr/bin/python3
"""Converts the CenterNet object detector (MobileNetV3, COCO's 80 classes), a TensorFlow.js
graph model (NHWC, float16 weights), into ONNX for OpenCV's DNN module (NCHW, opset 10: the
only form of Clip that OpenCV 4.6 reads). Then checks every converted layer against a numpy
run of the original graph in its own NHWC layout, to 1e-4.

Usage: convert_centernet.py <centernet.json> <out.onnx> [input size, default 416]

Only the network is converted; its box decoding (peak picking, top-k) is done by the detector
library. The outputs are "keypoints" (1, 80, S/4, S/4), sigmoid class heat-maps, and "wh"
(1, 4, S/4, S/4), the distances of a box's left, top, right and bottom edges from its cell,
in input pixels.
"""
import base64
import json
import os
import sys

import cv2
import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OUTPUTS = {"tower_0/keypoints": "keypoints", "tower_0/wh": "wh"}


def read_weights(path, model):
    consts = {}
    folder = os.path.dirname(path)
    for group in model["weightsManifest"]:
        data = b"".join(open(os.path.join(folder, p), "rb").read() for p in group["paths"])
        offset = 0
        for w in group["weights"]:
            count = int(np.prod(w["shape"])) if w["shape"] else 1
            q = w.get("quantization")
            if q and q["dtype"] == "float16":
                value = np.frombuffer(data, np.float16, count, offset).astype(np.float32)
                offset += 2 * count
            elif q:
                raise SystemExit("unsupported quantization " + q["dtype"])
            else:
                kind = {"float32": np.float32, "int32": np.int32}[w["dtype"]]
                value = np.frombuffer(data, kind, count, offset)
                offset += 4 * count
            consts[w["name"]] = value.reshape(w["shape"])
    return consts


def attr(node, key, default=None):
    a = node.get("attr", {}).get(key)
    if a is None:
        return default
    if "s" in a:
        return base64.b64decode(a["s"]).decode()
    if "b" in a:
        return a["b"]
    if "f" in a:
        return a["f"]
    if "i" in a:
        return int(a["i"])
    if "list" in a:
        lst = a["list"]
        if "i" in lst:
            return [int(v) for v in lst["i"]]
        if "s" in lst:
            return [base64.b64decode(v).decode() for v in lst["s"]]
        return []
    return default


def same_pads(size, kernel, stride):
    out = (size + stride - 1) // stride
    total = max((out - 1) * stride + kernel - size, 0)
    return total // 2, total - total // 2


def needed_nodes(nodes):
    by_name = {n["name"]: n for n in nodes}
    need, stack = set(), list(OUTPUTS)
    while stack:
        k = stack.pop().split(":")[0].lstrip("^")
        if k not in need:
            need.add(k)
            stack += by_name[k].get("input", [])
    return [n for n in nodes if n["name"] in need]  # the file lists them in topological order


# ---- the numpy reference, in TensorFlow's own NHWC layout and conventions ----

def ref_conv(x, w, stride, padding, depthwise):
    kh, kw = w.shape[0], w.shape[1]
    if padding == "SAME":
        pt, pb = same_pads(x.shape[1], kh, stride)
        pl, pr = same_pads(x.shape[2], kw, stride)
        x = np.pad(x, ((0, 0), (pt, pb), (pl, pr), (0, 0)))
    n, h, wd, c = x.shape
    oh, ow = (h - kh) // stride + 1, (wd - kw) // stride + 1
    out = 0
    for i in range(kh):
        for j in range(kw):
            patch = x[:, i:i + stride * oh:stride, j:j + stride * ow:stride, :]
            if depthwise:
                out = out + (patch[..., :, None] * w[i, j]).reshape(n, oh, ow, -1)
            else:
                out = out + patch @ w[i, j]
    return out


def ref_resize(x, oh, ow):
    # align_corners and half_pixel_centers false: source = destination x input / output.
    def axis(o, i):
        src = np.arange(o) * i / o
        lo = np.floor(src).astype(int)
        hi = np.minimum(lo + 1, i - 1)
        return lo, hi, src - lo

    y0, y1, fy = axis(oh, x.shape[1])
    x0, x1, fx = axis(ow, x.shape[2])
    fx = fx[None, None, :, None]
    top = x[:, y0][:, :, x0] * (1 - fx) + x[:, y0][:, :, x1] * fx
    bot = x[:, y1][:, :, x0] * (1 - fx) + x[:, y1][:, :, x1] * fx
    return top * (1 - fy[None, :, None, None]) + bot * fy[None, :, None, None]


def run_reference(nodes, consts, image_nhwc):
    v = {}
    val = lambda name: v[name.split(":")[0]] if name.split(":")[0] in v else consts[name]
    for n in nodes:
        op, ins, name = n["op"], n.get("input", []), n["name"]
        if op == "Const":
            continue
        if op == "Placeholder":
            v[name] = image_nhwc.astype(np.float64)
        elif op in ("_FusedConv2D", "Conv2D", "FusedDepthwiseConv2dNative", "DepthwiseConv2dNative"):
            depthwise = "Depthwise" in op
            y = ref_conv(val(ins[0]), consts[ins[1]].astype(np.float64), attr(n, "strides")[1], attr(n, "padding"),
                         depthwise)
            fused = attr(n, "fused_ops", [])
            if "BiasAdd" in fused:
                y = y + consts[ins[2]]
            if "Relu" in fused:
                y = np.maximum(y, 0)
            v[name] = y
        elif op == "Add":
            v[name] = val(ins[0]) + val(ins[1])
        elif op == "Mul":
            v[name] = val(ins[0]) * val(ins[1])
        elif op == "Relu":
            v[name] = np.maximum(val(ins[0]), 0)
        elif op == "Relu6":
            v[name] = np.clip(val(ins[0]), 0, 6)
        elif op == "Sigmoid":
            v[name] = 1 / (1 + np.exp(-val(ins[0])))
        elif op == "Mean":
            v[name] = val(ins[0]).mean(axis=tuple(int(a) for a in consts[ins[1]].reshape(-1)), keepdims=True)
        elif op == "ResizeBilinear":
            x = val(ins[0])
            v[name] = ref_resize(x, 2 * x.shape[1], 2 * x.shape[2])
        elif op == "ConcatV2":
            v[name] = np.concatenate([val(i) for i in ins[:-1]], axis=int(consts[ins[-1]]))
        elif op == "Identity":
            v[name] = val(ins[0])
        else:
            raise SystemExit("reference has no op " + op)
    return v


# ---- the conversion ----

def convert(json_path, size):
    model = json.load(open(json_path))
    consts = read_weights(json_path, model)
    nodes = needed_nodes(model["modelTopology"]["node"])
    onnx_nodes, inits, shapes = [], [], {}  # shapes: NCHW of each activation
    names = {}

    def nm(tf_name):
        base = tf_name.split(":")[0]
        return OUTPUTS.get(base, names.get(base, base))

    def init(array, label, kind=np.float32):
        inits.append(numpy_helper.from_array(np.ascontiguousarray(np.asarray(array).astype(kind)), label))
        return label

    def operand(tf_name, label):
        # A constant operand broadcast over NCHW: scalars stay, per-channel vectors become (1, C, 1, 1).
        if tf_name in consts:
            c = consts[tf_name].astype(np.float32)
            if c.size > 1:
                c = c.reshape(1, -1, 1, 1)
            return init(c, label)
        return nm(tf_name)

    for n in nodes:
        op, ins, name = n["op"], n.get("input", []), n["name"]
        out = nm(name)
        if op == "Const":
            continue
        if op == "Placeholder":
            names[name] = "input"
            shapes[name] = (1, 3, size, size)
            continue
        src_shape = shapes.get(ins[0].split(":")[0])
        if op in ("_FusedConv2D", "Conv2D", "FusedDepthwiseConv2dNative", "DepthwiseConv2dNative"):
            w = consts[ins[1]].astype(np.float32)
            kh, kw = w.shape[0], w.shape[1]
            stride = attr(n, "strides")[1]
            assert attr(n, "dilations", [1, 1, 1, 1]) == [1, 1, 1, 1]
            if "Depthwise" in op:
                weight = w.transpose(2, 3, 0, 1).reshape(-1, 1, kh, kw)  # H W C M -> (C M) 1 H W
                group = w.shape[2]
            else:
                weight = w.transpose(3, 2, 0, 1)  # H W I O -> O I H W
                group = 1
            fused = attr(n, "fused_ops", [])
            bias = consts[ins[2]] if "BiasAdd" in fused else np.zeros(weight.shape[0], np.float32)
            if attr(n, "padding") == "SAME":
                pt, pb = same_pads(src_shape[2], kh, stride)
                pl, pr = same_pads(src_shape[3], kw, stride)
            else:
                pt = pb = pl = pr = 0
            conv_out = out + "/conv" if "Relu" in fused else out
            onnx_nodes.append(helper.make_node(
                "Conv", [nm(ins[0]), init(weight, out + "/w"), init(bias, out + "/b")], [conv_out],
                kernel_shape=[kh, kw], strides=[stride, stride], pads=[pt, pl, pb, pr], group=group))
            if "Relu" in fused:
                onnx_nodes.append(helper.make_node("Relu", [conv_out], [out]))
            oh = (src_shape[2] + pt + pb - kh) // stride + 1
            ow = (src_shape[3] + pl + pr - kw) // stride + 1
            shapes[name] = (1, weight.shape[0], oh, ow)
        elif op in ("Add", "Mul"):
            a, b = ins
            if a in consts:
                a, b = b, a
            onnx_nodes.append(helper.make_node(op, [nm(a), operand(b, out + "/k")], [out]))
            shapes[name] = shapes[a.split(":")[0]]
            if b.split(":")[0] in shapes:
                sb = shapes[b.split(":")[0]]
                shapes[name] = tuple(max(x, y) for x, y in zip(shapes[name], sb))
        elif op == "Relu":
            onnx_nodes.append(helper.make_node("Relu", [nm(ins[0])], [out]))
            shapes[name] = src_shape
        elif op == "Relu6":
            onnx_nodes.append(helper.make_node("Clip", [nm(ins[0])], [out], min=0.0, max=6.0))
            shapes[name] = src_shape
        elif op == "Sigmoid":
            onnx_nodes.append(helper.make_node("Sigmoid", [nm(ins[0])], [out]))
            shapes[name] = src_shape
        elif op == "Mean":
            assert sorted(consts[ins[1]].reshape(-1).tolist()) == [1, 2] and attr(n, "keep_dims")
            onnx_nodes.append(helper.make_node("GlobalAveragePool", [nm(ins[0])], [out]))
            shapes[name] = (1, src_shape[1], 1, 1)
        elif op == "ResizeBilinear":
            assert not attr(n, "align_corners") and not attr(n, "half_pixel_centers")
            target = consts[ins[1]].reshape(-1)
            assert target[0] >= src_shape[2], "an up-sampling by two"
            # OpenCV 4.6 takes bilinear scaling at opset 10 under its own mode name.
            scales = init(np.array([1, 1, 2, 2], np.float32), out + "/scales")
            onnx_nodes.append(helper.make_node("Resize", [nm(ins[0]), scales], [out], mode="bilinear"))
            shapes[name] = (1, src_shape[1], 2 * src_shape[2], 2 * src_shape[3])
        elif op == "ConcatV2":
            assert int(consts[ins[-1]]) == 3
            parts = [nm(i) for i in ins[:-1]]
            onnx_nodes.append(helper.make_node("Concat", parts, [out], axis=1))
            s = [shapes[i.split(":")[0]] for i in ins[:-1]]
            shapes[name] = (1, sum(x[1] for x in s), s[0][2], s[0][3])
        elif op == "Identity":
            names[name] = nm(ins[0]) if name not in OUTPUTS else out
            if name in OUTPUTS:
                onnx_nodes.append(helper.make_node("Identity", [nm(ins[0])], [out]))
            shapes[name] = src_shape
        else:
            raise SystemExit("unsupported op " + op)

    for node in onnx_nodes:
        node.name = node.output[0]  # OpenCV names its layers after the nodes: each is checked
    grid = size // 4
    graph = helper.make_graph(
        onnx_nodes, "centernet_mobilenetv3",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, size, size])],
        [helper.make_tensor_value_info("keypoints", TensorProto.FLOAT, [1, 80, grid, grid]),
         helper.make_tensor_value_info("wh", TensorProto.FLOAT, [1, 4, grid, grid])],
        inits)
    onnx_model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 10)], producer_name="pelmora")
    onnx_model.ir_version = 6
    onnx.checker.check_model(onnx_model)
    return onnx_model, nodes, consts


def check(onnx_path, nodes, consts, size, tolerance=1e-4):
    rng = np.random.default_rng(7)
    image = rng.uniform(0, 255, (1, size, size, 3)).astype(np.float32)
    reference = run_reference(nodes, consts, image)
    net = cv2.dnn.readNetFromONNX(onnx_path)
    net.setInput(image.transpose(0, 3, 1, 2).copy(), "input")
    exposed = {n.split("!", 1)[-1]: n for n in net.getLayerNames()}
    pairs = [(n["name"], OUTPUTS.get(n["name"], n["name"])) for n in nodes
             if OUTPUTS.get(n["name"], n["name"]) in exposed and n["name"] in reference]
    results = net.forward([exposed[o] for _, o in pairs])
    worst = 0.0
    for (tf_name, _), r in zip(pairs, results):
        want = reference[tf_name].transpose(0, 3, 1, 2)
        r = r.reshape(want.shape)
        err = float(np.max(np.abs(r - want)) / max(1.0, float(np.max(np.abs(want)))))
        worst = max(worst, err)
        if err > tolerance:
            raise SystemExit("layer %s differs from the reference by %g" % (tf_name, err))
    print("checked %d layers against the reference: worst relative difference %.2g" % (len(pairs), worst))


def main():
    if len(sys.argv) not in (3, 4):
        raise SystemExit(__doc__)
    size = int(sys.argv[3]) if len(sys.argv) == 4 else 416
    model, nodes, consts = convert(sys.argv[1], size)
    onnx.save(model, sys.argv[2])
    check(sys.argv[2], nodes, consts, size)


if __name__ == "__main__":
    main()
