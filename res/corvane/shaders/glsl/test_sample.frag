#version 450 core
in vec2 v_texcoord0;
out vec4 o_color;
uniform sampler2D s_tex;

void main() { o_color = texture(s_tex, v_texcoord0); }
