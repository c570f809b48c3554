#pragma shader_stage(fragment)
// Solid colours: colour x stroke coverage, premultiplied out.
in vec4 v_color;
in vec2 v_coverage;
out vec4 o_color;
void main() {
  float a = v_color.a * min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * v_coverage.y);
  o_color = vec4(v_color.rgb * a, a);
}
