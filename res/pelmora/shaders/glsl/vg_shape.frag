#pragma shader_stage(fragment)
// Solid shapes: colour x coverage from the shape's signed distance, premultiplied out.
in vec4 v_color;
in vec2 v_local;
flat in vec4 v_shape;
flat in vec4 v_radii;
out vec4 o_color;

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
  float a = v_color.a * shape_coverage(v_local, v_shape, v_radii);
  o_color = vec4(v_color.rgb * a, a);
}
