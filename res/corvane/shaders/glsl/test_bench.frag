#version 450 core
// About thirty instructions of colour work per pixel, the weight of a light develop pass.
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_tex;
uniform vec4 u_params;  // exponent, saturation, shoulder, gain
uniform mat3 u_matrix;

void main() {
  vec4 c = texture(s_tex, v_texcoord0);
  vec3 p = max(u_matrix * c.rgb, vec3(1e-6));
  p = exp2(log2(p) * u_params.x);
  float y = dot(p, vec3(0.2126, 0.7152, 0.0722));
  p = mix(vec3(y), p, u_params.y);
  p = p / (p + vec3(u_params.z));
  p = clamp(p * u_params.w, 0.0, 1.0);
  o_color = vec4(pow(p, vec3(1.0 / 2.2)), c.a);
}
