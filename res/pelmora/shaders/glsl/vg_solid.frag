#pragma shader_stage(fragment)
// Solid colours of paths: colour x the coverage across a stroke or fringe, premultiplied out.
// Shapes drawn as one quad have a program of their own, so paths run none of their distance
// code (llvmpipe runs both sides of a branch its fragments disagree on).
in vec4 v_color;
in vec2 v_coverage;
out vec4 o_color;
void main() {
  float cov = min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * v_coverage.y);
  float a = v_color.a * cov;
  o_color = vec4(v_color.rgb * a, a);
}
