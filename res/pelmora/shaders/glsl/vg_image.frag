#pragma shader_stage(fragment)
// Image patterns: the image at the paint-space position times the tint, the fringe and the
// stroke coverage.
in vec2 v_paint_pos;
in vec2 v_coverage;
in float v_alpha;
flat in vec4 v_inner;  // the tint
uniform sampler2D s_image;
out vec4 o_color;
void main() {
  vec4 c = texture(s_image, v_paint_pos);
  float cov = min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * v_coverage.y);
  o_color = vec4(c.rgb * c.a, c.a) * v_inner * (v_alpha * cov);
}
