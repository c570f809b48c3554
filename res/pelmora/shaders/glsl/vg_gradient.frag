#pragma shader_stage(fragment)
// Linear, radial and box gradients in paint space, times the fringe and stroke coverage.
in vec2 v_paint_pos;
in vec2 v_coverage;
in float v_alpha;
flat in vec4 v_inner;
flat in vec4 v_outer;
flat in vec4 v_extent;  // radial: radii; box: half extent, radius, feather
flat in int v_type;
out vec4 o_color;

float rounded_box(vec2 pt, vec2 ext, float rad) {
  vec2 d = abs(pt) - (ext - vec2(rad));
  return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - rad;
}

void main() {
  vec2 pt = v_paint_pos;
  float t;
  if (v_type == 0)
    t = pt.x;
  else if (v_type == 1)
    t = (length(pt) - v_extent.x) / max(v_extent.y - v_extent.x, 1e-6);
  else
    t = (rounded_box(pt, v_extent.xy, v_extent.z) + v_extent.w * 0.5) / max(v_extent.w, 1e-6);
  float cov = min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * v_coverage.y);
  o_color = mix(v_inner, v_outer, clamp(t, 0.0, 1.0)) * (v_alpha * cov);
}
