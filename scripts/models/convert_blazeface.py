#!/usr/bin/python3
"""Converts the full-range face detector (TFLite, NHWC, float16 weights) into ONNX for
OpenCV's DNN module (NCHW, opset 11), then checks it against a numpy reference of ours,
layer by layer, to 1e-4.

Usage: convert_blazeface.py <face_detection_full_range.tflite> <out.onnx>

The ONNX outputs are the two heads before TFLite's final reshapes: "classifier" (1, 1, 48, 48)
and "regressor" (1, 16, 48, 48), one anchor per cell.
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

from tflite_reader import Model
from reference_check import check_against_reference


def same_pads(size, kernel, stride):
    out = (size + stride - 1) // stride
    total = max((out - 1) * stride + kernel - size, 0)
    return total // 2, total - total // 2


def convert(tflite_path):
    m = Model(tflite_path)
    t = m.tensors
    nodes, inits = [], []
    names = {}  # tensor index -> ONNX name
    const = {}  # tensor index -> numpy value (weights after DEQUANTIZE)
    steps = []  # (kind, params, input names, output name): what the numpy reference runs

    def name(i):
        return names.setdefault(i, "t%d_%s" % (i, t[i]["name"].replace("/", "_").replace(";", "_")[:40]))

    def init(array, label):
        inits.append(numpy_helper.from_array(np.ascontiguousarray(array.astype(np.float32)), label))
        return label

    input_index = m.inputs[0]
    names[input_index] = "input"
    shape_of = {input_index: t[input_index]["shape"]}
    for k, op in enumerate(m.operators):
        kind, ins, outs = op["op"], op["inputs"], op["outputs"]
        if kind == "DEQUANTIZE":
            const[outs[0]] = t[ins[0]]["value"].astype(np.float32)
            continue
        value = lambda i: const[i] if i in const else t[i]["value"]
        out = name(outs[0])
        in_shape = t[ins[0]]["shape"]
        if kind in ("CONV_2D", "DEPTHWISE_CONV_2D"):
            w, b = value(ins[1]), value(ins[2])
            stride = Model.option(op["options"], 1)
            padding = Model.option(op["options"], 0, "Int8Flags")
            act = Model.option(op["options"], 3 if kind == "CONV_2D" else 4, "Int8Flags")
            assert act == 0, "fused activations are not used by this network"
            if kind == "CONV_2D":
                weight = w.transpose(0, 3, 1, 2)  # OHWI -> OIHW
                group = 1
            else:
                weight = w.transpose(3, 0, 1, 2)  # 1HWC -> C1HW
                group = w.shape[3]
            kh, kw = weight.shape[2], weight.shape[3]
            if padding == 0:
                pt, pb = same_pads(in_shape[1], kh, stride)
                pl, pr = same_pads(in_shape[2], kw, stride)
            else:
                pt = pb = pl = pr = 0
            wn, bn = init(weight, out + "_w"), init(b, out + "_b")
            nodes.append(helper.make_node("Conv", [name(ins[0]), wn, bn], [out], kernel_shape=[kh, kw],
                                          strides=[stride, stride], pads=[pt, pl, pb, pr], group=group))
            steps.append(("conv", (weight, b, stride, (pt, pl, pb, pr), group), [name(ins[0])], out))
        elif kind == "RELU":
            nodes.append(helper.make_node("Relu", [name(ins[0])], [out]))
            steps.append(("relu", None, [name(ins[0])], out))
        elif kind == "ADD":
            nodes.append(helper.make_node("Add", [name(ins[0]), name(ins[1])], [out]))
            steps.append(("add", None, [name(ins[0]), name(ins[1])], out))
        elif kind == "MAX_POOL_2D":
            k_ = Model.option(op["options"], 3)
            s_ = Model.option(op["options"], 1)
            nodes.append(helper.make_node("MaxPool", [name(ins[0])], [out], kernel_shape=[k_, k_], strides=[s_, s_]))
            steps.append(("maxpool", (k_, s_), [name(ins[0])], out))
        elif kind == "PAD":
            p = value(ins[1]).astype(np.int64)  # NHWC rows: (before, after)
            nchw = p[[0, 3, 1, 2]]
            pads = list(nchw[:, 0]) + list(nchw[:, 1])
            inits.append(numpy_helper.from_array(np.array(pads, np.int64), out + "_pads"))
            nodes.append(helper.make_node("Pad", [name(ins[0]), out + "_pads"], [out], mode="constant"))
            steps.append(("pad", pads, [name(ins[0])], out))
        elif kind == "RESIZE_BILINEAR":
            assert Model.option(op["options"], 3, "BoolFlags") and not Model.option(op["options"], 2, "BoolFlags")
            size = value(ins[1])
            sizes = np.array([1, t[ins[0]]["shape"][3], size[0], size[1]], np.int64)
            roi = init(np.zeros(0), out + "_roi")
            scales = init(np.zeros(0), out + "_scales")
            inits.append(numpy_helper.from_array(sizes, out + "_sizes"))
            nodes.append(helper.make_node("Resize", [name(ins[0]), roi, scales, out + "_sizes"], [out], mode="linear",
                                          coordinate_transformation_mode="half_pixel"))
            steps.append(("resize", (int(size[0]), int(size[1])), [name(ins[0])], out))
        elif kind == "RESHAPE":
            # The heads stay in NCHW; the detector reads cell (x, y) of each channel.
            src = name(ins[0])
            label = "classifier" if t[outs[0]]["shape"][2] == 1 else "regressor"
            nodes.append(helper.make_node("Identity", [src], [label]))
            steps.append(("identity", None, [src], label))
        else:
            raise SystemExit("unsupported operator " + kind)

    for node in nodes:
        node.name = node.output[0]  # OpenCV names its layers after the nodes: each is checked
    graph = helper.make_graph(
        nodes, "face_detection_full_range",
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 192, 192])],
        [helper.make_tensor_value_info("classifier", TensorProto.FLOAT, [1, 1, 48, 48]),
         helper.make_tensor_value_info("regressor", TensorProto.FLOAT, [1, 16, 48, 48])],
        inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)], producer_name="pelmora")
    model.ir_version = 7
    onnx.checker.check_model(model)
    return model, steps


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    model, steps = convert(sys.argv[1])
    onnx.save(model, sys.argv[2])
    rng = np.random.default_rng(7)
    sample = rng.uniform(-1, 1, (1, 3, 192, 192)).astype(np.float32)
    check_against_reference(sys.argv[2], steps, {"input": sample}, ["classifier", "regressor"])


if __name__ == "__main__":
    main()
