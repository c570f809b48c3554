#pragma shader_stage(fragment)
// Solid colours and text: colour x atlas coverage x stroke coverage, premultiplied out.
in vec2 v_texcoord;
in vec4 v_color;
in vec2 v_coverage;
in vec2 v_position;
uniform sampler2D s_atlas;
out vec4 o_color;
void main() {
  float cov = min(1.0, (1.0 - abs(v_coverage.x * 2.0 - 1.0)) * v_coverage.y);
  float t = texture(s_atlas, v_texcoord / vec2(textureSize(s_atlas, 0))).r;
  float a = v_color.a * cov * t;
  o_color = vec4(v_color.rgb * a, a);
}
