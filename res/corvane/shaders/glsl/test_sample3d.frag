#version 450 core
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler3D s_grid_rg;
uniform sampler3D s_grid_r;
uniform vec4 u_slice;  // x: slice coordinate in 0..1

void main() {
  vec3 p = vec3(v_texcoord0, u_slice.x);
  o_color = vec4(texture(s_grid_rg, p).rg, texture(s_grid_r, p).r, 1.0);
}
