"""Reads the parts of a TFLite flatbuffer that a small convolutional network uses."""
import flatbuffers
import numpy as np
from flatbuffers.table import Table

BUILTIN = {0: "ADD", 1: "AVERAGE_POOL_2D", 2: "CONCATENATION", 3: "CONV_2D", 4: "DEPTHWISE_CONV_2D",
           6: "DEQUANTIZE", 14: "LOGISTIC", 17: "MAX_POOL_2D", 18: "MUL", 19: "RELU", 21: "RELU6",
           22: "RESHAPE", 23: "RESIZE_BILINEAR", 34: "PAD", 97: "RESIZE_NEAREST_NEIGHBOR", 83: "PRELU"}
TYPES = {0: np.float32, 1: np.float16, 2: np.int32, 3: np.uint8, 4: np.int64, 9: np.int8}


def _table(buf, pos):
    return Table(buf, pos)


def _field(t, slot):
    return t.Offset(4 + 2 * slot)


def _scalar(t, slot, kind, default=0):
    o = _field(t, slot)
    return t.Get(kind, o + t.Pos) if o else default


def _sub_table(t, slot):
    o = _field(t, slot)
    return Table(t.Bytes, t.Indirect(o + t.Pos)) if o else None


def _vector_tables(t, slot):
    o = _field(t, slot)
    if not o:
        return []
    n = t.VectorLen(o)
    start = t.Vector(o)
    return [Table(t.Bytes, t.Indirect(start + 4 * i)) for i in range(n)]


def _vector_numpy(t, slot, dtype):
    o = _field(t, slot)
    if not o:
        return np.zeros(0, flatbuffers.number_types.__dict__[dtype].N_type if hasattr(flatbuffers.number_types.__dict__[dtype], "N_type") else np.uint8)
    return t.GetVectorAsNumpy(flatbuffers.number_types.__dict__[dtype], o)


def _string(t, slot):
    o = _field(t, slot)
    return t.String(o + t.Pos).decode() if o else ""


class Model:
    def __init__(self, path):
        data = bytearray(open(path, "rb").read())
        root = Table(data, flatbuffers.encode.Get(flatbuffers.packer.uoffset, data, 0))
        codes = []
        for c in _vector_tables(root, 1):
            dep = _scalar(c, 0, flatbuffers.number_types.Int8Flags)
            code = _scalar(c, 3, flatbuffers.number_types.Int32Flags)
            codes.append(max(dep, code))
        buffers = [_vector_numpy(b, 0, "Uint8Flags") for b in _vector_tables(root, 4)]
        sub = _vector_tables(root, 2)[0]
        self.tensors = []
        for t in _vector_tables(sub, 0):
            shape = list(_vector_numpy(t, 0, "Int32Flags"))
            ttype = _scalar(t, 1, flatbuffers.number_types.Int8Flags)
            data_ = buffers[_scalar(t, 2, flatbuffers.number_types.Uint32Flags)]
            value = None
            if data_.size:
                value = np.frombuffer(data_.tobytes(), TYPES[ttype]).reshape(shape if shape else ())
            self.tensors.append({"name": _string(t, 3), "shape": shape, "type": ttype, "value": value})
        self.inputs = list(_vector_numpy(sub, 1, "Int32Flags"))
        self.outputs = list(_vector_numpy(sub, 2, "Int32Flags"))
        self.operators = []
        for op in _vector_tables(sub, 3):
            opcode = codes[_scalar(op, 0, flatbuffers.number_types.Uint32Flags)]
            options = _sub_table(op, 4)
            self.operators.append({"op": BUILTIN.get(opcode, str(opcode)),
                                   "inputs": list(_vector_numpy(op, 1, "Int32Flags")),
                                   "outputs": list(_vector_numpy(op, 2, "Int32Flags")),
                                   "options": options})

    @staticmethod
    def option(options, slot, kind="Int32Flags", default=0):
        if options is None:
            return default
        return _scalar(options, slot, flatbuffers.number_types.__dict__[kind], default)
