#pragma shader_stage(fragment)
// Gradients and image patterns, evaluated in paint space (u_paintMat maps device pixels there).
in vec2 v_texcoord;
in vec4 v_color;
in vec2 v_coverage;
in vec2 v_position;
uniform vec4 u_paintMat[2];
uniform vec4 u_innerCol;  // straight alpha; the tint of image patterns
uniform vec4 u_outerCol;
uniform vec4 u_extent;    // radial: radii; box: half extent, radius, feather
uniform vec4 u_paintType; // x: 0 linear, 1 radial, 2 box, 3 image
uniform sampler2D s_image;
out vec4 o_color;

float rounded_box(vec2 pt, vec2 ext, float rad) {
  vec2 d = abs(pt) - (ext - vec2(rad));
  return min(max(d.x, d.y), 0.0) + length(max(d, 0.0)) - rad;
}

void main() {
  vec3 p = vec3(v_position, 1.0);
  vec2 pt = vec2(dot(u_paintMat[0].xyz, p), dot(u_paintMat[1].xyz, p));
  vec4 inner = vec4(u_innerCol.rgb * u_innerCol.a, u_innerCol.a);
  vec4 outer = vec4(u_outerCol.rgb * u_outerCol.a, u_outerCol.a);
  int type = int(u_paintType.x + 0.5);
  vec4 paint;
  if (type == 0) {
    paint = mix(inner, outer, clamp(pt.x, 0.0, 1.0));
  } else if (type == 1) {
    float t = (length(pt) - u_extent.x) / max(u_extent.y - u_extent.x, 1e-6);
    paint = mix(inner, outer, clamp(t, 0.0, 1.0));
  } else if (type == 2) {
    float t = (rounded_box(pt, u_extent.xy, u_extent.z) + u_extent.w * 0.5) / max(u_extent.w, 1e-6);
    paint = mix(inner, outer, clamp(t, 0.0, 1.0));
  } else {
    vec4 c = texture(s_image, pt);
    paint = vec4(c.rgb * c.a, c.a) * inner;
  }
  float cov = min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * v_coverage.y);
  o_color = paint * (v_color.a * cov);
}
