#pragma shader_stage(fragment)
// Linear, radial and box gradients and linear runs through evenly spaced stops, in paint
// space, times the fringe and stroke coverage or a shape's coverage from its signed distance.
in vec2 v_paint_pos;
in vec2 v_coverage;
in float v_alpha;
flat in vec4 v_inner;
flat in vec4 v_outer;
flat in vec4 v_extent;  // radial: radii; box: half extent, radius, feather; stops: their count
flat in int v_type;
flat in int v_stops;
in vec2 v_local;
flat in vec4 v_shape;
flat in vec4 v_radii;
layout(std430, binding = 1) readonly buffer Paints { vec4 paints[]; };
out vec4 o_color;

vec4 premultiplied(vec4 c) { return vec4(c.rgb * c.a, c.a); }

float rounded_box(vec2 pt, vec2 ext, float rad) {
  vec2 d = abs(pt) - (ext - vec2(rad));
  return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - rad;
}

// Kinds 3 and 4: an arc of radius shape.x over the angles -phi .. phi about +x (the frame is
// turned so; end.xy = cos, sin of phi), stroked shape.z to either side; 3 with butt caps, 4
// with round ones.
float arc_coverage(vec2 p, vec4 shape, vec4 end) {
  vec2 q = vec2(p.x, abs(p.y));
  float half_width = shape.z;
  // Positive past the end: the distance to the line of the end's radius.
  float beyond = dot(q, vec2(-end.y, end.x));
  float d = length(q) - shape.x;
  if (shape.w > 3.5 && beyond > 0.0) d = length(q - shape.x * end.xy);
  float band = clamp(min(half_width, d + 0.5) - max(-half_width, d - 0.5), 0.0, 1.0);
  return shape.w > 3.5 ? band : band * clamp(0.5 - beyond, 0.0, 1.0);
}

// Kind 0: rounded box with round outer corners; 1: corners of radius 0 stay sharp (mitred);
// 2: ellipse of radii v_shape.xy; 3 and 4: arcs. The edge is a one-pixel ramp centred on it, as
// the fringe of a path; a stroke is the band of that width, box-filtered over one pixel.
float shape_coverage(vec2 p, vec4 shape, vec4 radii) {
  if (shape.w > 2.5) return arc_coverage(p, shape, radii);
  float d;
  if (shape.w > 1.5) {
    vec2 q = p / shape.xy;
    float l = length(q);
    d = (l - 1.0) * l / max(length(q / shape.xy), 1e-6);
  } else {
    float r = p.x > 0.0 ? (p.y > 0.0 ? radii.z : radii.y) : (p.y > 0.0 ? radii.w : radii.x);
    vec2 q = abs(p) - shape.xy + vec2(r);
    if (shape.w > 0.5 && r == 0.0)
      d = max(q.x, q.y);
    else
      d = min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
  }
  if (shape.z <= 0.0) return clamp(0.5 - d, 0.0, 1.0);
  return clamp(min(shape.z, d + 0.5) - max(-shape.z, d - 0.5), 0.0, 1.0);
}

void main() {
  vec2 pt = v_paint_pos;
  float t;
  if (v_type == 0 || v_type == 4)
    t = pt.x;
  else if (v_type == 1)
    t = (length(pt) - v_extent.x) / max(v_extent.y - v_extent.x, 1e-6);
  else
    t = (rounded_box(pt, v_extent.xy, v_extent.z) + v_extent.w * 0.5) / max(v_extent.w, 1e-6);
  float cov = v_shape.w < 0.0 ? min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * v_coverage.y)
                              : shape_coverage(v_local, v_shape, v_radii);
  vec4 color;
  if (v_type == 4) {
    int n = int(v_extent.x + 0.5);
    float at = clamp(t, 0.0, 1.0) * float(n - 1);
    int k = min(int(at), n - 2);
    color = mix(premultiplied(paints[v_stops + k]), premultiplied(paints[v_stops + k + 1]), at - float(k));
  } else {
    color = mix(v_inner, v_outer, clamp(t, 0.0, 1.0));
  }
  o_color = color * (v_alpha * cov);
}
