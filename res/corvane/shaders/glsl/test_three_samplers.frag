#version 450 core
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_base;
uniform sampler2D s_detail;
uniform sampler2D s_weight;
uniform vec4 u_gain;
uniform mat3 u_mix;

void main() {
  vec4 base = texture(s_base, v_texcoord0);
  vec4 detail = texture(s_detail, v_texcoord0);
  float weight = texture(s_weight, v_texcoord0).r;
  o_color = vec4(u_mix * base.rgb, base.a) * u_gain + detail * weight;
}
